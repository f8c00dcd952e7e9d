#include "StreamCapture.h"

#include <console/Console.h>

#include <vcl/SysUtils.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace console {

namespace {

// One captured descriptor.
struct TStream {
    int Descriptor;
    TLineKind Kind;
    int Original = -1; // a copy of what the descriptor was
    int Pipe = -1;     // the pipe's reading end
    std::string Partial;
};

struct TCapture {
    // Held while lines are handed to the consoles, and while the list changes.
    std::mutex Lock;
    std::vector<TConsole*> Consoles;
    std::array<TStream, 2> Streams{TStream{STDOUT_FILENO, lkPlain, -1, -1, {}},
                                   TStream{STDERR_FILENO, lkError, -1, -1, {}}};
    int Wake = -1; // tells the reader to finish
    std::thread Reader;
};

TCapture& Capture() {
    static TCapture capture;
    return capture;
}

[[noreturn]] void RaiseErrno() {
    const int error = errno;
    throw vcl::EInOutError(error, std::strerror(error));
}

// Writes all of Bytes to Descriptor; gives up on an error, as the program's own write would.
void WriteThrough(int Descriptor, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t written = write(Descriptor, Bytes.data(), Bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        Bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Hands Line to every capturing console, with the lock held.
void ShowLine(TCapture& Capture, std::string_view Line, TLineKind Kind) {
    for (TConsole* console : Capture.Consoles) {
        try {
            console->WriteLn(std::string(Line), Kind);
        } catch (...) {
            // Shown on the GUI thread as the console stops capturing, possibly in its
            // destructor: the line is lost to the pane, but its bytes went through.
        }
    }
}

// Hands each line of Stream's text ended by a line feed to the consoles, the carriage return
// before it dropped; with Rest, also the text after the last one.
void ShowLines(TCapture& Capture, TStream& Stream, bool Rest) {
    std::string_view text = Stream.Partial;
    std::size_t shown = 0;
    const std::lock_guard lock(Capture.Lock);
    while (true) {
        const std::size_t end = text.find('\n', shown);
        if (end == std::string_view::npos)
            break;
        std::string_view line = text.substr(shown, end - shown);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ShowLine(Capture, line, Stream.Kind);
        shown = end + 1;
    }
    if (Rest && shown < text.size()) {
        ShowLine(Capture, text.substr(shown), Stream.Kind);
        shown = text.size();
    }
    Stream.Partial.erase(0, shown);
}

// Reads what Stream's pipe has; false at its end or when it has nothing now (non-blocking).
bool Drain(TCapture& Capture, TStream& Stream) {
    char buffer[65536];
    const ssize_t got = read(Stream.Pipe, buffer, sizeof buffer);
    if (got <= 0)
        return got < 0 && errno == EINTR;
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    WriteThrough(Stream.Original, bytes);
    Stream.Partial += bytes;
    ShowLines(Capture, Stream, false);
    return true;
}

void Read(TCapture& Capture) {
    while (true) {
        std::array<pollfd, 3> polled{pollfd{Capture.Streams[0].Pipe, POLLIN, 0},
                                     pollfd{Capture.Streams[1].Pipe, POLLIN, 0},
                                     pollfd{Capture.Wake, POLLIN, 0}};
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (std::size_t i = 0; i < 2; ++i)
            if (polled[i].revents & (POLLIN | POLLHUP))
                Drain(Capture, Capture.Streams[i]);
        if (polled[2].revents & POLLIN)
            return;
    }
}

void Install(TCapture& Capture) {
    std::fflush(stdout);
    std::fflush(stderr);
    for (TStream& stream : Capture.Streams) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            RaiseErrno();
        stream.Original = fcntl(stream.Descriptor, F_DUPFD_CLOEXEC, 0);
        if (stream.Original < 0 || dup2(ends[1], stream.Descriptor) < 0) {
            const int error = errno;
            close(ends[0]);
            close(ends[1]);
            errno = error;
            RaiseErrno();
        }
        close(ends[1]);
        stream.Pipe = ends[0];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Capture.Wake = eventfd(0, EFD_CLOEXEC);
    if (Capture.Wake < 0)
        RaiseErrno();
    Capture.Reader = std::thread([&Capture] { Read(Capture); });
}

void Uninstall(TCapture& Capture) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Later writes go to the descriptors as they were; what the pipes hold is read first.
    for (TStream& stream : Capture.Streams)
        if (stream.Original >= 0)
            dup2(stream.Original, stream.Descriptor);
    if (Capture.Reader.joinable()) {
        const std::uint64_t one = 1;
        if (write(Capture.Wake, &one, sizeof one) != sizeof one)
            std::perror("eventfd");
        Capture.Reader.join();
    }
    {
        // The reader's lines, queued, go before the rest.
        const std::lock_guard lock(Capture.Lock);
        for (TConsole* console : Capture.Consoles)
            console->Flush();
    }
    for (TStream& stream : Capture.Streams) {
        if (stream.Pipe >= 0) {
            // A child process may still hold the writing end: read only what is there.
            fcntl(stream.Pipe, F_SETFL, O_NONBLOCK);
            while (Drain(Capture, stream)) {
            }
            ShowLines(Capture, stream, true);
            close(stream.Pipe);
        }
        if (stream.Original >= 0)
            close(stream.Original);
        stream.Pipe = stream.Original = -1;
        stream.Partial.clear();
    }
    if (Capture.Wake >= 0)
        close(Capture.Wake);
    Capture.Wake = -1;
}

} // namespace

void StreamCapture::Start(TConsole& Console) {
    TCapture& capture = Capture();
    if (capture.Consoles.empty()) {
        try {
            Install(capture);
        } catch (...) {
            Uninstall(capture);
            throw;
        }
    }
    const std::lock_guard lock(capture.Lock);
    capture.Consoles.push_back(&Console);
}

void StreamCapture::Stop(TConsole& Console) {
    TCapture& capture = Capture();
    if (capture.Consoles.size() == 1 && capture.Consoles.front() == &Console)
        // The last one: it gets the lines still in the pipes.
        Uninstall(capture);
    const std::lock_guard lock(capture.Lock);
    std::erase(capture.Consoles, &Console);
}

} // namespace console
