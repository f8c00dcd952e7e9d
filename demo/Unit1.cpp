/*
 * Builds a form from a resource and answers its events. The constructor publishes the form's
 * fields and handlers by name and hands that table to the reader together with the form to fill. A
 * choice in the combo box is written to both consoles, and a line that reaches Console2InputLine
 * is shown in a message box.
 */
#include "Unit1.h"

#include <vcl/Application.h>
#include <vcl/FormReader.h>
#include <vcl/StdCtrls.h>
#include <vcl/TypInfo.h>
#include <vcl/WinApi.h>

using namespace console;
using namespace vcl;

TForm1* Form1 = nullptr;

namespace {
// Initialising this constant registers the class as a side effect; the comma operator then yields
// true.
const bool Registered = (RegisterClass(TForm1::StaticClassInfo()), true);
}

TForm1::TForm1(TComponent* AOwner)
    : TForm(AOwner) {
    TPublished published;
    published.VCL_FIELD(ComboBox1)
        .VCL_FIELD(Button2)
        .VCL_FIELD(Console1)
        .VCL_FIELD(Console2)
        .VCL_FIELD(Label1)
        .VCL_FIELD(Label2)
        .VCL_FIELD(Bevel1)
        .VCL_FIELD(Timer1)
        .VCL_METHOD(FormShow)
        .VCL_METHOD(ComboBox1Change)
        .VCL_METHOD(Button2Click)
        .VCL_METHOD(Console2InputLine);
    // Comes last because the reader needs the finished table of names.
    ReadComponentResource(*this, ":/demo/Unit1.form", published);
}

const TClassInfo& TForm1::StaticClassInfo() {
    static const TClassInfo info{"TForm1", &TForm::StaticClassInfo(), {}, {}};
    return info;
}

const TClassInfo& TForm1::ClassInfo() const {
    return StaticClassInfo();
}

void TForm1::FormShow(TObject*) {
    // Under a larger system font the list may not fit: widen everything by a quarter.
    if (ClientWidth() < ComboBox1->Left() + ComboBox1->Width()) {
        // A width of 400 becomes 500.
        SetWidth(MulDiv(Width(), 5, 4));
        Console1->SetWidth(static_cast<std::int16_t>(MulDiv(Console1->Width(), 5, 4)));
        Console2->SetWidth(static_cast<std::int16_t>(MulDiv(Console2->Width(), 5, 4)));
    }
}

void TForm1::ComboBox1Change(TObject*) {
    Console1->WriteLn(ComboBox1->Text());
    Console2->WriteLn(ComboBox1->Text());
}

void TForm1::Button2Click(TObject*) {
    Console2->Show();
}

void TForm1::Console2InputLine(TObject*, ConsoleString Line) {
    // The sum is cut at 255 bytes: the prefix takes 50, leaving at most 205 for Line.
    ConsoleString text = ConsoleString("This message demonstrates OnInputLine event, Line=") + Line;
    Application->MessageBox(text.str(), Application->ExeFileName());
}
