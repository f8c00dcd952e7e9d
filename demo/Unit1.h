#pragma once

#include <console/Console.h>

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/StdCtrls.h>

// The demonstration program's main form: a choice of messages written to two consoles, and a
// button that opens the second one.
class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* AOwner);

    const vcl::TClassInfo& ClassInfo() const override;
    static const vcl::TClassInfo& StaticClassInfo();

    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TButton* Button2 = nullptr;
    console::TConsole* Console1 = nullptr;
    console::TConsole* Console2 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;

    void FormShow(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Console2InputLine(TObject* Sender, console::ConsoleString Line);
};

// The main form, set by Application->CreateForm; the application owns it.
extern TForm1* Form1;
