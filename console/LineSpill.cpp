#include "LineSpill.h"

#include "WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace console {

namespace {

// A chunk in the file: its number of lines and of bytes, each line's end, then the bytes.
struct Header {
    std::uint32_t Lines;
    std::uint32_t Padding;
    std::uint64_t Bytes;
};

// The buffer is let go after a chunk larger than this, a chunk of very long lines.
constexpr std::size_t MaxKeptBuffer = 1024 * 1024;

bool ReadAllAt(int File, char* Out, std::size_t Size, std::uint64_t At) {
    for (std::size_t done = 0; done < Size;) {
        const ssize_t got = ::pread(File, Out + done, Size - done, static_cast<off_t>(At + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

int MakeIn(const char* Folder) {
    const int file = ::open(Folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A name only until it is removed, which nobody else may open meanwhile.
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            std::string(Folder) + "/.spill-" + std::to_string(random() % 1000000000);
        const int made =
            ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made >= 0) {
            ::unlink(name.c_str());
            return made;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

LineSpill::~LineSpill() {
    if (FFile >= 0)
        ::close(FFile);
}

int LineSpill::MakeFile() {
    const char* folder = std::getenv("TMPDIR");
    if (folder && *folder)
        FFile = MakeIn(folder);
    if (FFile < 0)
        FFile = MakeIn("/tmp");
    return FFile >= 0 ? 0 : errno;
}

int LineSpill::Append(const LineChunk& Chunk) {
    if (FFile < 0) {
        if (int error = MakeFile())
            return error;
    }
    const Header header{static_cast<std::uint32_t>(Chunk.Count()), 0, Chunk.Bytes().size()};
    FBuffer.assign(reinterpret_cast<const char*>(&header), sizeof header);
    for (std::size_t i = 0; i < Chunk.Count(); ++i) {
        const std::string_view line = Chunk.Line(i);
        const auto end =
            static_cast<std::uint32_t>(line.data() + line.size() - Chunk.Bytes().data());
        FBuffer.append(reinterpret_cast<const char*>(&end), sizeof end);
    }
    FBuffer.append(Chunk.Bytes());
    // What a failed write put in is overwritten by the next chunk.
    const int error = vcl::WriteAllAt(FFile, FBuffer, FWriteAt);
    if (error == 0)
        FWriteAt += FBuffer.size();
    if (FBuffer.capacity() > MaxKeptBuffer)
        std::string().swap(FBuffer);
    return error;
}

bool LineSpill::Take(LineChunk& Out) {
    Out.Clear();
    if (Empty())
        return false;
    Header header;
    if (!ReadAllAt(FFile, reinterpret_cast<char*>(&header), sizeof header, FReadAt))
        return false;
    const std::size_t endsSize = header.Lines * sizeof(std::uint32_t);
    FBuffer.resize(endsSize + header.Bytes);
    if (!ReadAllAt(FFile, FBuffer.data(), FBuffer.size(), FReadAt + sizeof header))
        return false;
    const char* bytes = FBuffer.data() + endsSize;
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < header.Lines; ++i) {
        std::uint32_t end;
        std::memcpy(&end, FBuffer.data() + i * sizeof end, sizeof end);
        Out.Add(std::string_view(bytes + start, end - start));
        start = end;
    }
    FReadAt += sizeof header + FBuffer.size();
    if (Empty())
        Discard();
    if (FBuffer.capacity() > MaxKeptBuffer)
        std::string().swap(FBuffer);
    return true;
}

void LineSpill::Discard() {
    FReadAt = FWriteAt = 0;
    // Gives the disk space back; the file stays for the next spill, whose chunks overwrite what
    // a failed cut left.
    if (FFile >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(FFile, 0);
    }
}

} // namespace console
