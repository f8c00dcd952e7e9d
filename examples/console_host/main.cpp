/*
 * Reads the command line, opens the host window with the journal's path and runs Qt's event loop,
 * optionally closing the window after a given time.
 */
#include "HostWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("A Qt program with a text console.");
    parser.addHelpOption();
    const QCommandLineOption journal("journal", "The console's journal file.", "FILE",
                                     QDir::temp().filePath("console_host.log"));
    const QCommandLineOption quitAfter(
        "quit-after", "Closes the main window after MS milliseconds, ending the program.", "MS");
    parser.addOptions({journal, quitAfter});
    // Ends the program itself on --help or an unknown option, so no window is made then.
    parser.process(application);

    HostWindow window(parser.value(journal));
    window.show();
    if (parser.isSet(quitAfter)) {
        bool valid = false;
        const int milliseconds = parser.value(quitAfter).toInt(&valid);
        // Text such as "abc" leaves valid false; 0 is accepted and closes the window once the loop
        // runs.
        if (!valid || milliseconds < 0) {
            std::fputs("--quit-after takes a number of milliseconds\n", stderr);
            return 2;
        }
        // The program ends with its last own window, though the console is still shown.
        QTimer::singleShot(milliseconds, &window, &QWidget::close);
    }
    return QApplication::exec();
}
