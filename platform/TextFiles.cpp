#include <vcl/TextFiles.h>

#include <vcl/SysUtils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace vcl {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;
// What a filler makes at a time for WriteFilled: enough that handing it between threads costs
// little beside writing it, little enough to stay in the processor's cache until written.
constexpr std::size_t FillChunkSize = 1024 * 1024;
// What classic runtimes report for a file that is not open.
constexpr int FileNotOpen = 103;
constexpr char EndOfFileMark = 26;
constexpr off_t EndOfFileWindow = 128;
// The links the kernel follows for one name before it gives up with ELOOP.
constexpr int MaxLinksFollowed = 40;

struct ErrorKind {
    int Code;
    const char* Message;
};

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

[[noreturn]] void RaiseInOutError(int ErrorCode) {
    auto kind = std::find_if(std::begin(ErrorKinds), std::end(ErrorKinds),
                             [ErrorCode](const ErrorKind& K) { return K.Code == ErrorCode; });
    if (kind != std::end(ErrorKinds))
        throw EInOutError(ErrorCode, kind->Message);
    throw EInOutError(ErrorCode, "I/O error " + std::to_string(ErrorCode));
}

// Writes all of Data; returns 0 or the errno value of the failure. A write that makes no
// progress means the device takes no more.
int WriteAll(int Handle, std::string_view Data) {
    while (!Data.empty()) {
        ssize_t written = ::write(Handle, Data.data(), Data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        Data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Copies all of From's bytes to the start of To; returns 0 or the errno value of the failure.
int CopyBytes(int From, int To) {
    const auto chunk = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(From, chunk.get(), BufferSize, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(To, chunk.get() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            if (put == 0)
                return ENOSPC;
            done += put;
        }
        at += got;
    }
}

// The folder part of Name, up to and with its last slash; empty for a name without one.
std::string FolderOf(const std::string& Name) {
    std::size_t slash = Name.rfind('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

// Follows the symbolic links that Name is, as opening it would, a relative target taken
// against the folder of the link that holds it. Leaves Name naming the file at the end of the
// chain and Info its status; returns false when that file does not exist.
bool FollowLinks(std::string& Name, struct stat& Info) {
    for (int followed = 0;; ++followed) {
        if (::lstat(Name.c_str(), &Info) != 0) {
            if (errno == ENOENT)
                return false;
            RaiseInOutError(errno);
        }
        if (!S_ISLNK(Info.st_mode))
            return true;
        if (followed == MaxLinksFollowed)
            RaiseInOutError(ELOOP);
        char target[PATH_MAX];
        ssize_t length = ::readlink(Name.c_str(), target, sizeof target);
        if (length < 0)
            RaiseInOutError(errno);
        if (length == sizeof target)
            RaiseInOutError(ENAMETOOLONG);
        std::string_view targetName(target, static_cast<std::size_t>(length));
        Name = targetName.starts_with('/') ? std::string(targetName)
                                           : FolderOf(Name) + std::string(targetName);
    }
}

// The folder for temporary files, with a slash at its end.
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) + "/" : std::string("/tmp/");
}

// Creates a file of a short name of its own in Folder (which ends with a slash or is empty),
// open for reading and writing; leaves its name in Name. Returns the handle or -1 and errno.
int CreateTemporary(const std::string& Folder, std::string& Name) {
    // Short: the name beside it may already be the longest one the folder takes.
    Name = Folder + ".~XXXXXX";
    return ::mkostemp(Name.data(), O_CLOEXEC);
}

// Gives the file To every extended attribute, access lists among them, of the file From;
// false when one of them cannot be read or given.
bool CopyExtendedAttributes(const std::string& From, int To) {
    ssize_t size = ::listxattr(From.c_str(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(From.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = ::getxattr(From.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<std::size_t>(length));
        const ssize_t got = ::getxattr(From.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(To, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

// Whether the file Made, just created, can take the place of the file Old, whose status is
// OldInfo, with all that Old has: its links, owner, group, mode and extended attributes. Made
// is given the mode and the attributes on the way.
bool TakesOverAll(int Made, const std::string& Old, const struct stat& OldInfo) {
    struct stat made;
    return OldInfo.st_nlink == 1 && ::fstat(Made, &made) == 0 && made.st_uid == OldInfo.st_uid &&
           made.st_gid == OldInfo.st_gid && ::fchmod(Made, OldInfo.st_mode & 07777) == 0 &&
           CopyExtendedAttributes(Old, Made);
}

// The file mode creation mask, read without setting it: while it is set to read it, a file
// that another thread creates would get the wrong mode.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Without /proc there is no other way.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// What Name is, links followed; nothing when it names nothing or cannot be a name.
std::optional<mode_t> TypeOf(const std::string& Name) {
    struct stat info;
    if (Name.find('\0') != std::string::npos || ::stat(Name.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

} // namespace

TextFile::TextFile(TextFile&& Other) noexcept
    : FName(std::exchange(Other.FName, {}))
    , FHandle(std::exchange(Other.FHandle, -1))
    , FBuffer(std::move(Other.FBuffer))
    , FBuffered(std::exchange(Other.FBuffered, 0))
    , FExpectedSize(std::exchange(Other.FExpectedSize, -1))
    , FAppendedFrom(std::exchange(Other.FAppendedFrom, -1))
    , FCutDue(std::exchange(Other.FCutDue, -1))
    , FTemporaryName(std::exchange(Other.FTemporaryName, {}))
    , FReplacedName(std::exchange(Other.FReplacedName, {}))
    , FAsideHandle(std::exchange(Other.FAsideHandle, -1))
    , FAsideName(std::exchange(Other.FAsideName, {})) {}

TextFile& TextFile::operator=(TextFile&& Other) noexcept {
    if (this != &Other) {
        Release();
        FName = std::exchange(Other.FName, {});
        FHandle = std::exchange(Other.FHandle, -1);
        FBuffer = std::move(Other.FBuffer);
        FBuffered = std::exchange(Other.FBuffered, 0);
        FExpectedSize = std::exchange(Other.FExpectedSize, -1);
        FAppendedFrom = std::exchange(Other.FAppendedFrom, -1);
        FCutDue = std::exchange(Other.FCutDue, -1);
        FTemporaryName = std::exchange(Other.FTemporaryName, {});
        FReplacedName = std::exchange(Other.FReplacedName, {});
        FAsideHandle = std::exchange(Other.FAsideHandle, -1);
        FAsideName = std::exchange(Other.FAsideName, {});
    }
    return *this;
}

TextFile::~TextFile() {
    Release();
}

void TextFile::Open(int Flags) {
    if (FHandle >= 0)
        CloseFile(*this);
    if (FName.empty() || FName.find('\0') != std::string::npos)
        RaiseInOutError(EINVAL);
    int handle = ::open(FName.c_str(), Flags | O_CLOEXEC, 0666);
    if (handle < 0)
        RaiseInOutError(errno);
    FHandle = handle;
}

// Cuts off what a failed Append left of its lines when cutting them at the failure failed.
void TextFile::CutLinesLeftPartial() {
    if (FCutDue < 0)
        return;
    struct stat info;
    if (::fstat(FHandle, &info) != 0)
        Fail(errno);
    if (info.st_size > FCutDue && ::ftruncate(FHandle, FCutDue) != 0)
        Fail(errno);
    FCutDue = -1;
    FExpectedSize = -1;
}

// Cuts a run of end-of-file marks that ends the file, within its last EndOfFileWindow bytes.
// A journal is opened for every line, so the usual case takes one read: the file is expected
// to be as this TextFile left it, and reading one byte past its expected end confirms that
// its size is unchanged while fetching the tail. Otherwise the end is looked up first.
void TextFile::CutEndOfFilePadding() {
    char tail[EndOfFileWindow + 1];
    off_t tailStart = std::max<off_t>(0, FExpectedSize - EndOfFileWindow);
    ssize_t tailSize = -1;
    if (FExpectedSize >= 0)
        tailSize = ::pread(FHandle, tail, std::size(tail), tailStart);
    if (FExpectedSize < 0 || tailSize != FExpectedSize - tailStart) {
        off_t size = ::lseek(FHandle, 0, SEEK_END);
        if (size < 0 && errno == ESPIPE) {
            FExpectedSize = -1; // a pipe or terminal has no end to look at
            return;
        }
        if (size < 0)
            Fail(errno);
        tailStart = std::max<off_t>(0, size - EndOfFileWindow);
        tailSize = size == 0 ? 0 : ::pread(FHandle, tail, EndOfFileWindow, tailStart);
        if (tailSize < 0)
            Fail(errno);
    }
    ssize_t kept = tailSize;
    while (kept > 0 && tail[kept - 1] == EndOfFileMark)
        --kept;
    FExpectedSize = tailStart + kept;
    if (kept < tailSize && ::ftruncate(FHandle, FExpectedSize) != 0)
        Fail(errno);
}

void TextFile::OpenInPlace(const std::string& Name) {
    int handle = ::open(Name.c_str(), O_RDWR | O_CLOEXEC);
    // A file that may be written but not read cannot be copied aside.
    if (handle < 0 && errno == EACCES)
        return Rewrite(*this);
    if (handle < 0)
        RaiseInOutError(errno);
    FHandle = handle;
    FReplacedName = Name;
    FExpectedSize = -1;
    std::string aside;
    int asideHandle = CreateTemporary(FolderOf(Name), aside);
    if (asideHandle < 0 && (errno == EACCES || errno == EPERM))
        asideHandle = CreateTemporary(TemporaryFolder(), aside);
    if (asideHandle < 0)
        Fail(errno);
    if (int error = CopyBytes(FHandle, asideHandle)) {
        ::close(asideHandle);
        ::unlink(aside.c_str());
        Fail(error);
    }
    FAsideHandle = asideHandle;
    FAsideName = aside;
    if (::ftruncate(FHandle, 0) != 0)
        Fail(errno);
}

void TextFile::Put(std::string_view Bytes) {
    if (Bytes.size() > BufferSize - FBuffered) {
        Flush();
        if (Bytes.size() >= BufferSize) {
            if (int error = WriteAll(FHandle, Bytes))
                Fail(error);
            if (FExpectedSize >= 0)
                FExpectedSize += static_cast<off_t>(Bytes.size());
            return;
        }
    }
    if (!FBuffer)
        FBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    if (!Bytes.empty())
        std::memcpy(FBuffer.get() + FBuffered, Bytes.data(), Bytes.size());
    FBuffered += Bytes.size();
}

void TextFile::Flush() {
    if (int error = WriteAll(FHandle, {FBuffer.get(), FBuffered}))
        Fail(error);
    if (FExpectedSize >= 0)
        FExpectedSize += static_cast<off_t>(FBuffered);
    FBuffered = 0;
}

void TextFile::Fail(int ErrorCode) {
    Release();
    RaiseInOutError(ErrorCode);
}

void TextFile::CutBackAppended() noexcept {
    if (FAppendedFrom < 0)
        return;
    // A failed close has let go of the handle already.
    const int cut = FHandle >= 0 ? ::ftruncate(FHandle, FAppendedFrom)
                                 : ::truncate(FName.c_str(), FAppendedFrom);
    if (cut != 0)
        FCutDue = FAppendedFrom;
    FAppendedFrom = -1;
}

void TextFile::PutBackOldBytes() noexcept {
    if (FAsideHandle < 0)
        return;
    const int handle = FHandle >= 0 ? FHandle : ::open(FReplacedName.c_str(), O_WRONLY | O_CLOEXEC);
    bool putBack =
        handle >= 0 && ::ftruncate(handle, 0) == 0 && CopyBytes(FAsideHandle, handle) == 0;
    if (handle >= 0 && handle != FHandle && ::close(handle) != 0)
        putBack = false;
    ::close(std::exchange(FAsideHandle, -1));
    // A copy whose bytes could not be put back is all that is left of them.
    if (putBack)
        ::unlink(FAsideName.c_str());
    FAsideName.clear();
}

void TextFile::Release() noexcept {
    CutBackAppended();
    PutBackOldBytes();
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FBuffered = 0;
    FExpectedSize = -1;
    if (!FTemporaryName.empty())
        ::unlink(FTemporaryName.c_str());
    FTemporaryName.clear();
    FReplacedName.clear();
}

void AssignFile(TextFile& F, const std::string& Name) {
    if (F.FHandle >= 0)
        CloseFile(F);
    F.FName = Name;
    F.FExpectedSize = -1;
    F.FCutDue = -1;
}

void Rewrite(TextFile& F) {
    F.Open(O_WRONLY | O_CREAT | O_TRUNC);
}

void RewriteReplacing(TextFile& F) {
    if (F.FHandle >= 0)
        CloseFile(F);
    if (F.FName.empty() || F.FName.find('\0') != std::string::npos)
        RaiseInOutError(EINVAL);
    // Replacing a link would cut it off from its file: the file it names is written instead.
    std::string replaced = F.FName;
    struct stat target;
    const bool exists = FollowLinks(replaced, target);
    if (exists && !S_ISREG(target.st_mode))
        return Rewrite(F);
    // A file that may not be written is not replaced either.
    if (exists && ::faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseInOutError(errno);
    std::string temporary;
    const int handle = CreateTemporary(FolderOf(replaced), temporary);
    // A folder that takes no new file may still let the file itself be written.
    if (handle < 0 && errno != EACCES && errno != EPERM)
        RaiseInOutError(errno);
    if (handle >= 0 && (exists ? TakesOverAll(handle, replaced, target)
                               : ::fchmod(handle, 0666 & ~CurrentUmask()) == 0)) {
        F.FHandle = handle;
        F.FTemporaryName = temporary;
        F.FReplacedName = replaced;
        F.FExpectedSize = -1;
        return;
    }
    if (handle >= 0) {
        ::close(handle);
        ::unlink(temporary.c_str());
    }
    if (!exists)
        return Rewrite(F);
    F.OpenInPlace(replaced);
}

void Append(TextFile& F) {
    F.Open(O_RDWR | O_APPEND);
    F.CutLinesLeftPartial();
    F.CutEndOfFilePadding();
    F.FAppendedFrom = F.FExpectedSize;
}

void WriteLn(TextFile& F, std::string_view S) {
    if (F.FHandle < 0)
        RaiseInOutError(FileNotOpen);
    // Most lines fit into what is left of the buffer.
    if (F.FBuffer && S.size() + 2 <= BufferSize - F.FBuffered) {
        char* at = F.FBuffer.get() + F.FBuffered;
        if (!S.empty())
            std::memcpy(at, S.data(), S.size());
        at[S.size()] = '\r';
        at[S.size() + 1] = '\n';
        F.FBuffered += S.size() + 2;
        return;
    }
    F.Put(S);
    F.Put("\r\n");
}

void WriteLines(TextFile& F, std::string_view Lines) {
    if (F.FHandle < 0)
        RaiseInOutError(FileNotOpen);
    F.Put(Lines);
}

void WriteFilled(TextFile& F, const TFill& Fill) {
    if (F.FHandle < 0)
        RaiseInOutError(FileNotOpen);
    FillAhead chunks(Fill, FillChunkSize);
    for (std::string_view chunk = chunks.Next(); !chunk.empty(); chunk = chunks.Next())
        F.Put(chunk);
}

void CloseFile(TextFile& F) {
    if (F.FHandle < 0)
        RaiseInOutError(FileNotOpen);
    F.Flush();
    if (::close(std::exchange(F.FHandle, -1)) != 0)
        F.Fail(errno);
    F.FAppendedFrom = -1;
    if (F.FAsideHandle >= 0) {
        ::close(std::exchange(F.FAsideHandle, -1));
        ::unlink(F.FAsideName.c_str());
        F.FAsideName.clear();
        F.FReplacedName.clear();
    }
    if (!F.FTemporaryName.empty()) {
        if (::rename(F.FTemporaryName.c_str(), F.FReplacedName.c_str()) != 0)
            F.Fail(errno);
        F.FTemporaryName.clear();
        F.FReplacedName.clear();
    }
}

bool FileExists(const std::string& Name) {
    return TypeOf(Name) == S_IFREG;
}

bool DirectoryExists(const std::string& Name) {
    return TypeOf(Name) == S_IFDIR;
}

bool NameExists(const std::string& Name) {
    return TypeOf(Name).has_value();
}

void CheckNameLength(std::string_view Name, std::size_t MaxLength) {
    if (Name.size() > MaxLength)
        RaiseInOutError(ENAMETOOLONG);
}

} // namespace vcl
