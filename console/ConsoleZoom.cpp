/*
 * Keeps the zoom percentage in TConsole and applies it to the pane; a request from the pane itself
 * also goes through SetZoom, so both share one range check and one stored value.
 */
#include <console/Console.h>
#include <console/ConsoleForm.h>

#include "ConsoleThread.h"

#include <vcl/LineView.h>
#include <vcl/SysUtils.h>

using namespace vcl;

namespace console {

int TConsole::Zoom() const {
    CheckConsoleThread();
    return FZoom;
}

void TConsole::SetZoom(int Value) {
    CheckConsoleThread();
    if (Value < MinZoom || Value > MaxZoom)
        throw Exception("Zoom must be from 50 to 400");
    FZoom = Value;
    if (FConsoleForm)
        FConsoleForm->Memo_Out->SetZoom(Value);
}

void TConsoleForm::Memo_OutZoomRequest(TObject*, int Percent) {
    Console().SetZoom(Percent);
}

} // namespace console
