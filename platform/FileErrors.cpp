/*
 * Turns errno values into EInOutError exceptions by looking them up in a fixed table. The
 * exception carries the original code whether or not a message is found.
 */
#include "FileErrors.h"

#include <vcl/SysUtils.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

namespace vcl {

namespace {

struct ErrorKind {
    int Code;
    const char* Message;
};

// Several codes share one message, but each code stands here once, so the order of the rows does
// not matter.
constexpr ErrorKind ErrorKinds[] = {
    {ENOENT, "File not found"},
    {ENOTDIR, "File not found"},
    {ENAMETOOLONG, "Invalid filename"},
    {EINVAL, "Invalid filename"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"},
    {EACCES, "File access denied"},
    {EPERM, "File access denied"},
    {EROFS, "File access denied"},
    {EISDIR, "File access denied"},
    {ETXTBSY, "File access denied"},
    {ENXIO, "Invalid drive"},
    {ENODEV, "Invalid drive"},
    {ENOSPC, "Disk full"},
    {EDQUOT, "Disk full"},
    {EFBIG, "Disk full"},
};

} // namespace

void RaiseInOutError(int ErrorCode) {
    auto kind = std::find_if(std::begin(ErrorKinds), std::end(ErrorKinds),
                             [ErrorCode](const ErrorKind& K) { return K.Code == ErrorCode; });
    if (kind != std::end(ErrorKinds))
        throw EInOutError(ErrorCode, kind->Message);
    // A code without a row keeps its number in the text: 5 (EIO on Linux) gives "I/O error 5".
    throw EInOutError(ErrorCode, "I/O error " + std::to_string(ErrorCode));
}

} // namespace vcl
