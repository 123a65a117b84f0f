// The temporary-file calls of the system, over POSIX.
#include "platform/Windows/Windows.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vcl {

namespace {

std::string TempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

// Where the search for a free name starts. Names need not be secret, as the file is created
// exclusively, but a random start keeps processes from walking the same names in step.
unsigned FirstCandidate()
{
    uint16_t start = 0;
    if (::getentropy(&start, sizeof start) != 0)
        start
            = static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
    return start;
}

bool CopyName(const std::string& name, char* tempFileName)
{
    if (name.size() + 1 > MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return true;
}

} // namespace

uint32_t GetTempPathA(uint32_t bufferLength, char* buffer)
{
    std::string path = TempDirectory();
    if (path.size() > UINT32_MAX - 1)
        return 0;
    auto length = static_cast<uint32_t>(path.size());
    if (buffer == nullptr || bufferLength < length + 1)
        return length + 1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return length;
}

namespace {

// Makes a new file of a name not yet used in path, as GetTempFileNameA describes, and gives
// its descriptor and number; -1 on failure.
int CreateUniqueFile(const char* path, const char* prefix, char* tempFileName, unsigned& unique)
{
    if (path == nullptr || tempFileName == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string stem = path;
    if (!stem.empty() && stem.back() != '/')
        stem += '/';
    if (prefix != nullptr)
        stem.append(prefix, ::strnlen(prefix, 3));
    auto nameOf = [&stem](unsigned number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X.tmp", number & 0xFFFF);
        return stem + digits;
    };
    if (unique != 0)
        return CopyName(nameOf(unique), tempFileName) ? 0 : -1;
    if (nameOf(1).size() + 1 > MAX_PATH) {
        errno = ENAMETOOLONG;
        return -1;
    }
    unsigned start = FirstCandidate();
    for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
        unsigned number = (start + attempt) % 0xFFFF + 1;
        std::string name = nameOf(number);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            CopyName(name, tempFileName);
            unique = number;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

unsigned GetTempFileNameA(const char* path, const char* prefix, unsigned unique, char* tempFileName)
{
    bool create = unique == 0;
    int fd = CreateUniqueFile(path, prefix, tempFileName, unique);
    if (fd < 0)
        return 0;
    if (create)
        ::close(fd);
    return unique;
}

int CreateTempFileA(const char* path, const char* prefix, char* tempFileName)
{
    unsigned unique = 0;
    return CreateUniqueFile(path, prefix, tempFileName, unique);
}

} // namespace vcl
