/*
 * Gives form reader and writer tests classes whose behaviour can be watched. The property tables
 * in the static TClassInfo objects connect property names to TProbe's getters and setters, and
 * RegisterTestClasses makes the classes known by name. Each TProbe setter logs its call before it
 * stores the value. TTestForm::Loaded adds to the same process-wide log, so the order between form
 * and probes can be checked. Nothing here empties that log, so entries from earlier tests stay
 * until a caller clears it.
 */
#include "FormTestClasses.h"

#include <QWidget>

using namespace vcl;

const TClassInfo& TProbe::StaticClassInfo() {
    // The order of this list matters: FormWriterTest expects the written text to follow it. The
    // enum and set names go by position, so shSquare, value 1, must stay second.
    static const TClassInfo info{
        "TProbe",
        &TComponent::StaticClassInfo(),
        {IntegerProperty<TProbe>("Count", &TProbe::Count, &TProbe::SetCount),
         IntegerProperty<TProbe>("Small", &TProbe::Small, &TProbe::SetSmall),
         BooleanProperty<TProbe>("Flag", &TProbe::Flag, &TProbe::SetFlag),
         EnumProperty<TProbe>("Shape", {"shCircle", "shSquare", "shTriangle"}, &TProbe::Shape,
                              &TProbe::SetShape),
         SetProperty<TProbe>("Options", {"opBold", "opItalic", "opUnderline"}, &TProbe::Options,
                             &TProbe::SetOptions),
         StringProperty<TProbe>("Text", &TProbe::Text, &TProbe::SetText),
         StringListProperty<TProbe>("Items.Strings", &TProbe::Items, &TProbe::SetItems),
         ComponentProperty<TProbe>("Buddy", &TProbe::Buddy, &TProbe::SetBuddy),
         EventProperty<TProbe, TNotifyEvent>("OnPing", &TProbe::OnPing, &TProbe::SetOnPing)},
        Creator<TProbe>()};
    return info;
}

std::vector<TWriterCall>& TProbe::Calls() {
    static std::vector<TWriterCall> calls;
    return calls;
}

void TProbe::Record(const char* Property) {
    // The csLoading state is copied now, because by the time a test looks at the entry the
    // component may have left that state.
    Calls().push_back({Name(), Property, ComponentState().Contains(csLoading)});
}

void TProbe::SetCount(int Value) {
    // Recorded before the check, so a refused 13 still leaves an entry while FCount keeps its old
    // value.
    Record("Count");
    if (Value == 13)
        throw Exception("Count 13 is refused");
    FCount = Value;
}
void TProbe::SetSmall(std::int16_t Value) {
    Record("Small");
    FSmall = Value;
}
void TProbe::SetFlag(bool Value) {
    Record("Flag");
    FFlag = Value;
}
void TProbe::SetShape(TShape Value) {
    Record("Shape");
    FShape = Value;
}
void TProbe::SetOptions(unsigned Value) {
    Record("Options");
    FOptions = Value;
}
void TProbe::SetText(const std::string& Value) {
    Record("Text");
    FText = Value;
}
void TProbe::SetItems(const std::vector<std::string>& Value) {
    Record("Items.Strings");
    FItems = Value;
}
void TProbe::SetBuddy(TProbe* Value) {
    Record("Buddy");
    FBuddy = Value;
}
void TProbe::SetOnPing(TNotifyEvent Value) {
    Record("OnPing");
    FOnPing = std::move(Value);
}

void TProbe::Loaded() {
    // Comes before the inherited call, so that the entry shows the state on entry, whatever the
    // base class then changes.
    Record("Loaded");
    TComponent::Loaded();
}

TTestBox::TTestBox(TComponent* AOwner)
    : TWinControl(AOwner, new QWidget) {}

const TClassInfo& TTestBox::StaticClassInfo() {
    static const TClassInfo info{
        "TTestBox", &TWinControl::StaticClassInfo(), {}, Creator<TTestBox>()};
    return info;
}

TTestForm::TTestForm(TComponent* AOwner)
    : TForm(AOwner) {
    // The names must match the component and method names used in the form text. The handlers
    // capture this, so they may be called only while the form lives.
    FPublished.Field("Probe1", Probe1)
        .Field("Probe2", Probe2)
        .Field("Box1", Box1)
        .Field("Box2", Box2)
        .Field("MainMenu1", MainMenu1)
        .Field("File", File)
        .Field("Open", Open)
        .Field("Recent", Recent)
        .Field("RecentOne", RecentOne)
        .Field("Quit", Quit)
        .Field("Help", Help)
        .Method("Probe1Ping", TNotifyEvent([this](TObject* Sender) { Pings.push_back(Sender); }))
        .Method("FormShow", TNotifyEvent([this](TObject* Sender) { Shows.push_back(Sender); }))
        .Method("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
}

const TClassInfo& TTestForm::StaticClassInfo() {
    // The empty last member means there is no creator: tests construct the form themselves and
    // pass it to the reader as the root.
    static const TClassInfo info{"TTestForm", &TForm::StaticClassInfo(), {}, {}};
    return info;
}

void TTestForm::Loaded() {
    TProbe::Calls().push_back({Name(), "Loaded", ComponentState().Contains(csLoading)});
    TForm::Loaded();
}

void RegisterTestClasses() {
    RegisterClass(TProbe::StaticClassInfo());
    RegisterClass(TTestBox::StaticClassInfo());
    RegisterClass(TWinControl::StaticClassInfo());
}
