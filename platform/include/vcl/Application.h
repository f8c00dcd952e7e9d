#pragma once

#include <vcl/Classes.h>
#include <vcl/ExceptionHandler.h>
#include <vcl/Export.h>
#include <vcl/Forms.h>
#include <vcl/MessageBoxes.h>

#include <QApplication>

#include <exception>
#include <memory>
#include <string>

namespace vcl {

// The program's application object: it owns the forms, runs the message loop and shows the
// errors that reach it: while it lives, it is the layer's exception handler. Exactly one exists
// at a time; the global Application points to it.
class TEXTCONSOLEKIT_EXPORT TApplication : public TComponent,
                                           public TExceptionHandler,
                                           public TProgram {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The caption of error boxes. The default is the executable's file name without extension.
    std::string Title() const override { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The executable's full path.
    std::string ExeName() const;
    // The executable's file name, without its folder.
    std::string ExeFileName() const;

    // Makes a form of class T owned by the application; the first one made is the main form.
    template <class T> void CreateForm(T*& Reference) {
        Reference = new T(this);
        if (!FMainForm) {
            FMainForm = Reference;
            FMainForm->SetMainFormOf(this);
        }
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the message loop until the main form closes. While it runs,
    // SIGTERM and SIGINT close the main form; the handlers that were there before are put
    // back when it returns. A signal that is ignored when Run starts stays ignored.
    void Run();
    // Ends the message loop that Run runs, whatever windows are still shown; does nothing
    // outside it.
    void Terminate() override;

    // A modal message box with one OK button (ShowMessageBox).
    void MessageBox(const std::string& Text, const std::string& Caption,
                    TMsgIcon Icon = TMsgIcon::None);
    // Shows E's message followed by a full stop in a modal box with a stop icon, captioned
    // with Title; the program goes on.
    void HandleException(const std::exception& E) override;

protected:
    void ComponentRemoved(TComponent* AComponent) override;

private:
    std::unique_ptr<QApplication> FQApplication;
    std::string FTitle;
    TForm* FMainForm = nullptr;
    bool FRunning = false;
};

extern TEXTCONSOLEKIT_EXPORT TApplication* Application;

} // namespace vcl
