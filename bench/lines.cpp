// Times TConsole::WriteLn against its peers in one run, rounds interleaved:
//   - WriteLn on a shown, active console (wrap on, logging off) against the console pane's own
//     Lines()->Add and against QPlainTextEdit::appendPlainText on a view of the pane's size,
//     font and wrap mode;
//   - WriteLn with logging on against a loop of POSIX open (O_APPEND), write and close of the
//     same lines to a file in the same folder, with the layer's text file alone beside them,
//     and against the floors: one write(2) a line to an open descriptor, and fwrite + fflush;
//   - WriteLn at 100,000 and 1,000,000 lines against a hand-written log view (LogView.h) that
//     shows new lines at most every 16 ms.
// Every variant processes events after each 1,000 lines, inside its timing.

#include "LineRounds.h"
#include "LogView.h"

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

// Nanoseconds a line for adding Count lines through Add, events processed as in the rounds.
double NanosPerLine(std::size_t Count, const std::function<void(std::size_t)>& Add) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < Count; ++i) {
        Add(i);
        if ((i + 1) % LinesPerEventPass == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(Count);
}

// WriteLn on a new shown console against a new paced log view of its pane's size and font,
// in turn, at each count; prints the medians.
void AgainstLogView(const std::vector<std::string>& Text) {
    std::vector<ConsoleString> lines(Text.begin(), Text.end());
    std::printf("\n%-12s %16s %22s %8s %8s\n", "lines", "WriteLn ns/line", "paced LogView ns/line",
                "ratio", "target");
    for (std::size_t count : {std::size_t{100'000}, std::size_t{1'000'000}}) {
        std::vector<double> ours, peer;
        for (int round = 0; round < 3; ++round) {
            vcl::TForm host(nullptr);
            TConsole* console = ShownConsole(host);
            ours.push_back(NanosPerLine(
                count, [&](std::size_t i) { console->WriteLn(lines[i % lines.size()]); }));
            vcl::TMemo& pane = *console->ConsoleForm()->Memo_Out;
            LogView view(LogView::Pacing::Every16ms);
            view.setFont(pane.Widget()->font());
            view.resize(pane.Width(), pane.Height());
            view.show();
            QCoreApplication::processEvents();
            peer.push_back(
                NanosPerLine(count, [&](std::size_t i) { view.Add(Text[i % Text.size()]); }));
        }
        std::printf("%-12zu %16.0f %22.0f %8.2f %8s\n", count, Median(ours), Median(peer),
                    Median(ours) / Median(peer), "<= 1");
    }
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

    // The floors of appending a line: one system call, and the C library's buffered stream
    // flushed after each line.
    const std::string writeFile = folder.filePath("write.txt").toStdString();
    const int writeFd =
        ::open(writeFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (writeFd < 0)
        Fail("write file");
    Variant write{"write(2) to an open descriptor", [&](std::size_t i) {
                      const std::string& bytes = fileLines[i];
                      if (::write(writeFd, bytes.data(), bytes.size()) !=
                          static_cast<ssize_t>(bytes.size()))
                          Fail("write");
                  }};
    std::FILE* stream = std::fopen(folder.filePath("stream.txt").toStdString().c_str(), "ae");
    if (!stream)
        Fail("stream file");
    Variant fwrite{"fwrite + fflush", [&](std::size_t i) {
                       const std::string& bytes = fileLines[i];
                       if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
                           std::fflush(stream) != 0)
                           Fail("fwrite");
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

    const std::vector<Variant*> variants{&writeLn, &add,   &append, &logged,
                                         &posix,   &write, &fwrite, &journal};
    RunInterleaved(variants);
    ::close(writeFd);
    std::fclose(stream);

    std::size_t characters = 0;
    for (const std::string& line : text)
        characters += line.size();
    std::printf("%d rounds of %zu lines, %.1f characters a line on average; pane %dx%d px\n\n",
                Rounds, LinesPerRound, static_cast<double>(characters) / LinesPerRound,
                pane.Width(), pane.Height());
    std::printf("%-34s %14s %14s\n", "variant", "ns/line mean", "ns/line median");
    for (const Variant* v : variants)
        std::printf("%-34s %14.0f %14.0f\n", v->Name, PerLine(*v), Median(v->RoundNanos));
    std::printf("\n%-58s %8s %8s\n", "ratio", "measured", "target");
    std::printf("%-58s %8.1f %8s\n", "appendPlainText / WriteLn (higher is better)",
                PerLine(append) / PerLine(writeLn), ">= 20");
    std::printf("%-58s %8.2f %8s\n", "WriteLn / Lines()->Add", PerLine(writeLn) / PerLine(add),
                "<= 2");
    std::printf("%-58s %8.2f %8s\n", "WriteLn with logging / POSIX open-write-close",
                PerLine(logged) / PerLine(posix), "<= 1.3");
    std::printf("%-58s %8.2f %8s\n", "WriteLn with logging / one write(2) a line",
                PerLine(logged) / PerLine(write), "<= 2");
    std::printf("%-58s %8.2f\n", "WriteLn with logging / fwrite + fflush",
                PerLine(logged) / PerLine(fwrite));
    std::printf("%-58s %8.2f\n", "  of which TextFile alone / POSIX open-write-close",
                PerLine(journal) / PerLine(posix));
    std::printf("%-58s %8.2f\n", "  of which WriteLn without logging / POSIX open-write-close",
                PerLine(writeLn) / PerLine(posix));
    AgainstLogView(text);
    return 0;
}
