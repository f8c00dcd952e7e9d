#include <vcl/TextFiles.h>

#include <vcl/SysUtils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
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

} // namespace

TextFile::TextFile(TextFile&& Other) noexcept
    : FName(std::exchange(Other.FName, {}))
    , FHandle(std::exchange(Other.FHandle, -1))
    , FBuffer(std::move(Other.FBuffer))
    , FBuffered(std::exchange(Other.FBuffered, 0))
    , FExpectedSize(std::exchange(Other.FExpectedSize, -1))
    , FTemporaryName(std::exchange(Other.FTemporaryName, {}))
    , FReplacedName(std::exchange(Other.FReplacedName, {})) {}

TextFile& TextFile::operator=(TextFile&& Other) noexcept {
    if (this != &Other) {
        Release();
        FName = std::exchange(Other.FName, {});
        FHandle = std::exchange(Other.FHandle, -1);
        FBuffer = std::move(Other.FBuffer);
        FBuffered = std::exchange(Other.FBuffered, 0);
        FExpectedSize = std::exchange(Other.FExpectedSize, -1);
        FTemporaryName = std::exchange(Other.FTemporaryName, {});
        FReplacedName = std::exchange(Other.FReplacedName, {});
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

void TextFile::Release() noexcept {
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
}

void Rewrite(TextFile& F) {
    F.Open(O_WRONLY | O_CREAT | O_TRUNC);
}

void RewriteReplacing(TextFile& F) {
    if (F.FHandle >= 0)
        CloseFile(F);
    if (F.FName.empty() || F.FName.find('\0') != std::string::npos)
        RaiseInOutError(EINVAL);
    // Replacing a link would cut it off from its file: the file it names is replaced instead.
    std::string replaced = F.FName;
    struct stat target;
    bool exists = FollowLinks(replaced, target);
    if (exists && !S_ISREG(target.st_mode))
        return Rewrite(F);
    // A file that may not be written is not replaced either.
    if (exists && ::faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseInOutError(errno);
    // A short name of its own in the same folder: the file's name may already be the longest
    // one the folder takes.
    std::string temporary = FolderOf(replaced) + ".~XXXXXX";
    int handle = ::mkostemp(temporary.data(), O_CLOEXEC);
    // A folder that takes no new file may still let the file itself be written.
    if (handle < 0 && (errno == EACCES || errno == EPERM))
        return Rewrite(F);
    if (handle < 0)
        RaiseInOutError(errno);
    F.FHandle = handle;
    F.FTemporaryName = temporary;
    F.FReplacedName = replaced;
    F.FExpectedSize = -1;
    if (::fchmod(handle, exists ? (target.st_mode & 07777) : (0666 & ~CurrentUmask())) != 0)
        F.Fail(errno);
}

void Append(TextFile& F) {
    F.Open(O_RDWR | O_APPEND);
    F.CutEndOfFilePadding();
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
    if (!F.FTemporaryName.empty()) {
        if (::rename(F.FTemporaryName.c_str(), F.FReplacedName.c_str()) != 0)
            F.Fail(errno);
        F.FTemporaryName.clear();
        F.FReplacedName.clear();
    }
}

bool FileExists(const std::string& Name) {
    struct stat info;
    return Name.find('\0') == std::string::npos && ::stat(Name.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

} // namespace vcl
