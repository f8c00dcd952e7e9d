#pragma once

#include <vcl/Export.h>

#include <QChar>
#include <QObject>
#include <QString>

namespace console {

// The signals of a TConsole (TConsole::Signals()), for Qt hosts that connect rather than assign
// handlers. Each is emitted on the GUI thread beside its event, after it: the events stay the
// only way to change or drop a key, and a signal cannot change what the console does next.
class TEXTCONSOLEKIT_EXPORT TConsoleSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // A line was submitted: its text by the console's TextEncoding, emitted once the line is
    // echoed, recorded in the history and the input line cleared (OnInputLine comes before all
    // that), so a line that a slot writes follows the echo.
    void inputLine(const QString& Line);
    // Active changed: by Show, Hide, SetActive, the user's closing the window or the host's
    // destroying the widget the console was embedded in.
    void activeChanged(bool Active);
    // A key typed into the input line, as OnKeyPress left it; not emitted for a key that
    // OnKeyPress dropped (made 0).
    void keyPressed(QChar Key);
    // A link in the output pane was clicked (see TConsole::Links): its address or path by the
    // console's TextEncoding, and its line and column, 0 where it has none. Emitted after
    // OnLinkClick, whether or not that handled it.
    void linkActivated(const QString& Target, int Line, int Column);
};

} // namespace console
