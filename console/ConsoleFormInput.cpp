#include <console/ConsoleForm.h>

#include <console/Console.h>

#include <vcl/Buttons.h>
#include <vcl/Events.h>
#include <vcl/LineView.h>
#include <vcl/MessageBoxes.h>
#include <vcl/StdCtrls.h>

#include <string>

namespace console {

using vcl::TObject;

void TConsoleForm::Edit_InKeyPress(TObject*, char& Key) {
    TConsole& console = Console();
    vcl::RaiseEvent(console.OnKeyPress(), console.Owner(), Key);
    if (Key != 0)
        Q_EMIT console.Signals().keyPressed(console.Decode(std::string(1, Key)).at(0));
    if (Key == '\n' || Key == '\r') {
        Key = 0;
        BitBtn_ReturnClick(this);
    }
}

void TConsoleForm::BitBtn_ReturnClick(TObject*) {
    TConsole& console = Console();
    const ConsoleString line(Edit_In->Text());
    // The echo and whatever the host answers are what the user looks for next.
    Memo_Out->ShowEnd();
    vcl::RaiseEvent(console.OnInputLine(), console.Owner(), line);
    // The handler may have written lines meanwhile, which flushes the field: read it again.
    std::string text = Edit_In->Text();
    vcl::TStrings& history = Edit_In->Items();
    // Only the newest entry is compared, so the history may hold duplicates.
    std::string newest = history.Count() > 0 ? history.Strings(0) : std::string();
    if (text != newest)
        history.Insert(0, text);
    EchoInput();
    Edit_In->SetText("");
    AdjustOutput();
    // Last, so that a slot's answer follows the echo; a slot may destroy the console.
    Q_EMIT console.Signals().inputLine(console.Decode(line));
}

void TConsoleForm::Edit_InPasteLines(TObject*, int Lines, bool& Send) {
    const std::string question =
        Lines == 1 ? std::string("Send 1 line?") : "Send " + std::to_string(Lines) + " lines?";
    Send = vcl::ConfirmBox(question, Caption(), "Send");
}

} // namespace console
