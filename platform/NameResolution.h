#pragma once

#include "FileHandle.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace vcl {

// A file name resolved folder by folder as the kernel would, with one difference: in a folder
// that is sticky and that everybody may write to (such as /tmp), a symbolic link is followed
// only when it belongs to the user who follows it or to the folder's owner. That is the rule
// the kernel applies when told to protect links, applied here whatever it is told: such a link
// is how one user points another's writes at a file of his choosing.
struct ResolvedName {
    // The folder that holds the file, open as a path.
    FileHandle Folder;
    // The file's name in Folder: no link, unless ThroughProcess.
    std::string Leaf;
    // Leaf is a link of the process file system (/proc/self/fd/N, /dev/stdout): its text names
    // no path, only opening it reaches its file, and that file is not Leaf's to replace.
    bool ThroughProcess = false;
    // What Leaf is (for a link ThroughProcess, the file it reaches); nothing when it is missing.
    std::optional<struct stat> Info;
};

// The user whose rights the file system checks.
uid_t FileSystemUser();

// The owner rule for a file that is there already, whose status is File, in the open Folder:
// in a sticky folder that others may write to, a file is written only when it belongs to the
// user or to the folder's owner and has no other link, since anybody may have made the link;
// elsewhere a file with more than one link only when it belongs to the user. Raises "File
// access denied" for a file the rule refuses. Only regular files are ruled on.
void CheckOwner(const struct stat& File, int Folder);

// Raises EInOutError as opening Name would ("File not found" for a missing folder, "I/O error
// 40" for too many links), and "File access denied" for a link the rule above refuses.
ResolvedName ResolveName(const std::string& Name);

// Opens Name for writing with Flags (O_WRONLY or O_RDWR, and O_CREAT, O_TRUNC, O_APPEND),
// resolved as ResolveName does, and never waits: only a regular file or a character device is
// opened; a FIFO, a socket or a block device raises "File access denied" without an open that
// could wait for a reader. No link is followed that the check did not see. A file that was
// there is opened only when CheckOwner allows it, and cut short (O_TRUNC) only after that.
FileHandle OpenForWriting(const std::string& Name, int Flags);
FileHandle OpenForWriting(const ResolvedName& Name, int Flags);

} // namespace vcl
