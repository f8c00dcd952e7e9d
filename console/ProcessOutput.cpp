/*
 * Turns the bytes a QProcess writes on its two channels into console lines. Each ready-read signal
 * leads to Read, which splits off the whole lines, keeps the unfinished rest in the channel's
 * Partial and hands the lines to Show. The process's end flushes both rests before the closing
 * line is added. This object can be destroyed while Show runs, so callers touch no member after it
 * returns false.
 */
#include "ProcessOutput.h"

#include <console/Console.h>

#include <vcl/Guard.h>

#include <cstring>
#include <string>
#include <string_view>

namespace console {

namespace {
// Adds the lines of Text that a line feed ends to Lines, each without it and without a
// carriage return before it; returns where the unfinished rest starts. The console cuts each
// line at its MaxLineLength.
std::size_t SplitLines(std::string_view Text, LineChunk& Lines) {
    std::size_t start = 0;
    while (const void* found = std::memchr(Text.data() + start, '\n', Text.size() - start)) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - Text.data());
        // With "a\r\nb", end is 2 and the length 1, and the rest starts at 3. An empty line has
        // end equal to start, so the check keeps the look back from leaving the line.
        const std::size_t length =
            end > start && Text[end - 1] == '\r' ? end - 1 - start : end - start;
        Lines.Add(Text.substr(start, length));
        start = end + 1;
    }
    return start;
}
} // namespace

ProcessOutput::ProcessOutput(TConsole& Console, QProcess& Process, QObject* Parent)
    : QObject(Parent)
    , FConsole(Console)
    , FProcess(&Process) {
    connect(&Process, &QProcess::readyReadStandardOutput, this, [this] { Read(FOutput); });
    connect(&Process, &QProcess::readyReadStandardError, this, [this] { Read(FError); });
    connect(&Process, &QProcess::finished, this, &ProcessOutput::Finished);
    connect(&Process, &QProcess::errorOccurred, this, &ProcessOutput::Failed);
    // FProcess is already null when destroyed is emitted, so Read could fetch nothing more: only
    // the text already in Partial is left to show.
    connect(&Process, &QObject::destroyed, this, [this] {
        LineChunk rest;
        for (TChannel* channel : {&FOutput, &FError}) {
            if (channel->Partial.empty())
                continue;
            rest.Clear();
            rest.Add(channel->Partial);
            if (!Show(rest, channel->Kind))
                return;
        }
        deleteLater();
    });
}

void ProcessOutput::Read(TChannel& Channel) {
    if (FReporting || !FProcess)
        return;
    // readAll reads the current read channel only, which the other channel's signal may have set.
    FProcess->setReadChannel(Channel.Channel);
    const QByteArray read = FProcess->readAll();
    if (read.isEmpty())
        return;
    LineChunk lines;
    std::size_t rest = 0;
    const std::string_view bytes(read.constData(), static_cast<std::size_t>(read.size()));
    if (Channel.Partial.empty()) {
        rest = SplitLines(bytes, lines);
        Channel.Partial.assign(bytes.substr(rest));
    } else {
        // A line can span reads: "ab", then "c\nd", gives the line "abc" and leaves "d". A
        // carriage return that ends one read waits here for its line feed.
        Channel.Partial += bytes;
        rest = SplitLines(Channel.Partial, lines);
        Channel.Partial.erase(0, rest);
    }
    if (lines.Count() > 0)
        Show(lines, Channel.Kind);
}

bool ProcessOutput::Show(const LineChunk& Lines, TLineKind Kind) {
    const QPointer<ProcessOutput> alive(this);
    FReporting = true;
    vcl::Guarded([&] { FConsole.WriteLines(Lines, Kind); });
    if (!alive)
        return false;
    FReporting = false;
    return true;
}

void ProcessOutput::ShowRest() {
    for (TChannel* channel : {&FOutput, &FError}) {
        Read(*channel);
        if (channel->Partial.empty())
            continue;
        LineChunk rest;
        rest.Add(channel->Partial);
        // Cleared before Show, after which this object may be gone.
        channel->Partial.clear();
        if (!Show(rest, channel->Kind))
            return;
    }
}

std::string ProcessOutput::EndWords(int ExitCode, QProcess::ExitStatus Status) {
    if (Status == QProcess::CrashExit) {
        // On Unix, QProcess gives the signal's number as the exit code after a crash.
        const char* name = ExitCode > 0 ? strsignal(ExitCode) : nullptr;
        return "The process was ended by signal " + std::to_string(ExitCode) +
               (name ? std::string(" (") + name + ")" : std::string());
    }
    return "The process exited with code " + std::to_string(ExitCode);
}

void ProcessOutput::Finished(int ExitCode, QProcess::ExitStatus Status) {
    const QPointer<ProcessOutput> alive(this);
    ShowRest();
    if (!alive)
        return;
    LineChunk end;
    end.Add(EndWords(ExitCode, Status));
    Show(end, lkInfo);
}

void ProcessOutput::Failed(QProcess::ProcessError Error) {
    // Finished is not emitted for a process that never started; after other errors such as a
    // crash, it reports the end.
    if (Error != QProcess::FailedToStart || !FProcess)
        return;
    LineChunk failed;
    failed.Add(FConsole.Encode("The process failed to start: " + FProcess->errorString()).str());
    Show(failed, lkInfo);
}

} // namespace console
