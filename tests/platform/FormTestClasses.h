#pragma once

#include <vcl/Controls.h>
#include <vcl/Forms.h>
#include <vcl/Menus.h>
#include <vcl/TypInfo.h>

// Menus.h holds QPointers to these, which need the full classes.
#include <QMenu>
#include <QMenuBar>

#include <cstdint>
#include <string>
#include <vector>

// Classes for the form reader and writer tests: a component with a property of every kind
// whose writers record how they were called, a windowed control and a form with published
// fields and methods.

enum TShape { shCircle, shSquare, shTriangle };

// One writer call (or Loaded, as Property "Loaded") and whether csLoading was set at that time.
struct TWriterCall {
    std::string Component;
    std::string Property;
    bool Loading = false;
    bool operator==(const TWriterCall&) const = default;
};

class TProbe : public vcl::TComponent {
public:
    explicit TProbe(vcl::TComponent* AOwner)
        : TComponent(AOwner) {}

    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const vcl::TClassInfo& StaticClassInfo();

    // Every writer call of every probe, in order.
    static std::vector<TWriterCall>& Calls();

    int Count() const { return FCount; }
    // 13 is refused, to show how a writer's error is reported.
    void SetCount(int Value);
    std::int16_t Small() const { return FSmall; }
    void SetSmall(std::int16_t Value);
    bool Flag() const { return FFlag; }
    void SetFlag(bool Value);
    TShape Shape() const { return FShape; }
    void SetShape(TShape Value);
    // Bit 0 opBold, bit 1 opItalic, bit 2 opUnderline.
    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned Value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    const std::vector<std::string>& Items() const { return FItems; }
    void SetItems(const std::vector<std::string>& Value);
    TProbe* Buddy() const { return FBuddy; }
    void SetBuddy(TProbe* Value);
    vcl::TNotifyEvent OnPing() const { return FOnPing; }
    void SetOnPing(vcl::TNotifyEvent Value);

    void Loaded() override;

private:
    void Record(const char* Property);

    int FCount = 0;
    std::int16_t FSmall = 0;
    bool FFlag = false;
    TShape FShape = shCircle;
    unsigned FOptions = 0;
    std::string FText;
    std::vector<std::string> FItems;
    TProbe* FBuddy = nullptr;
    vcl::TNotifyEvent FOnPing;
};

// A windowed control on a plain QWidget.
class TTestBox : public vcl::TWinControl {
public:
    explicit TTestBox(vcl::TComponent* AOwner);
    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const vcl::TClassInfo& StaticClassInfo();
};

class TTestForm : public vcl::TForm {
public:
    explicit TTestForm(vcl::TComponent* AOwner);
    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const vcl::TClassInfo& StaticClassInfo();

    const vcl::TPublished& Published() const { return FPublished; }
    void Loaded() override;

    TProbe* Probe1 = nullptr;
    TProbe* Probe2 = nullptr;
    TTestBox* Box1 = nullptr;
    TTestBox* Box2 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* File = nullptr;
    vcl::TMenuItem* Open = nullptr;
    vcl::TMenuItem* Recent = nullptr;
    vcl::TMenuItem* RecentOne = nullptr;
    vcl::TMenuItem* Quit = nullptr;
    vcl::TMenuItem* Help = nullptr;

    // The senders that Probe1Ping and FormShow were called with.
    std::vector<vcl::TObject*> Pings;
    std::vector<vcl::TObject*> Shows;

private:
    vcl::TPublished FPublished;
};

// Registers TProbe and TTestBox for form definitions, and TWinControl, which has no creator.
void RegisterTestClasses();
