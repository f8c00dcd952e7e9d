#pragma once

#include "FileHandle.h"

#include <string>

namespace vcl {

// A new file for reading and writing, mode 0600, that nobody else can reach by a name: while
// Name is empty it has none (O_TMPFILE), and a killed process leaves nothing of it. Where the
// file system cannot make such a file it has a short name of its own beginning ".~", locked
// (flock) for as long as a descriptor of it is open, so that a later run can tell a copy that
// a killed run left from one in use.
struct TemporaryFile {
    FileHandle Handle;
    std::string Name;
};

// Makes a TemporaryFile in Folder; before it makes a named one, RemoveLeftCopies. An invalid
// Handle, with errno set, on failure.
TemporaryFile CreateTemporary(int Folder);

// Removes from Folder the named copies (".~" and six letters or digits) of the user's that no
// open descriptor holds locked: those that a run which was killed left behind.
void RemoveLeftCopies(int Folder);

// Gives File a name of its own in Folder when it has none; returns 0 or the errno value.
int NameTemporary(TemporaryFile& File, int Folder);

// Gives the unnamed file Handle the name Name in Folder, which must be free; returns 0 or the
// errno value.
int LinkUnnamed(int Handle, int Folder, const std::string& Name);

// Removes File's name, if it has one.
void RemoveTemporary(const TemporaryFile& File, int Folder) noexcept;

} // namespace vcl
