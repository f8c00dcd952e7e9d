// Feeds each input to the form reader. Any outcome but success or EReadError is a failure, and
// so is csLoading left set. A definition that was read must be written as a text that reads
// back into a fresh form and writes as the same text again.

#include <vcl/Application.h>
#include <vcl/FormReader.h>
#include <vcl/FormWriter.h>
#include <vcl/Forms.h>
#include <vcl/Menus.h>
#include <vcl/TypInfo.h>

// Menus.h holds QPointers to these, which need the full classes.
#include <QMenu>
#include <QMenuBar>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vcl;

namespace {

// A form with a few typed fields (for the wrong-type paths), fields that take any component,
// and handlers of two event types.
class TFuzzForm : public TForm {
public:
    explicit TFuzzForm(TComponent* AOwner)
        : TForm(AOwner) {
        FPublished.Field("MainMenu1", MainMenu1);
        for (int i = 0; i < Slots; ++i) {
            FPublished.Field("MenuItem" + std::to_string(i + 1), MenuItems[i]);
            FPublished.Field("Component" + std::to_string(i + 1), Components[i]);
        }
        FPublished.Method("Click1", TNotifyEvent([](TObject*) {}))
            .Method("Click2", TNotifyEvent([](TObject*) {}))
            .Method("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info{"TFuzzForm", &TForm::StaticClassInfo(), {}, {}};
        return info;
    }
    const TPublished& Published() const { return FPublished; }

    static constexpr int Slots = 8;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* MenuItems[Slots] = {};
    TComponent* Components[Slots] = {};

private:
    TPublished FPublished;
};

[[noreturn]] void Fail(const char* What, const std::string& Detail) {
    std::fprintf(stderr, "%s\n%s\n", What, Detail.c_str());
    std::abort();
}

void ExpectNothingLoading(const TComponent& Root) {
    bool loading = Root.ComponentState().Contains(csLoading);
    for (int i = 0; i < Root.ComponentCount(); ++i)
        loading = loading || Root.Components(i)->ComponentState().Contains(csLoading);
    if (loading)
        Fail("csLoading was left set", "");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Huge sizes and the like make Qt warn; the warnings are no findings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Never destroyed: when the fuzzer exits, Qt's own globals may already be gone.
    static TApplication* application = new TApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TFuzzForm form(nullptr);
    try {
        ReadComponentFromText(form, text, form.Published());
    } catch (const EReadError&) {
        ExpectNothingLoading(form);
        return 0;
    }
    ExpectNothingLoading(form);

    const std::string written = WriteComponentToText(form);
    TFuzzForm copy(nullptr);
    try {
        ReadComponentFromText(copy, written, copy.Published());
    } catch (const EReadError& e) {
        Fail(e.what(), written);
    }
    if (WriteComponentToText(copy) != written)
        Fail("The copy writes another text than the original:", written);
    return 0;
}
