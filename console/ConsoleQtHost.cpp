/*
 * Moves the console between a window of its own and a host widget. Embed with a parent enters it,
 * creating the embedding on first use; Embed with null leaves it, reapplies the stored window
 * properties and shows the window if the console is active.
 */
#include <console/Console.h>

#include "ConsoleEmbedding.h"
#include "ConsoleThread.h"

using namespace vcl;

namespace console {

QWidget* TConsole::Embed(QWidget* Parent) {
    CheckConsoleThread();
    if (!FConsoleForm)
        return nullptr;
    if (!Parent) {
        // Also true before the first embedding, so past this test FEmbedding is set.
        if (IsWindow())
            return nullptr;
        FEmbedding->Leave();
        ApplyWindowProperties();
        if (FActive)
            FConsoleForm->Show();
        return nullptr;
    }
    if (!FEmbedding)
        FEmbedding = std::make_unique<ConsoleEmbedding>(*FConsoleForm, [this] {
            ApplyWindowProperties();
            FollowWindow();
        });
    return FEmbedding->Enter(Parent, FActive);
}

QWidget* TConsole::Embedded() const {
    CheckConsoleThread();
    return IsWindow() ? nullptr : FEmbedding->Holder();
}

bool TConsole::IsWindow() const {
    return !FEmbedding || !FEmbedding->Holder();
}

void TConsole::ApplyWindowProperties() {
    SetWidth(FWidth);
    SetHeight(FHeight);
    SetPosition(FPosition);
    FConsoleForm->SetFormStyle(FStayOnTop ? fsStayOnTop : fsNormal);
}

} // namespace console
