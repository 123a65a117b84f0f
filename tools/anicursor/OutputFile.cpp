#include "tools/anicursor/OutputFile.h"

#include "platform/Classes/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

namespace {

[[noreturn]] void CannotCreate(const std::string& fileName, const std::string& why)
{
    throw vcl::EFCreateError(vcl::Format("Cannot create file \"%s\": %s", fileName.c_str(), why.c_str()));
}

// A target that exists must be a regular file (or, for links, a link) to be replaced.
void CheckReplaceable(const std::string& fileName, bool linkToo)
{
    struct stat info { };
    if (::lstat(fileName.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        CannotCreate(fileName, std::strerror(errno));
    }
    if (S_ISREG(info.st_mode) || (linkToo && S_ISLNK(info.st_mode)))
        return;
    if (S_ISLNK(info.st_mode)) {
        // A link is replaced only when it leads to a regular file or nowhere.
        if (::stat(fileName.c_str(), &info) != 0 || S_ISREG(info.st_mode))
            return;
    }
    CannotCreate(fileName,
        S_ISDIR(info.st_mode)                                ? "it is a folder"
            : S_ISFIFO(info.st_mode)                         ? "it is a pipe"
            : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "it is a device"
                                                             : "it is not a regular file");
}

std::string TemporaryPattern(const std::string& fileName)
{
    return vcl::ExtractFilePath(fileName) + "." + vcl::ExtractFileName(fileName) + ".XXXXXX";
}

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& fileName)
{
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            CannotCreate(fileName, std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

} // namespace

void WriteOutputFileWith(const std::string& fileName, const std::function<void(const std::string&)>& write)
{
    if (fileName.empty())
        CannotCreate(fileName, "no file name");
    CheckReplaceable(fileName, false);
    std::string temporary = TemporaryPattern(fileName);
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        CannotCreate(fileName, std::strerror(errno));
    // mkstemp makes the file private; the finished file gets the permissions a new file gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        write(temporary);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        CannotCreate(fileName, std::strerror(error));
    }
}

void WriteOutputFile(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    if (IsStandardOutput(fileName)) {
        std::fflush(stdout);
        WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), "standard output");
        return;
    }
    WriteOutputFileWith(fileName, [&](const std::string& temporary) {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            CannotCreate(fileName, std::strerror(errno));
        try {
            WriteAll(fd, bytes.data(), bytes.size(), fileName);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0)
            CannotCreate(fileName, std::strerror(errno));
    });
}

void WriteOutputFile(const std::string& fileName, const std::string& bytes)
{
    WriteOutputFile(fileName, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void MakeOutputFolder(const std::string& folder)
{
    if (folder.empty())
        CannotCreate(folder, "no folder name");
    std::string path;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        path = folder.substr(0, slash);
        start = slash + 1;
        if (path.empty() || path == "." || path == "..")
            continue;
        struct stat info { };
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                CannotCreate(folder, "'" + path + "' exists and is no folder");
            continue;
        }
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            CannotCreate(folder, std::strerror(errno));
    }
}

void WriteOutputLink(const std::string& linkName, const std::string& target)
{
    CheckReplaceable(linkName, true);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary
            = vcl::Format("%s.%d.%d", TemporaryPattern(linkName).c_str(), int(::getpid()), attempt);
        if (::symlink(target.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            CannotCreate(linkName, std::strerror(errno));
        }
        if (std::rename(temporary.c_str(), linkName.c_str()) != 0) {
            int error = errno;
            ::unlink(temporary.c_str());
            CannotCreate(linkName, std::strerror(error));
        }
        return;
    }
    CannotCreate(linkName, "no free temporary name");
}

} // namespace anicursor
