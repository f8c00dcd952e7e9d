// A Qt program built without CMake, against the installed libraries:
//   g++ main.cpp $(pkg-config --cflags --libs textconsolekit) -o plain_host
// or with qmake and plain_host.pro beside this file. It shows a console with one line, prints
// what the pane shows, and ends by itself.
#include <console/Console.h>

#include <vcl/Buttons.h>
#include <vcl/Classes.h>
#include <vcl/LineView.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    console::TConsole hostConsole(nullptr);
    hostConsole.Show();
    hostConsole.WriteLn("Hello from a host built without CMake");
    const console::TConsoleForm& window = *hostConsole.ConsoleForm();
    // The window's pictures come from the library's resources, as its definition does.
    if (window.BitBtn_Return->Glyph().Empty()) {
        std::fputs("the console's pictures are missing\n", stderr);
        return 1;
    }
    const vcl::TStrings& lines = *window.Memo_Out->Lines();
    std::printf("%s\n", lines.Strings(lines.Count() - 1).c_str());
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return QApplication::exec();
}
