#include "TestFiles.h"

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

FileSizeLimited::FileSizeLimited(rlim_t Bytes)
    : FSavedHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit limited = FSaved;
    limited.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimited::~FileSizeLimited() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSavedHandler);
}
