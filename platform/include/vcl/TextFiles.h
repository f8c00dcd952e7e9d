#pragma once

#include <vcl/Export.h>
#include <vcl/FillAhead.h>

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

struct ResolvedName;

// A text file of lines, each line followed by carriage return and line feed. Bind a name with
// AssignFile, open with Rewrite or Append, write with WriteLn (or WriteFilled for bytes that bring
// their own line ends) and finish with CloseFile. Lines are collected in a buffer and written when
// it fills and at CloseFile, so only CloseFile tells whether the last lines reached the file.
//
// Every failure raises EInOutError with the errno value and its message ("File not found",
// "Disk full", ...). A failed open, write or close leaves the file closed, its unwritten lines
// dropped. Writing to or closing a file that is not open raises "I/O error 103".
class TEXTCONSOLEKIT_EXPORT TextFile {
public:
    TextFile();
    TextFile(TextFile&& Other) noexcept;
    TextFile& operator=(TextFile&& Other) noexcept;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // Closes the descriptor and drops the lines still in the buffer: writing them here could
    // fail with nobody to hear of it.
    ~TextFile();

private:
    friend void AssignFile(TextFile& F, const std::string& Name);
    friend void Rewrite(TextFile& F);
    friend void RewriteReplacing(TextFile& F);
    friend void Append(TextFile& F);
    friend void WriteLn(TextFile& F, std::string_view S);
    friend void WriteLines(TextFile& F, std::string_view Lines);
    friend void WriteFilled(TextFile& F, const TFill& Fill);
    friend void CloseFile(TextFile& F);

    struct WriteMode;

    void Open(int Flags);
    // Holds Handle, open, written as Mode says.
    void Opened(int Handle, WriteMode Mode);
    void CutLinesLeftPartial();
    void CutEndOfFilePadding();
    // Writes the file of Target in place, its old bytes copied aside first so that a failure can
    // put them back.
    void OpenInPlace(ResolvedName Target);
    // Adds Bytes to the buffer, writing what is buffered first when they do not fit; bytes that
    // would fill the buffer alone are written at once.
    void Put(std::string_view Bytes);
    void Flush();
    [[noreturn]] void Fail(int ErrorCode);
    // Closes the file, undoing what its write mode did to it so far.
    void Release() noexcept;

    std::string FName;
    int FHandle = -1;
    // BufferSize bytes, allocated on the first write and kept while F lives, since a journal
    // opens its file for every line.
    std::unique_ptr<char[]> FBuffer;
    std::size_t FBuffered = 0;
    // The file's size as this TextFile last left it, when known; only a hint for Append.
    std::optional<off_t> FExpectedSize;
    // A size that a failed Append could not cut the file back to; the next Append cuts it.
    std::optional<off_t> FCutDue;
    // How the open file is written, with what CloseFile commits and what a failure rolls back:
    // set by each open, kept until the file is committed or rolled back.
    std::unique_ptr<WriteMode> FMode;
};

// Binds F to the file Name, whole. An open F is closed first.
TEXTCONSOLEKIT_EXPORT void AssignFile(TextFile& F, const std::string& Name);

// What every open below shares. A symbolic link in a folder that is sticky and that everybody
// may write to (such as /tmp) is followed only when it belongs to the user who follows it or to
// the folder's owner, whatever the system is set to, and a link is never followed that was not
// checked so; a refused link raises "File access denied" with nothing created or written.
// Only a regular file or a character device is written: a FIFO, a socket or a block device
// raises "File access denied" at once, without waiting for a reader. Writing past the process's
// file-size limit raises "Disk full" as a full disk does, instead of ending the process.

// Creates the file, or empties an existing one, and opens it for writing. An open F is closed
// first.
TEXTCONSOLEKIT_EXPORT void Rewrite(TextFile& F);
// Like Rewrite, but a failure part-way leaves the file's old content, and the file keeps its
// owner, group, mode (set-user-ID, set-group-ID and sticky bits too), access lists, other
// extended attributes and links. A symbolic link is followed, through a chain of links, to the
// file it names, which is written or, when missing, created; the link stays.
// - When a new file can take the old one's place with all of that and nothing more (the old
//   file has one link, the owner and group a new file gets, the mode, and extended attributes
//   that can be copied, while those that the folder gives a new file can be taken off; the
//   folder takes a new file), the lines go to a temporary file in the file's folder that
//   replaces the file at CloseFile, once all of it is written and closed. What the name holds
//   then is checked in the same step: anything but a regular file is put back and refused.
// - Otherwise the file is written in place: its old bytes are copied aside first (in its
//   folder, else in the folder TMPDIR names, else in /tmp), and a failure puts them back. A
//   file that cannot be read to copy it is written in place as by Rewrite, and a failure leaves
//   it cut short.
// After any failure no temporary file or copy stays behind, apart from a copy whose bytes could
// not be put back. A file that may not be written is refused, as by Rewrite. A character device
// is written as by Rewrite, never replaced. A name that the kernel alone resolves (/proc/self/fd/N,
// /dev/stdout) is written in place through the file it reaches, never replaced.
TEXTCONSOLEKIT_EXPORT void RewriteReplacing(TextFile& F);
// Opens an existing file for writing at its end; "File not found" when it does not exist. A run
// of end-of-file marks (character 26) that fills the file's last bytes, within its last 128,
// is old padding: it is cut off and the new lines take its place. A mark followed by anything
// else is text and stays. An open F is closed first.
// The lines are whole or not there: when a write or the close fails, the file is cut back to
// its size at Append before the error is raised; when even that cut fails, the next Append of
// F cuts them off before it writes.
TEXTCONSOLEKIT_EXPORT void Append(TextFile& F);
// Writes the bytes that Fill makes, calling it until it gives none. Fill runs on a thread of
// its own (see FillAhead), making the next bytes while the last are written. What Fill raises
// is raised here, the file left open with the bytes made before: a replacing write that is
// then dropped rather than closed leaves the old file as it was.
TEXTCONSOLEKIT_EXPORT void WriteFilled(TextFile& F, const TFill& Fill);
// Writes the bytes of S unchanged, then carriage return and line feed.
TEXTCONSOLEKIT_EXPORT void WriteLn(TextFile& F, std::string_view S);
// Writes Lines unchanged: lines that bring their own line ends, in one write at the latest at
// CloseFile, as long as the file takes them at once.
TEXTCONSOLEKIT_EXPORT void WriteLines(TextFile& F, std::string_view Lines);
// Writes what is buffered and closes the file.
TEXTCONSOLEKIT_EXPORT void CloseFile(TextFile& F);

// Whether Name is an existing regular file; a folder is not a file.
TEXTCONSOLEKIT_EXPORT bool FileExists(const std::string& Name);
// Whether Name is an existing folder, or a link to one.
TEXTCONSOLEKIT_EXPORT bool DirectoryExists(const std::string& Name);
// Whether Name names anything that exists: a file, a folder, a device, a pipe.
TEXTCONSOLEKIT_EXPORT bool NameExists(const std::string& Name);
// Raises EInOutError "Invalid filename" when Name is longer than MaxLength bytes.
TEXTCONSOLEKIT_EXPORT void CheckNameLength(std::string_view Name, std::size_t MaxLength);

} // namespace vcl
