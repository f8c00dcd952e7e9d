#include <vcl/TextFiles.h>

#include "FileErrors.h"
#include "FileHandle.h"
#include "FileSizeSignal.h"
#include "LineEnd.h"
#include "NameResolution.h"
#include "TemporaryFiles.h"
#include "WriteAll.h"

#include <vcl/SysUtils.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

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

// Copies all of From's bytes to the start of To; returns 0 or the errno value of the failure.
int CopyBytes(int From, int To) {
    FileSizeSignalHeld held;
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
            if (put < 0) {
                const int error = errno;
                if (error == EFBIG)
                    held.TakeRaised();
                return error;
            }
            if (put == 0)
                return ENOSPC;
            done += put;
        }
        at += got;
    }
}

// The name under which the path calls (those of extended attributes) reach File of the open
// Folder without following a link.
std::string PathThrough(int Folder, const std::string& File) {
    return "/proc/self/fd/" + std::to_string(Folder) + "/" + File;
}

// The names of the extended attributes that Name has, or of the file Handle when Name is empty;
// nothing when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(const std::string& Name, int Handle) {
    const auto list = [&](char* Out, std::size_t Size) {
        return Name.empty() ? ::flistxattr(Handle, Out, Size)
                            : ::llistxattr(Name.c_str(), Out, Size);
    };
    ssize_t size = list(nullptr, 0);
    if (size < 0 && errno == ENOTSUP)
        return std::vector<std::string>();
    if (size < 0)
        return std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = size == 0 ? 0 : list(names.data(), names.size());
    if (size < 0)
        return std::nullopt;
    names.resize(static_cast<std::size_t>(size));
    std::vector<std::string> found;
    for (std::size_t at = 0; at < names.size(); at += found.back().size() + 1)
        found.emplace_back(names.c_str() + at);
    return found;
}

// Gives the file To exactly the extended attributes, access lists among them, of the file From:
// it gets each of From's and loses those From lacks, such as an access list the folder gave
// it. False when one of them cannot be read, given or taken off.
bool CopyExtendedAttributes(const std::string& From, int To) {
    const auto wanted = AttributeNames(From, -1);
    const auto had = AttributeNames({}, To);
    if (!wanted || !had)
        return false;
    for (const std::string& name : *had)
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            ::fremovexattr(To, name.c_str()) != 0)
            return false;
    std::string value;
    for (const std::string& name : *wanted) {
        const ssize_t length = ::lgetxattr(From.c_str(), name.c_str(), nullptr, 0);
        if (length < 0)
            return false;
        value.resize(static_cast<std::size_t>(length));
        const ssize_t got = ::lgetxattr(From.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 ||
            ::fsetxattr(To, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

// Whether the file Made, just created, can take the place of the file Old, whose status is
// OldInfo, with all that Old has and nothing more: its links, owner, group, mode and extended
// attributes. Made is given the attributes and the mode on the way; the mode last, since
// an access list sets the group's bits.
bool TakesOverAll(int Made, const std::string& Old, const struct stat& OldInfo) {
    struct stat made;
    return OldInfo.st_nlink == 1 && ::fstat(Made, &made) == 0 && made.st_uid == OldInfo.st_uid &&
           made.st_gid == OldInfo.st_gid && CopyExtendedAttributes(Old, Made) &&
           ::fchmod(Made, OldInfo.st_mode & 07777) == 0 && ::fstat(Made, &made) == 0 &&
           made.st_mode == OldInfo.st_mode;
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

// Puts the file Temporary of Folder in the place of Name, in one step that cannot take the
// place of anything but a regular file: the two are swapped, and what came out is checked,
// then removed or, when no regular file, swapped back. Returns 0 or the errno value.
int PutInPlace(int Folder, const std::string& Temporary, const std::string& Name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::renameat2(Folder, Temporary.c_str(), Folder, Name.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat was;
            if (::fstatat(Folder, Temporary.c_str(), &was, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(was.st_mode))
                return ::unlinkat(Folder, Temporary.c_str(), 0) == 0 ? 0 : errno;
            ::renameat2(Folder, Temporary.c_str(), Folder, Name.c_str(), RENAME_EXCHANGE);
            return EACCES;
        }
        if (errno == EINVAL)
            break; // a file system that cannot swap
        if (errno != ENOENT)
            return errno;
        // Nothing holds the name: it is taken unless something came meanwhile.
        if (::renameat2(Folder, Temporary.c_str(), Folder, Name.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    struct stat was;
    if (::fstatat(Folder, Name.c_str(), &was, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(was.st_mode))
        return EACCES;
    return ::renameat(Folder, Temporary.c_str(), Folder, Name.c_str()) == 0 ? 0 : errno;
}

// What Name is, links followed; nothing when it names nothing or cannot be a name.
std::optional<mode_t> TypeOf(const std::string& Name) {
    struct stat info;
    if (Name.find('\0') != std::string::npos || ::stat(Name.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

} // namespace

// How the open file is written: each mode with what CloseFile commits once the file is closed
// (0, or the errno value of a failure), and what a failure rolls back from the open until then.
struct TextFile::WriteMode {
    // Rewrite's, and RewriteReplacing's where it writes as Rewrite does: nothing to commit or
    // undo.
    struct Plain {
        int Commit() { return 0; }
        void RollBack(TextFile&) noexcept {}
    };
    // Append's: the file's size at Append, which a failure cuts it back to.
    struct Appending {
        off_t From;
        int Commit() { return 0; }
        void RollBack(TextFile& F) noexcept;
    };
    // RewriteReplacing's through New, a new file in Target's folder that takes the file's place
    // once all of it is written and closed. New's handle is a second descriptor of the file
    // written, which keeps it, and its lock, until then.
    struct Replacing {
        ResolvedName Target;
        TemporaryFile New;
        int Commit();
        void RollBack(TextFile&) noexcept { RemoveTemporary(New, Target.Folder.Get()); }
    };
    // RewriteReplacing's in place: the old bytes copied aside, put back on failure.
    struct InPlace {
        explicit InPlace(ResolvedName Of)
            : Target(std::move(Of))
            , FileMode(Target.Info->st_mode) {}

        ResolvedName Target;
        // The copy, and the folder it is in when that is not Target's.
        TemporaryFile Aside;
        FileHandle AsideFolder;
        // The mode to give the file back, which writing to it may have changed.
        mode_t FileMode;

        int FolderOfAside() const {
            return AsideFolder.Valid() ? AsideFolder.Get() : Target.Folder.Get();
        }
        // Writing may have taken set-user-ID and set-group-ID bits off the file.
        void GiveModeBack(int Handle) const {
            struct stat now;
            if (::fstat(Handle, &now) == 0 && now.st_mode != FileMode)
                ::fchmod(Handle, FileMode & 07777);
        }
        int Commit() {
            RemoveTemporary(Aside, FolderOfAside());
            return 0;
        }
        void RollBack(TextFile& F) noexcept;
    };

    template <class M>
    WriteMode(M Chosen)
        : Current(std::move(Chosen)) {}

    std::variant<Plain, Appending, Replacing, InPlace> Current;
};

int TextFile::WriteMode::Replacing::Commit() {
    const int folder = Target.Folder.Get();
    // Where no file was, the new one takes the name in one step.
    if (New.Name.empty() && !Target.Info) {
        const int error = LinkUnnamed(New.Handle.Get(), folder, Target.Leaf);
        if (error != EEXIST)
            return error;
    }
    if (int error = NameTemporary(New, folder))
        return error;
    return PutInPlace(folder, New.Name, Target.Leaf);
}

void TextFile::WriteMode::Appending::RollBack(TextFile& F) noexcept {
    int cut = -1;
    if (F.FHandle >= 0) {
        cut = ::ftruncate(F.FHandle, From);
    } else {
        // A failed close has let go of the handle already.
        try {
            cut = ::ftruncate(OpenForWriting(F.FName, O_WRONLY).Get(), From);
        } catch (...) {
        }
    }
    if (cut != 0)
        F.FCutDue = From;
}

void TextFile::WriteMode::InPlace::RollBack(TextFile& F) noexcept {
    FileHandle reopened;
    if (F.FHandle < 0) {
        try {
            reopened = OpenForWriting(Target, O_WRONLY);
        } catch (...) {
        }
    }
    const int handle = F.FHandle >= 0 ? F.FHandle : reopened.Get();
    bool putBack =
        handle >= 0 && ::ftruncate(handle, 0) == 0 && CopyBytes(Aside.Handle.Get(), handle) == 0;
    if (reopened.Valid() && ::close(reopened.Release()) != 0)
        putBack = false;
    // A copy whose bytes could not be put back is all that is left of them: it keeps a name.
    if (putBack)
        RemoveTemporary(Aside, FolderOfAside());
    else
        NameTemporary(Aside, FolderOfAside());
}

TextFile::TextFile() = default;

TextFile::TextFile(TextFile&& Other) noexcept
    : FName(std::exchange(Other.FName, {}))
    , FHandle(std::exchange(Other.FHandle, -1))
    , FBuffer(std::move(Other.FBuffer))
    , FBuffered(std::exchange(Other.FBuffered, 0))
    , FExpectedSize(std::exchange(Other.FExpectedSize, std::nullopt))
    , FCutDue(std::exchange(Other.FCutDue, std::nullopt))
    , FMode(std::move(Other.FMode)) {}

TextFile& TextFile::operator=(TextFile&& Other) noexcept {
    if (this != &Other) {
        Release();
        FName = std::exchange(Other.FName, {});
        FHandle = std::exchange(Other.FHandle, -1);
        FBuffer = std::move(Other.FBuffer);
        FBuffered = std::exchange(Other.FBuffered, 0);
        FExpectedSize = std::exchange(Other.FExpectedSize, std::nullopt);
        FCutDue = std::exchange(Other.FCutDue, std::nullopt);
        FMode = std::move(Other.FMode);
    }
    return *this;
}

TextFile::~TextFile() {
    Release();
}

void TextFile::Open(int Flags) {
    if (FHandle >= 0)
        CloseFile(*this);
    Opened(OpenForWriting(FName, Flags).Release(), WriteMode::Plain{});
}

void TextFile::Opened(int Handle, WriteMode Mode) {
    // The descriptor becomes the file's once nothing can fail any more; until then it is closed
    // on failure.
    FileHandle handle(Handle);
    FMode = std::make_unique<WriteMode>(std::move(Mode));
    FHandle = handle.Release();
}

// Cuts off what a failed Append left of its lines when cutting them at the failure failed.
void TextFile::CutLinesLeftPartial() {
    if (!FCutDue)
        return;
    struct stat info;
    if (::fstat(FHandle, &info) != 0)
        Fail(errno);
    if (info.st_size > *FCutDue && ::ftruncate(FHandle, *FCutDue) != 0)
        Fail(errno);
    FCutDue.reset();
    FExpectedSize.reset();
}

// Cuts a run of end-of-file marks that ends the file, within its last EndOfFileWindow bytes.
// A journal is opened for every line, so the usual case takes one read: the file is expected
// to be as this TextFile left it, and reading one byte past its expected end confirms that
// its size is unchanged while fetching the tail. Otherwise the end is looked up first.
void TextFile::CutEndOfFilePadding() {
    char tail[EndOfFileWindow + 1];
    off_t tailStart = std::max<off_t>(0, FExpectedSize.value_or(0) - EndOfFileWindow);
    ssize_t tailSize = -1;
    if (FExpectedSize)
        tailSize = ::pread(FHandle, tail, std::size(tail), tailStart);
    if (!FExpectedSize || tailSize != *FExpectedSize - tailStart) {
        off_t size = ::lseek(FHandle, 0, SEEK_END);
        if (size < 0 && errno == ESPIPE) {
            FExpectedSize.reset(); // a terminal has no end to look at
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
    if (kept < tailSize && ::ftruncate(FHandle, *FExpectedSize) != 0)
        Fail(errno);
}

void TextFile::OpenInPlace(ResolvedName Target) {
    FileHandle handle;
    try {
        handle = OpenForWriting(Target, O_RDWR);
    } catch (const EInOutError& E) {
        // A file that may be written but not read cannot be copied aside.
        if (E.ErrorCode() != EACCES)
            throw;
        Opened(OpenForWriting(Target, O_WRONLY | O_TRUNC).Release(), WriteMode::Plain{});
        return;
    }
    FExpectedSize.reset();
    WriteMode::InPlace inPlace(std::move(Target));
    // Beside the file, unless the kernel alone knows where it is; else where temporary files
    // go, and the usual place for them when TMPDIR names none that works.
    std::vector<std::string> folders;
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder)
        folders.emplace_back(folder);
    folders.emplace_back("/tmp");
    int firstError = 0;
    if (!inPlace.Target.ThroughProcess) {
        inPlace.Aside = CreateTemporary(inPlace.Target.Folder.Get());
        firstError = inPlace.Aside.Handle.Valid() ? 0 : errno;
    }
    for (const std::string& folder : folders) {
        if (inPlace.Aside.Handle.Valid())
            break;
        inPlace.AsideFolder = FileHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (inPlace.AsideFolder.Valid())
            inPlace.Aside = CreateTemporary(inPlace.AsideFolder.Get());
        if (!inPlace.Aside.Handle.Valid() && firstError == 0)
            firstError = errno;
    }
    if (!inPlace.Aside.Handle.Valid())
        RaiseInOutError(firstError);
    if (int error = CopyBytes(handle.Get(), inPlace.Aside.Handle.Get())) {
        RemoveTemporary(inPlace.Aside, inPlace.FolderOfAside());
        RaiseInOutError(error);
    }
    // From here on a failure puts the old bytes back.
    Opened(handle.Release(), std::move(inPlace));
    if (::ftruncate(FHandle, 0) != 0)
        Fail(errno);
}

void TextFile::Put(std::string_view Bytes) {
    if (Bytes.size() > BufferSize - FBuffered) {
        Flush();
        if (Bytes.size() >= BufferSize) {
            if (int error = WriteAll(FHandle, Bytes))
                Fail(error);
            if (FExpectedSize)
                *FExpectedSize += static_cast<off_t>(Bytes.size());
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
    if (FExpectedSize)
        *FExpectedSize += static_cast<off_t>(FBuffered);
    FBuffered = 0;
}

void TextFile::Fail(int ErrorCode) {
    Release();
    RaiseInOutError(ErrorCode);
}

void TextFile::Release() noexcept {
    if (FMode)
        std::visit([this](auto& Mode) { Mode.RollBack(*this); }, FMode->Current);
    FMode.reset();
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FBuffered = 0;
    FExpectedSize.reset();
}

void AssignFile(TextFile& F, const std::string& Name) {
    if (F.FHandle >= 0)
        CloseFile(F);
    F.FName = Name;
    F.FExpectedSize.reset();
    F.FCutDue.reset();
}

void Rewrite(TextFile& F) {
    F.Open(O_WRONLY | O_CREAT | O_TRUNC);
}

void RewriteReplacing(TextFile& F) {
    using Mode = TextFile::WriteMode;
    if (F.FHandle >= 0)
        CloseFile(F);
    // Replacing a link would cut it off from its file: the file it names is written instead.
    ResolvedName target = ResolveName(F.FName);
    const bool exists = target.Info.has_value();
    // Replacing a file the rule refuses would hand our text to its owner all the same.
    if (exists)
        CheckOwner(*target.Info, target.Folder.Get());
    if (exists && (target.ThroughProcess || !S_ISREG(target.Info->st_mode))) {
        // Only a regular file is ever copied aside or replaced; the rest is refused or written
        // as it is.
        if (S_ISREG(target.Info->st_mode))
            return F.OpenInPlace(std::move(target));
        F.Opened(OpenForWriting(target, O_WRONLY | O_TRUNC).Release(), Mode::Plain{});
        return;
    }
    const int folder = target.Folder.Get();
    // A file that may not be written is not replaced either.
    if (exists && ::faccessat(folder, target.Leaf.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseInOutError(errno);
    TemporaryFile made = CreateTemporary(folder);
    // A folder that takes no new file may still let the file itself be written.
    if (!made.Handle.Valid() && errno != EACCES && errno != EPERM)
        RaiseInOutError(errno);
    if (made.Handle.Valid() &&
        (exists ? TakesOverAll(made.Handle.Get(), PathThrough(folder, target.Leaf), *target.Info)
                : ::fchmod(made.Handle.Get(), 0666 & ~CurrentUmask()) == 0)) {
        FileHandle written(::fcntl(made.Handle.Get(), F_DUPFD_CLOEXEC, 0));
        if (!written.Valid()) {
            const int error = errno;
            RemoveTemporary(made, folder);
            RaiseInOutError(error);
        }
        F.FExpectedSize.reset();
        F.Opened(written.Release(), Mode::Replacing{std::move(target), std::move(made)});
        return;
    }
    RemoveTemporary(made, folder);
    if (!exists) {
        F.Opened(OpenForWriting(target, O_WRONLY | O_CREAT | O_TRUNC).Release(), Mode::Plain{});
        return;
    }
    F.OpenInPlace(std::move(target));
}

void Append(TextFile& F) {
    F.Open(O_RDWR | O_APPEND);
    F.CutLinesLeftPartial();
    F.CutEndOfFilePadding();
    // A terminal has no size to cut back to.
    if (F.FExpectedSize)
        F.FMode->Current = TextFile::WriteMode::Appending{*F.FExpectedSize};
}

void WriteLn(TextFile& F, std::string_view S) {
    if (F.FHandle < 0)
        RaiseInOutError(FileNotOpen);
    // Most lines fit into what is left of the buffer.
    if (F.FBuffer && S.size() + LineEndSize <= BufferSize - F.FBuffered) {
        PutLine(F.FBuffer.get() + F.FBuffered, S);
        F.FBuffered += S.size() + LineEndSize;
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
    if (const auto* inPlace = std::get_if<TextFile::WriteMode::InPlace>(&F.FMode->Current))
        inPlace->GiveModeBack(F.FHandle);
    if (::close(std::exchange(F.FHandle, -1)) != 0)
        F.Fail(errno);
    if (int error = std::visit([](auto& Mode) { return Mode.Commit(); }, F.FMode->Current))
        F.Fail(error);
    F.FMode.reset();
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
