// Times TConsole::WriteLn against its peers in one run, rounds interleaved:
//   - WriteLn on a shown, active console (wrap on, logging off) against the console pane's own
//     Lines()->Add and against QPlainTextEdit::appendPlainText on a view of the pane's size,
//     font and wrap mode;
//   - WriteLn with logging on against a loop of POSIX open (O_APPEND), write and close of the
//     same lines to a file in the same folder, with the layer's text file alone beside them.
// Every variant processes events after each 1,000 lines, inside its timing.

#include "LineRounds.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

using namespace console;

const char* const Words[] = {"alpha", "coffee", "tea",   "journal", "console", "pane",
                             "line",  "the",    "quick", "brown",   "fox",     "jumps"};

// Output lines of 20 to about 90 characters, some wider than the pane, all different.
std::vector<std::string> MakeLines(std::size_t Count) {
    std::vector<std::string> lines;
    lines.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        std::string line = "line " + std::to_string(i) + ":";
        const std::size_t length = 20 + i * 7919 % 71;
        for (std::size_t w = i; line.size() < length; w = w * 31 + 7)
            line += std::string(" ") + Words[w % std::size(Words)];
        lines.push_back(line.substr(0, length));
    }
    return lines;
}

// A shown console on Host with the default settings: wrap on, logging off.
TConsole* ShownConsole(vcl::TForm& Host) {
    auto* console = new TConsole(&Host);
    console->Show();
    return console;
}

[[noreturn]] void Fail(const char* What) {
    std::perror(What);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    QTemporaryDir folder(QDir::currentPath() + "/bench-lines-XXXXXX");
    if (!folder.isValid())
        Fail("temporary folder");

    const std::vector<std::string> text = MakeLines(LinesPerRound);
    std::vector<ConsoleString> consoleLines(text.begin(), text.end());
    std::vector<QString> qtLines;
    std::vector<std::string> fileLines;
    for (const std::string& line : text) {
        qtLines.push_back(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        fileLines.push_back(line + "\r\n");
    }

    vcl::TForm host(nullptr);
    TConsole* console = ShownConsole(host);
    TConsole* paneOwner = ShownConsole(host);
    TConsole* logging = ShownConsole(host);
    logging->SetJournal(folder.filePath("journal.txt").toStdString());
    logging->SetLogging(true);
    const std::string plainFile = folder.filePath("plain.txt").toStdString();
    if (int fd = ::open(plainFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        fd < 0 || ::close(fd) != 0)
        Fail("plain file");

    // The peer view: the pane's size, font, wrap mode and scroll bars.
    vcl::TMemo& pane = *console->ConsoleForm()->Memo_Out;
    QPlainTextEdit peer;
    MatchPeerToPane(peer, pane);

    vcl::TMemo& ownPane = *paneOwner->ConsoleForm()->Memo_Out;
    Variant writeLn{"TConsole::WriteLn", [&](std::size_t i) { console->WriteLn(consoleLines[i]); }};
    Variant add{"TMemo Lines()->Add", [&](std::size_t i) { ownPane.Lines()->Add(text[i]); }};
    Variant append{"QPlainTextEdit::appendPlainText",
                   [&](std::size_t i) { peer.appendPlainText(qtLines[i]); }};
    Variant logged{"TConsole::WriteLn, logging",
                   [&](std::size_t i) { logging->WriteLn(consoleLines[i]); }};
    Variant posix{"POSIX open/write/close", [&](std::size_t i) {
                      const std::string& bytes = fileLines[i];
                      int fd = ::open(plainFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                      if (fd < 0)
                          Fail("open");
                      if (::write(fd, bytes.data(), bytes.size()) !=
                          static_cast<ssize_t>(bytes.size()))
                          Fail("write");
                      if (::close(fd) != 0)
                          Fail("close");
                  }};

    // What the journal alone costs, for telling the pane's share of the logged line from it.
    vcl::TextFile textFile;
    vcl::AssignFile(textFile, folder.filePath("textfile.txt").toStdString());
    vcl::Rewrite(textFile);
    vcl::CloseFile(textFile);
    Variant journal{"TextFile Append/WriteLn/CloseFile", [&](std::size_t i) {
                        vcl::Append(textFile);
                        vcl::WriteLn(textFile, text[i]);
                        vcl::CloseFile(textFile);
                    }};

    RunInterleaved({&writeLn, &add, &append, &logged, &posix, &journal});

    std::size_t characters = 0;
    for (const std::string& line : text)
        characters += line.size();
    std::printf("%d rounds of %zu lines, %.1f characters a line on average; pane %dx%d px\n\n",
                Rounds, LinesPerRound, static_cast<double>(characters) / LinesPerRound,
                pane.Width(), pane.Height());
    std::printf("%-34s %14s %14s\n", "variant", "ns/line mean", "ns/line median");
    for (const Variant* v : {&writeLn, &add, &append, &logged, &posix, &journal})
        std::printf("%-34s %14.0f %14.0f\n", v->Name, PerLine(*v), Median(v->RoundNanos));
    std::printf("\n%-58s %8s %8s\n", "ratio", "measured", "target");
    std::printf("%-58s %8.1f %8s\n", "appendPlainText / WriteLn (higher is better)",
                PerLine(append) / PerLine(writeLn), ">= 20");
    std::printf("%-58s %8.2f %8s\n", "WriteLn / Lines()->Add", PerLine(writeLn) / PerLine(add),
                "<= 2");
    std::printf("%-58s %8.2f %8s\n", "WriteLn with logging / POSIX open-write-close",
                PerLine(logged) / PerLine(posix), "<= 1.3");
    std::printf("%-58s %8.2f\n", "  of which TextFile alone / POSIX open-write-close",
                PerLine(journal) / PerLine(posix));
    std::printf("%-58s %8.2f\n", "  of which WriteLn without logging / POSIX open-write-close",
                PerLine(writeLn) / PerLine(posix));
    return 0;
}
