/*
 * Shows modal message boxes and supplies the title and wording for reporting an exception.
 * ShowException joins the pieces: ErrorText makes the sentence, ApplicationTitle the caption, and
 * ShowMessageBox blocks until the user closes the box.
 */
#include <vcl/MessageBoxes.h>

#include <vcl/Application.h>
#include <vcl/TextCodec.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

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

std::string ApplicationTitle() {
    // Without an Application object, the name known to Qt serves as the title.
    if (Application)
        return Application->Title();
    return QCoreApplication::applicationName().toStdString();
}

std::string ExeFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

std::string ErrorText(const std::exception& E) {
    // Also catches classes derived from bad_alloc; what() would give only a technical text here.
    if (dynamic_cast<const std::bad_alloc*>(&E))
        return "Out of memory.";
    // Adds the full stop, so "File not found" is shown as "File not found."
    return std::string(E.what()) + ".";
}

void ShowException(const std::exception& E) {
    ShowMessageBox(ErrorText(E), ApplicationTitle(), TMsgIcon::Stop);
}

} // namespace vcl
