/*
 * Both functions share one loop that offers the unwritten rest to a write call until none is left
 * or a call fails.
 */
#include "WriteAll.h"

#include "FileSizeSignal.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace vcl {

namespace {
// Put(Bytes, Done) writes from Bytes, Done bytes into Data, as write(2) does.
template <typename TPut> int WriteAllWith(std::string_view Data, TPut Put) {
    FileSizeSignalHeld held;
    for (std::size_t done = 0; done < Data.size();) {
        const ssize_t put = Put(Data.substr(done), done);
        // Interrupted before any byte was written, so the same rest is offered again.
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            // Copied before TakeRaised or the destructor of held can change errno.
            const int error = errno;
            if (error == EFBIG)
                held.TakeRaised();
            return error;
        }
        if (put == 0)
            return ENOSPC;
        // After 3 of 10 bytes, the next round offers the last 7.
        done += static_cast<std::size_t>(put);
    }
    return 0;
}
} // namespace

int WriteAll(int File, std::string_view Data) {
    return WriteAllWith(Data, [File](std::string_view Bytes, std::size_t) {
        return ::write(File, Bytes.data(), Bytes.size());
    });
}

int WriteAllAt(int File, std::string_view Data, std::uint64_t At) {
    return WriteAllWith(Data, [File, At](std::string_view Bytes, std::size_t Done) {
        // pwrite doesn't move the file's own offset, so Done advances the place.
        return ::pwrite(File, Bytes.data(), Bytes.size(), static_cast<off_t>(At + Done));
    });
}

} // namespace vcl
