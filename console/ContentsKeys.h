#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

namespace console {

// The keys of a console's commands while its contents are embedded in a host's widget: they act
// only while the focus is inside the contents (Qt::WidgetWithChildrenShortcut), so that the
// host's own keys work elsewhere in its window; inside the contents they are the console's even
// where the host's window has a command on the same key, which Qt would find ambiguous and run
// neither. The commands are the actions of the contents and of their menu bar that have a key.
// Made once the contents are in the host's widget; gone before they leave it, giving the
// commands back the window's rule (their keys act anywhere in the window).
class ContentsKeys : public QObject {
public:
    explicit ContentsKeys(QWidget& Contents);
    ~ContentsKeys() override;
    ContentsKeys(const ContentsKeys&) = delete;
    ContentsKeys& operator=(const ContentsKeys&) = delete;

    // Takes in the commands added since.
    void Scope();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The enabled command of the contents whose key Event is, when Watched is inside them.
    QAction* CommandFor(QObject* Watched, const QKeyEvent& Event) const;

    // Gone with the window, when the window goes first.
    QPointer<QWidget> FContents;
    // The menu bar's actions added to the contents, to be taken off again.
    std::vector<QPointer<QAction>> FAdded;
};

} // namespace console
