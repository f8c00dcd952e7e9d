// Times the output pane's trimming and saving commands against their plainest peers, in the
// same run and interleaved: Select All plus Delete against clearing the pane, and Save As's
// writing against one write of the same bytes.

#include <console/Console.h>

#include <vcl/Application.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace console;

namespace {

constexpr int LineCount = 1'000'000;
constexpr int Rounds = 7;

using Clock = std::chrono::steady_clock;

double MillisecondsOf(const std::function<void()>& Work) {
    const auto start = Clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Console output as it comes: mostly short lines, every tenth one long enough to wrap.
void Fill(vcl::TMemo& Memo) {
    vcl::TStrings& lines = *Memo.Lines();
    char text[160];
    for (int i = 0; i < LineCount; ++i) {
        if (i % 10 == 9)
            std::snprintf(text, sizeof text,
                          "%07d: a longer line of output that the pane shows as several display "
                          "lines when it wraps",
                          i);
        else
            std::snprintf(text, sizeof text, "%07d: line of output", i);
        lines.Add(text);
    }
    // The view catches up (layout, scroll bars, painting) before anything is timed.
    lines.Count();
    QCoreApplication::processEvents();
}

std::string ReadBytes(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The peer of Save As: the whole content in one write.
void WriteAtOnce(const std::string& Name, const std::string& Bytes) {
    const int handle = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0 || ::write(handle, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size()) ||
        ::close(handle) != 0) {
        std::perror(Name.c_str());
        std::exit(1);
    }
}

// The same bytes in one write to a temporary file that then takes the target's place: the way
// Save As replaces a file, without its line-by-line writing.
void WriteAtOnceReplacing(const std::string& Name, const std::string& Bytes) {
    std::string temporary = std::filesystem::path(Name).parent_path() / ".~XXXXXX";
    const int handle = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (handle < 0 || ::write(handle, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size()) ||
        ::close(handle) != 0 || ::rename(temporary.c_str(), Name.c_str()) != 0) {
        std::perror(Name.c_str());
        std::exit(1);
    }
}

struct Row {
    const char* Ours;
    const char* Peer;
    std::vector<double> OursMs;
    std::vector<double> PeerMs;
    double Target; // 0 for a row shown for reference
};

void PrintRow(const Row& R) {
    const double ours = Median(R.OursMs);
    const double peer = Median(R.PeerMs);
    std::printf("%-22s %9.2f   %-34s %9.2f   %6.2f", R.Ours, ours, R.Peer, peer, ours / peer);
    if (R.Target > 0)
        std::printf("   %s %.1f", ours / peer <= R.Target ? "within" : "MISSED", R.Target);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    vcl::TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->Show();
    TConsoleForm& window = *console->ConsoleForm();
    vcl::TMemo& memo = *window.Memo_Out;

    Row trim{"Select All + Delete", "Clear", {}, {}, 2.0};
    for (int round = 0; round < Rounds; ++round) {
        // Alternate which goes first, so that neither always runs on a warmer heap.
        for (int turn = 0; turn < 2; ++turn) {
            Fill(memo);
            if ((round + turn) % 2 == 0) {
                trim.OursMs.push_back(MillisecondsOf([&] {
                    window.MainMenu_Edir_SelectAllClick(nullptr);
                    window.MainMenu_Edit_DeleteClick(nullptr);
                }));
                if (memo.GetTextLen() != 0) {
                    std::fputs("Select All + Delete left text behind\n", stderr);
                    return 1;
                }
            } else {
                trim.PeerMs.push_back(MillisecondsOf([&] { memo.Clear(); }));
            }
        }
    }

    char folderTemplate[] = "/tmp/bench_commands_XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const std::string saved = folder / "saved.txt";
    const std::string written = folder / "written.txt";
    Fill(memo);
    const int displayLines = memo.Lines()->Count();
    window.SaveContents(saved);
    const std::string bytes = ReadBytes(saved);

    // Replacing a file through rename makes ext4 start writing the new file at once, which costs
    // about as much again as writing it: so the target row writes new files on both sides, each
    // round removing them first, and the rows over an existing file are shown for reference,
    // each against one write of its own kind. Save As replaces a file of one link through
    // rename; it writes one with a second link in place, after copying its old bytes aside.
    const std::string fresh = folder / "fresh.txt";
    const std::string freshPeer = folder / "fresh-peer.txt";
    const std::string replaced = folder / "replaced.txt";
    const std::string linked = folder / "linked.txt";
    const std::string overwritten = folder / "overwritten.txt";
    WriteAtOnce(replaced, bytes);
    WriteAtOnce(linked, bytes);
    std::filesystem::create_hard_link(linked, folder / "second-link.txt");
    WriteAtOnce(overwritten, bytes);
    Row save{"Save As, new file", "one write, new file", {}, {}, 1.5};
    Row saveRenamed{"Save As, by rename", "one write, replacing the file", {}, {}, 0};
    Row saveInPlace{"Save As, in place", "one write over the file, in place", {}, {}, 0};
    const std::function<void()> runs[] = {
        [&] {
            std::filesystem::remove(fresh);
            save.OursMs.push_back(MillisecondsOf([&] { window.SaveContents(fresh); }));
        },
        [&] {
            std::filesystem::remove(freshPeer);
            save.PeerMs.push_back(MillisecondsOf([&] { WriteAtOnce(freshPeer, bytes); }));
        },
        [&] { saveRenamed.OursMs.push_back(MillisecondsOf([&] { window.SaveContents(saved); })); },
        [&] {
            saveRenamed.PeerMs.push_back(
                MillisecondsOf([&] { WriteAtOnceReplacing(replaced, bytes); }));
        },
        [&] { saveInPlace.OursMs.push_back(MillisecondsOf([&] { window.SaveContents(linked); })); },
        [&] {
            saveInPlace.PeerMs.push_back(MillisecondsOf([&] { WriteAtOnce(overwritten, bytes); }));
        }};
    constexpr int RunCount = static_cast<int>(std::size(runs));
    // Each round starts with another of them, so that none always follows the same one.
    for (int round = 0; round < Rounds; ++round)
        for (int i = 0; i < RunCount; ++i)
            runs[(round + i) % RunCount]();
    if (ReadBytes(fresh) != bytes || ReadBytes(saved) != bytes ||
        !std::filesystem::equivalent(linked, folder / "second-link.txt")) {
        std::fputs("Save As wrote other bytes than before\n", stderr);
        return 1;
    }
    std::filesystem::remove_all(folder);

    std::printf("%d lines (%d display lines, %.1f MB saved), median of %d rounds, ms\n\n",
                LineCount, displayLines, double(bytes.size()) / 1e6, Rounds);
    std::printf("%-22s %9s   %-34s %9s   %6s   %s\n", "ours", "ms", "peer", "ms", "ratio",
                "target");
    PrintRow(trim);
    PrintRow(save);
    PrintRow(saveRenamed);
    PrintRow(saveInPlace);
    return 0;
}
