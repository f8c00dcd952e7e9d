/*
 * Drives TOpenDialog through its modal Execute with answers queued beforehand, then checks the
 * return value, the resulting file name and whether further questions came up. Execute returns
 * once the dialog is closed, so a test queues its answers first, in the order in which the widgets
 * will appear. The fixture holds a temporary folder for real files, and its helpers convert
 * between the encoded byte strings of the dialog and Qt's Unicode strings. The last test opens no
 * window and sets the dialog's properties through its class information.
 */
#include <vcl/Dialogs.h>

#include "ModalAnswerer.h"

#include <vcl/TypInfo.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vcl;

class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    // The name of a file in the test's folder, as the layer holds it.
    std::string FileIn(const QString& Name) const {
        return QFile::encodeName(Folder.filePath(Name)).toStdString();
    }
    QString Path(const std::string& FileName) const {
        return QFile::decodeName(QByteArray::fromStdString(FileName));
    }
    void CreateFile(const std::string& FileName, const QByteArray& Content) const {
        QFile file(Path(FileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
    }
    // Answers the next modal widget that is not expected to come up: it is noted and closed,
    // together with the file dialog under it.
    void RejectUnexpected(bool& Seen) {
        // Seen is captured by reference and has to outlive the Execute call that may run this
        // answer. The parent is rejected through a queued call, so that happens after this answer
        // has returned; without it the file dialog would stay open and Execute would not return. A
        // widget without a parent gives a null cast and skips the step.
        Answerer.Then([&Seen](QWidget* Modal) {
            Seen = true;
            if (auto* dialog = qobject_cast<QDialog*>(Modal))
                dialog->reject();
            if (auto* below = qobject_cast<QDialog*>(Modal->parentWidget()))
                QMetaObject::invokeMethod(below, "reject", Qt::QueuedConnection);
        });
    }

    QTemporaryDir Folder;
    ModalAnswerer Answerer;
    TOpenDialog Dialog{nullptr};
};

TEST_F(OpenDialogTest, AcceptsANameThatDoesNotExistYetWithoutCuttingIt) {
    // Longer than the 79 characters a journal name keeps, and not all ASCII.
    const QString name = QString::fromUtf8("caf\u00E9-") + QString(100, 'n') + ".txt";
    const std::string expected = FileIn(name);
    // The acceptance is queued ahead of the catch-all: the file dialog takes the first answer, and
    // the second is left over unless something else comes up.
    Answerer.AcceptFileDialog(Folder.filePath(name));
    bool extra = false;
    RejectUnexpected(extra);
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), expected);
    EXPECT_FALSE(extra);
    EXPECT_FALSE(QFile::exists(Path(expected))) << "choosing a file must not create it";
}

TEST_F(OpenDialogTest, ShowsTheToolkitsOwnDialogWithTheTitleStartingFromFileName) {
    // The title holds é as the single byte E9, while file names use the encoding of
    // QFile::encodeName, so the two kinds of string are not interchangeable.
    Dialog.SetTitle("Assign Journal for Console \xE9");
    Dialog.SetFileName(FileIn("start.txt"));
    CreateFile(Dialog.FileName(), "x");
    QString title, folder, name;
    bool nonNative = false;
    bool applicationModal = false;
    // The values are copied out while the dialog is open and compared after Execute. Another kind
    // of widget is closed and leaves the strings empty, so the checks below fail instead of the
    // test hanging.
    Answerer.Then([&](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        if (!dialog) {
            Modal->close();
            return;
        }
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        // The field is found by the object name it has in Qt's own file dialog.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name = edit->text();
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        applicationModal = dialog->windowModality() == Qt::ApplicationModal;
        dialog->reject();
    });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(title, QString::fromUtf8("Assign Journal for Console \u00E9"));
    EXPECT_EQ(folder, QDir(Folder.path()).absolutePath());
    EXPECT_EQ(name, "start.txt");
    EXPECT_TRUE(nonNative);
    EXPECT_TRUE(applicationModal);
    EXPECT_EQ(Dialog.FileName(), FileIn("start.txt")) << "cancelling keeps the name";
}

TEST_F(OpenDialogTest, CancellingReturnsFalse) {
    Answerer.CancelDialog();
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), "");
}

TEST_F(OpenDialogTest, WithoutOverwritePromptAnExistingFileIsTakenWithoutAsking) {
    const std::string existing = FileIn("existing.txt");
    CreateFile(existing, "kept");
    Answerer.AcceptFileDialog(Path(existing));
    bool asked = false;
    RejectUnexpected(asked);
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_FALSE(asked);
    EXPECT_EQ(Dialog.FileName(), existing);
}

TEST_F(OpenDialogTest, OverwritePromptAsksBeforeAnExistingFileIsTaken) {
    const std::string existing = FileIn("existing.txt");
    CreateFile(existing, "kept");
    Dialog.SetOptions({ofOverwritePrompt});
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        Answerer.AcceptFileDialog(Path(existing));
        QString question;
        Answerer.Then([&question, answer](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            if (!box) {
                Modal->close();
                return;
            }
            question = box->text();
            box->button(answer)->click();
            // Answered No, the file dialog stays open for another name; give up instead.
            if (answer == QMessageBox::No)
                QMetaObject::invokeMethod(box->parentWidget(), "reject", Qt::QueuedConnection);
        });
        EXPECT_EQ(Dialog.Execute(), answer == QMessageBox::Yes);
        EXPECT_TRUE(question.contains("existing.txt")) << question.toStdString();
        // Nothing pending proves that both the file dialog and the question came up in this round.
        EXPECT_EQ(Answerer.Pending(), 0);
    }
    EXPECT_EQ(Dialog.FileName(), existing);

    // A name that does not exist needs no confirmation.
    Answerer.AcceptFileDialog(Folder.filePath("new.txt"));
    bool asked = false;
    RejectUnexpected(asked);
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_FALSE(asked);
    EXPECT_EQ(Dialog.FileName(), FileIn("new.txt"));
}

TEST(OpenDialog, ADefinitionSetsTitleAndOptions) {
    const TClassInfo& info = TOpenDialog::StaticClassInfo();
    std::unique_ptr<TComponent> made(info.Create(nullptr));
    auto* dialog = dynamic_cast<TOpenDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Options().Contains(ofOverwritePrompt));
    // A set is passed as a list of its element names and reads back in the same form.
    info.FindProperty("Options")->Set(*dialog, std::vector<std::string>{"ofOverwritePrompt"});
    EXPECT_TRUE(dialog->Options().Contains(ofOverwritePrompt));
    info.FindProperty("Title")->Set(*dialog, std::string("Save Console Contents"));
    EXPECT_EQ(dialog->Title(), "Save Console Contents");
    EXPECT_EQ(info.FindProperty("Options")->Get(*dialog),
              TPropValue(std::vector<std::string>{"ofOverwritePrompt"}));
}

} // namespace
