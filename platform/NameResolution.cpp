#include "NameResolution.h"

#include "FileErrors.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/fsuid.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

namespace vcl {

namespace {

// The links the kernel follows for one name before it gives up with ELOOP.
constexpr int MaxLinksFollowed = 40;

FileHandle OpenFolder(int At, const char* Name, int Follow) {
    FileHandle folder(::openat(At, Name, O_PATH | O_DIRECTORY | O_CLOEXEC | Follow));
    if (!folder.Valid())
        RaiseInOutError(errno);
    return folder;
}

// Adds the parts of Name between its slashes in front of Parts, in their order.
void PutInFront(std::deque<std::string>& Parts, std::string_view Name) {
    std::deque<std::string> parts;
    for (std::size_t at = 0; at < Name.size();) {
        const std::size_t slash = std::min(Name.find('/', at), Name.size());
        if (slash > at)
            parts.emplace_back(Name.substr(at, slash - at));
        at = slash + 1;
    }
    Parts.insert(Parts.begin(), parts.begin(), parts.end());
}

bool OnProcessFileSystem(int Folder) {
    struct statfs info;
    return ::fstatfs(Folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

struct stat StatusOf(int Handle) {
    struct stat info;
    if (::fstat(Handle, &info) != 0)
        RaiseInOutError(errno);
    return info;
}

bool MayFollow(const struct stat& Link, int Folder) {
    const struct stat folder = StatusOf(Folder);
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || Link.st_uid == FileSystemUser() || Link.st_uid == folder.st_uid;
}

// Whether the file, of status File, may be written in place without a look at its folder.
bool PlainlyOwn(const struct stat& File) {
    return !S_ISREG(File.st_mode) || (File.st_uid == FileSystemUser() && File.st_nlink == 1);
}

std::string LinkText(int Folder, const std::string& Link) {
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(Folder, Link.c_str(), text, sizeof text);
    if (length < 0)
        RaiseInOutError(errno);
    if (length == sizeof text)
        RaiseInOutError(ENAMETOOLONG);
    if (length == 0)
        RaiseInOutError(ENOENT);
    return {text, static_cast<std::size_t>(length)};
}

bool Refused(mode_t Type) {
    return S_ISFIFO(Type) || S_ISSOCK(Type) || S_ISBLK(Type);
}

// Handle, of status Info, when it is a file that may be written: a regular file, cut short when
// Flags ask for it, or a character device, then made to wait for writes as it normally would.
FileHandle Writable(FileHandle Handle, int Flags, const struct stat& Info) {
    if (!S_ISREG(Info.st_mode) && !S_ISCHR(Info.st_mode))
        RaiseInOutError(EACCES);
    if (S_ISCHR(Info.st_mode))
        ::fcntl(Handle.Get(), F_SETFL, ::fcntl(Handle.Get(), F_GETFL) & ~O_NONBLOCK);
    if (S_ISREG(Info.st_mode) && (Flags & O_TRUNC) != 0 && Info.st_size != 0 &&
        ::ftruncate(Handle.Get(), 0) != 0)
        RaiseInOutError(errno);
    return Handle;
}

// What opening for writing adds to every open: a FIFO opened this way fails at once without a
// reader rather than waiting for one, and a terminal does not become the program's own.
constexpr int NeverWaiting = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

uid_t FileSystemUser() {
    // setfsuid with an id it cannot take only tells the one in force.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

void CheckOwner(const struct stat& File, int Folder) {
    if (PlainlyOwn(File))
        return;
    const struct stat folder = StatusOf(Folder);
    const bool sticky =
        (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool own = File.st_uid == FileSystemUser();
    const bool allowed = sticky ? (own || File.st_uid == folder.st_uid) && File.st_nlink == 1
                                : own || File.st_nlink == 1;
    if (!allowed)
        RaiseInOutError(EACCES);
}

ResolvedName ResolveName(const std::string& Name) {
    if (Name.empty() || Name.find('\0') != std::string::npos)
        RaiseInOutError(EINVAL);
    ResolvedName resolved;
    resolved.Folder = OpenFolder(AT_FDCWD, Name.starts_with('/') ? "/" : ".", 0);
    std::deque<std::string> parts;
    PutInFront(parts, Name);
    if (parts.empty())
        parts.emplace_back(".");
    for (int followed = 0; !parts.empty();) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        const int folder = resolved.Folder.Get();
        struct stat info;
        if (::fstatat(folder, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !parts.empty())
                RaiseInOutError(errno);
            resolved.Leaf = std::move(part);
            return resolved;
        }
        if (S_ISLNK(info.st_mode) && OnProcessFileSystem(folder)) {
            // Its file is reached only by the kernel following it.
            if (parts.empty()) {
                if (::fstatat(folder, part.c_str(), &info, 0) != 0)
                    RaiseInOutError(errno);
                resolved.Leaf = std::move(part);
                resolved.ThroughProcess = true;
                resolved.Info = info;
                return resolved;
            }
            resolved.Folder = OpenFolder(folder, part.c_str(), 0);
        } else if (S_ISLNK(info.st_mode)) {
            if (++followed > MaxLinksFollowed)
                RaiseInOutError(ELOOP);
            if (!MayFollow(info, folder))
                RaiseInOutError(EACCES);
            const std::string text = LinkText(folder, part);
            PutInFront(parts, text);
            if (text.starts_with('/'))
                resolved.Folder = OpenFolder(AT_FDCWD, "/", 0);
            if (parts.empty())
                parts.emplace_back(".");
        } else if (parts.empty()) {
            resolved.Leaf = std::move(part);
            resolved.Info = info;
            return resolved;
        } else if (!S_ISDIR(info.st_mode)) {
            RaiseInOutError(ENOTDIR);
        } else {
            resolved.Folder = OpenFolder(folder, part.c_str(), O_NOFOLLOW);
        }
    }
    return resolved;
}

FileHandle OpenForWriting(const std::string& Name, int Flags) {
    // Most names hold no link: one call opens them, and only a failure walks the name.
    if (Name.find('\0') == std::string::npos) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>((Flags & ~O_TRUNC) | NeverWaiting | O_NOFOLLOW);
        // openat2 takes a mode only with a file to create.
        how.mode = (Flags & O_CREAT) != 0 ? 0666 : 0;
        how.resolve = RESOLVE_NO_SYMLINKS;
        FileHandle handle(
            static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, Name.c_str(), &how, sizeof how)));
        // One the owner rule may refuse is looked at again with its folder.
        if (handle.Valid()) {
            const struct stat info = StatusOf(handle.Get());
            if (PlainlyOwn(info))
                return Writable(std::move(handle), Flags, info);
        }
    }
    return OpenForWriting(ResolveName(Name), Flags);
}

FileHandle OpenForWriting(const ResolvedName& Name, int Flags) {
    if (Name.Info && Refused(Name.Info->st_mode))
        RaiseInOutError(EACCES);
    const int follow = Name.ThroughProcess ? 0 : O_NOFOLLOW;
    FileHandle handle(::openat(Name.Folder.Get(), Name.Leaf.c_str(),
                               (Flags & ~O_TRUNC) | NeverWaiting | follow, 0666));
    if (!handle.Valid()) {
        const int error = errno;
        struct stat info;
        // A FIFO without a reader, or a socket, that took the name's place meanwhile.
        if (error == ENXIO &&
            ::fstatat(Name.Folder.Get(), Name.Leaf.c_str(), &info,
                      Name.ThroughProcess ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
            Refused(info.st_mode))
            RaiseInOutError(EACCES);
        RaiseInOutError(error);
    }
    const struct stat info = StatusOf(handle.Get());
    CheckOwner(info, Name.Folder.Get());
    return Writable(std::move(handle), Flags, info);
}

} // namespace vcl
