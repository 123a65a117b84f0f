#include "platform/Classes/SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vcl {

Exception::Exception(std::string message)
    : FMessage(std::move(message))
{
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    if (length > 0) {
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return result;
}

static size_t NameStart(const std::string& fileName)
{
    size_t slash = fileName.find_last_of("/\\:");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string ExtractFileName(const std::string& fileName)
{
    return fileName.substr(NameStart(fileName));
}

std::string ExtractFilePath(const std::string& fileName)
{
    return fileName.substr(0, NameStart(fileName));
}

bool DeleteFile(const std::string& fileName)
{
    return ::unlink(fileName.c_str()) == 0;
}

bool FileExists(const std::string& fileName)
{
    struct stat info { };
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace vcl
