/*
 * Byte-exact file helpers on binary streams, and two ways to make a write fail: a device node and
 * a process-wide size limit.
 */
#include "TestFiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>

std::string FileBytes(const std::string& Name) {
    std::ifstream file(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& Name, const std::string& Bytes) {
    std::ofstream file(Name, std::ios::binary | std::ios::trunc);
    file << Bytes;
}

bool MakeFullDevice(const std::string& Name) {
    return ::mknod(Name.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
}

FileSizeLimited::FileSizeLimited(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit limited = FSaved;
    // Lowers the soft limit and keeps the hard one, so the destructor can raise it again without
    // privileges.
    limited.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimited::~FileSizeLimited() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
}
