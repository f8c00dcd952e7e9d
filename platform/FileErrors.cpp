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

// Every errno that an open, a write, a rename or the calls around them can give for a text
// file: what is left (EIO, ENOMEM, ...) reads "I/O error N".
constexpr ErrorKind ErrorKinds[] = {
    {ENOENT, "File not found"},
    {ENOTDIR, "File not found"},
    {ESTALE, "File not found"},
    {ENAMETOOLONG, "Invalid filename"},
    {EINVAL, "Invalid filename"},
    {EILSEQ, "Invalid filename"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"},
    {EACCES, "File access denied"},
    {EPERM, "File access denied"},
    {EROFS, "File access denied"},
    {EISDIR, "File access denied"},
    {ETXTBSY, "File access denied"},
    // A refused or looping symbolic link.
    {ELOOP, "File access denied"},
    {EEXIST, "File access denied"},
    {EBUSY, "File access denied"},
    {ENOTEMPTY, "File access denied"},
    {EMLINK, "File access denied"},
    // A lease or a mandatory lock held by another process.
    {EAGAIN, "File access denied"},
    {EOVERFLOW, "File access denied"},
    {EOPNOTSUPP, "File access denied"},
    {ENXIO, "Invalid drive"},
    {ENODEV, "Invalid drive"},
    {EXDEV, "Invalid drive"},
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
