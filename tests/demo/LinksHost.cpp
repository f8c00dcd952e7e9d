// A window with a memo whose links are on, for the AT-SPI test of links (atspi-links-test.sh):
// a click on a link, or its Press action, adds a line that says where the link points.
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QApplication>

#include <string>

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    vcl::TMemo memo(nullptr);
    memo.SetLinks(true);
    memo.SetOnLinkClick([&](vcl::TObject*, const std::string& Target, int Line, int Column) {
        memo.Lines()->Add("clicked " + Target + " " + std::to_string(Line) + " " +
                          std::to_string(Column));
    });
    memo.Lines()->Add("src/main.cpp:42:7: error: see https://example.org/a");
    memo.Lines()->Add("plain text");
    memo.Widget()->setWindowTitle("Links host");
    memo.Widget()->resize(600, 300);
    memo.Widget()->show();
    // Run ends at once without a main form; the memo's window is all there is.
    QApplication::exec();
    return 0;
}
