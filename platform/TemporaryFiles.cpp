#include "TemporaryFiles.h"

#include "NameResolution.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <random>
#include <string_view>

namespace vcl {

namespace {

constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view Prefix = ".~";
// Short: the name beside it may already be the longest one the folder takes.
constexpr std::size_t RandomLetters = 6;

std::string RandomName() {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, Letters.size() - 1);
    std::string name(Prefix);
    for (std::size_t i = 0; i < RandomLetters; ++i)
        name += Letters[letter(random)];
    return name;
}

bool IsCopyName(std::string_view Name) {
    return Name.size() == Prefix.size() + RandomLetters && Name.starts_with(Prefix) &&
           Name.substr(Prefix.size()).find_first_not_of(Letters) == std::string_view::npos;
}

// Removes Name from Folder when it is a regular file of the user's that nobody holds locked.
void RemoveIfLeft(int Folder, const char* Name) {
    struct stat named;
    if (::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != FileSystemUser())
        return;
    FileHandle copy(::openat(Folder, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (!copy.Valid() || ::fstat(copy.Get(), &opened) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev || ::flock(copy.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // Still the file that was checked: a name taken over meanwhile is not ours to remove.
    if (::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
        ::unlinkat(Folder, Name, 0);
}

// The file systems that cannot make unnamed files say so with one of these.
bool NoUnnamedFiles(int Error) {
    return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

} // namespace

TemporaryFile CreateTemporary(int Folder) {
    TemporaryFile made;
    made.Handle = FileHandle(::openat(Folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (made.Handle.Valid() || !NoUnnamedFiles(errno))
        return made;
    RemoveLeftCopies(Folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made.Name = RandomName();
        made.Handle = FileHandle(::openat(
            Folder, made.Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (made.Handle.Valid()) {
            ::flock(made.Handle.Get(), LOCK_EX);
            return made;
        }
        if (errno != EEXIST)
            break;
    }
    made.Name.clear();
    return made;
}

void RemoveLeftCopies(int Folder) {
    const int listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listing), ::closedir);
    if (!folder) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(folder.get()))
        if (IsCopyName(entry->d_name))
            RemoveIfLeft(::dirfd(folder.get()), entry->d_name);
}

int LinkUnnamed(int Handle, int Folder, const std::string& Name) {
    // Linking through the descriptor itself (AT_EMPTY_PATH) takes a privilege; through its name
    // under /proc it does not.
    const std::string self = "/proc/self/fd/" + std::to_string(Handle);
    return ::linkat(AT_FDCWD, self.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

int NameTemporary(TemporaryFile& File, int Folder) {
    if (!File.Name.empty())
        return 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomName();
        const int error = LinkUnnamed(File.Handle.Get(), Folder, name);
        if (error == 0) {
            ::flock(File.Handle.Get(), LOCK_EX);
            File.Name = std::move(name);
            return 0;
        }
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

void RemoveTemporary(const TemporaryFile& File, int Folder) noexcept {
    if (!File.Name.empty())
        ::unlinkat(Folder, File.Name.c_str(), 0);
}

} // namespace vcl
