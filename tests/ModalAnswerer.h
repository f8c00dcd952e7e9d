#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// Answers modal dialogs and message boxes as a user would: each queued answer handles the next
// modal widget that comes up, found from a timer while the code under test waits in its loop.
class ModalAnswerer {
public:
    ModalAnswerer();
    ~ModalAnswerer();

    // What a message box showed when it was answered.
    struct MessageBoxSeen {
        bool Shown = false;
        QString Title;
        QString Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        int ButtonCount = 0;
    };

    // Runs Answer on the next modal widget.
    void Then(std::function<void(QWidget* Modal)> Answer);
    // Records the next message box and presses its OK button.
    std::shared_ptr<const MessageBoxSeen> AcceptMessageBox();
    // Types FileName into the next file dialog and accepts it.
    void AcceptFileDialog(const QString& FileName);
    // Rejects the next dialog.
    void CancelDialog();

    // Answers still waiting for their modal widget.
    int Pending() const { return static_cast<int>(FAnswers.size()); }

private:
    void Poll();

    std::deque<std::function<void(QWidget*)>> FAnswers;
    QPointer<QWidget> FLastAnswered;
    QTimer FTimer;
};
