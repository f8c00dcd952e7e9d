/*
 * Shows application-modal message boxes and supplies their words: the program's title, its file
 * name and an exception's text. Each box runs in exec, so a call returns only once the box is
 * closed. ShowException puts these parts together into one error box.
 */
#include <vcl/MessageBoxes.h>

#include <vcl/ExceptionHandler.h>
#include <vcl/TextCodec.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {

void ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon) {
    QMessageBox box;
    box.setWindowTitle(Latin1(Caption));
    // Shown as it is: a typed line or a file name is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(Text));
    box.setIcon(Icon == TMsgIcon::Stop          ? QMessageBox::Critical
                : Icon == TMsgIcon::Information ? QMessageBox::Information
                                                : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool ConfirmBox(const std::string& Text, const std::string& Caption, const std::string& Confirm) {
    QMessageBox box;
    box.setWindowTitle(Latin1(Caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(Text));
    box.setIcon(QMessageBox::Question);
    const QAbstractButton* confirm = box.addButton(Latin1(Confirm), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // With Cancel as both default and escape button, a bare Enter, Escape or closing the window
    // answers false.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == confirm;
}

std::string ApplicationTitle() {
    // The exception handler's title comes first; Qt's application name serves only when there is
    // no handler.
    if (TExceptionHandler* handler = ExceptionHandler())
        return handler->Title();
    return QCoreApplication::applicationName().toStdString();
}

std::string ExeFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

// The what() of bad_alloc is the library's own wording, so it is replaced. Other texts get a full
// stop: "File not found" becomes "File not found."
std::string ErrorText(const std::exception& E) {
    if (dynamic_cast<const std::bad_alloc*>(&E))
        return "Out of memory.";
    return std::string(E.what()) + ".";
}

void ShowException(const std::exception& E) {
    ShowMessageBox(ErrorText(E), ApplicationTitle(), TMsgIcon::Stop);
}

} // namespace vcl
