/*
 * A 10 ms timer looks for the active modal widget from inside whatever event loop the code under
 * test runs, so a blocking dialog is answered on its own thread. The answers run first in, first
 * out, and must be queued before the call that opens the dialog.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

ModalAnswerer::ModalAnswerer() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::Then(std::function<void(QWidget*)> Answer) {
    FAnswers.push_back(std::move(Answer));
}

// The record is shared between the queued answer and the caller, so it can be read after the box
// is gone, and Shown stays false if no box comes.
std::shared_ptr<const ModalAnswerer::MessageBoxSeen> ModalAnswerer::AcceptMessageBox() {
    auto seen = std::make_shared<MessageBoxSeen>();
    Then([seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // Not a message box: leave Shown false so the test sees it, and close it.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        seen->Shown = true;
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Icon = box->icon();
        seen->ButtonCount = static_cast<int>(box->buttons().size());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    return seen;
}

void ModalAnswerer::AcceptFileDialog(const QString& FileName) {
    Then([FileName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        // Typing the name is what works while the dialog's folder is still loading.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(FileName);
        dialog->selectFile(FileName);
        // Accepting may open a question of its own, which the timer can answer once this timeout
        // has returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

void ModalAnswerer::CancelDialog() {
    Then([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A widget that stays open over several ticks gets one answer, not the ones meant for later
    // widgets.
    if (!modal || modal == FLastAnswered || FAnswers.empty() || !modal->isVisible())
        return;
    FLastAnswered = modal;
    // Taken off the queue first, so an answer may itself queue more.
    auto answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    answer(modal);
}
