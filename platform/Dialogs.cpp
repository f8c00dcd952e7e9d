/*
 * Shows a modal Qt file dialog and keeps the chosen path as bytes in FFileName. The title and file
 * name set beforehand fill the dialog when Execute runs, and the choice is written back only on
 * acceptance.
 */
#include <vcl/Dialogs.h>

#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QFile>
#include <QFileDialog>

namespace vcl {

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TComponent(AOwner) {}

const TClassInfo& TOpenDialog::StaticClassInfo() {
    static const TClassInfo info{
        "TOpenDialog",
        &TComponent::StaticClassInfo(),
        {StringProperty<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle),
         StringProperty<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName),
         SetProperty<TOpenDialog>(
             "Options", {"ofOverwritePrompt"}, [](TOpenDialog& d) { return d.Options().Bits(); },
             [](TOpenDialog& d, unsigned Bits) { d.SetOptions(TOpenOptions(Bits)); })},
        Creator<TOpenDialog>()};
    return info;
}

const TClassInfo& TOpenDialog::ClassInfo() const {
    return StaticClassInfo();
}

bool TOpenDialog::Execute() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!FTitle.empty())
        dialog.setWindowTitle(DecodeText(FTitle, FTextEncoding));
    // AnyFile also lets the user enter the name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Only the save mode asks before an existing file is chosen.
    dialog.setAcceptMode(FOptions.Contains(ofOverwritePrompt) ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    if (!FFileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FFileName)));
    // The exec call below runs an event loop of its own in which other code can destroy this
    // component, so self is tested before a member is touched again.
    const TWeakComponent<TOpenDialog> self(this);
    // Whoever owns this dialog may destroy it while it runs: then the choice goes nowhere.
    if (dialog.exec() != QDialog::Accepted || !self || dialog.selectedFiles().isEmpty())
        return false;
    // Encoded the reverse way to decodeName above, so the stored name can be offered again on the
    // next run. Cancelling leaves the old name in place.
    FFileName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

} // namespace vcl
