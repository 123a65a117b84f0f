#include "tools/anicursor/formats/XcursorTheme.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/formats/XcursorRead.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

namespace {

// Links that lead on to links: more than any theme has (they link once), fewer than a ring needs
// to be noticed.
constexpr int MaxLinkHops = 16;

std::string LinkTarget(int folder, const std::string& name)
{
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

// The name's file: itself when it is a regular file, else where its links lead inside the folder.
TThemeCursorName Resolve(int folder, const std::string& name)
{
    TThemeCursorName entry { name, {}, {} };
    std::string at = name;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat info { };
        if (::fstatat(folder, at.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.Problem = "link to nothing";
            return entry;
        }
        if (S_ISREG(info.st_mode)) {
            entry.File = at;
            return entry;
        }
        if (!S_ISLNK(info.st_mode)) {
            entry.Problem = "no regular file";
            return entry;
        }
        std::string to = LinkTarget(folder, at);
        if (to.empty() || to.find('/') != std::string::npos || to == "." || to == "..") {
            entry.Problem = "link out of the folder";
            return entry;
        }
        at = to;
    }
    entry.Problem = "links in a ring";
    return entry;
}

uint32_t Unpremultiplied(uint32_t pixel)
{
    uint32_t a = pixel >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return pixel;
    auto channel = [&](int shift) {
        uint32_t c = std::min<uint32_t>((pixel >> shift) & 0xFF, a);
        return ((c * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

// The file's bytes, or nothing and why: a regular file of the folder only, not through a link,
// without waiting on what is no file, and no larger than MaxThemeFileBytes.
std::optional<std::string> ReadWhole(int folder, const std::string& file, std::string& problem)
{
    int handle = ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info { };
    if (handle < 0 || ::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (handle >= 0)
            ::close(handle);
        problem = "cannot be read";
        return std::nullopt;
    }
    std::string bytes;
    for (;;) {
        char buffer[65536];
        ssize_t got = ::read(handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(handle);
            if (got < 0) {
                problem = "cannot be read";
                return std::nullopt;
            }
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(got));
        if (static_cast<int64_t>(bytes.size()) > MaxThemeFileBytes) {
            ::close(handle);
            problem = vcl::Format("over %lld MiB", static_cast<long long>(MaxThemeFileBytes >> 20));
            return std::nullopt;
        }
    }
}

// The short reason that a cell shows for a file that the reader refuses.
std::string ShortReason(const std::string& message)
{
    if (message.rfind("it is no Xcursor file", 0) == 0)
        return "no xcursor file";
    if (message.rfind("it holds no image", 0) == 0)
        return "no image";
    return "faulty xcursor file";
}

} // namespace

TXcursorThemeFolder::TXcursorThemeFolder(const std::string& folder)
{
    std::string cursors = folder + "/cursors";
    struct stat info { };
    FCursorsFolder = ::stat(cursors.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? cursors : folder;
    FHandle = ::open(FCursorsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0)
        throw vcl::Exception("'" + folder + "' is no folder that can be read: " + std::strerror(errno));
    int listing = ::dup(FHandle);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0)
            ::close(listing);
        ::close(FHandle);
        throw vcl::Exception("'" + FCursorsFolder + "' cannot be listed: " + std::strerror(errno));
    }
    std::vector<std::string> names;
    bool tooMany = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fstatat(FHandle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            continue;
        // A theme folder given as the cursors folder holds its index.theme beside the cursors.
        if (FCursorsFolder == folder && (name == "index.theme" || name == "cursor.theme"))
            continue;
        if (names.size() >= MaxThemeNames) {
            tooMany = true;
            break;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    if (tooMany || names.empty()) {
        ::close(FHandle);
        throw vcl::Exception(tooMany
                ? vcl::Format("'%s' holds more than the %zu cursor names that a theme may have",
                    FCursorsFolder.c_str(), MaxThemeNames)
                : "'" + FCursorsFolder + "' holds no cursor files");
    }
    std::sort(names.begin(), names.end());
    FNames.reserve(names.size());
    for (const std::string& name : names)
        FNames.push_back(Resolve(FHandle, name));
}

TXcursorThemeFolder::~TXcursorThemeFolder()
{
    ::close(FHandle);
}

TThemePicture LoadThemePicture(const TXcursorThemeFolder& folder, const std::string& file, int size)
{
    TThemePicture picture;
    std::optional<std::string> bytes = ReadWhole(folder.Handle(), file, picture.Problem);
    if (!bytes)
        return picture;
    const std::string& data = *bytes;
    TXcursorImages images;
    try {
        images = ReadXcursorBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    } catch (const vcl::Exception& error) {
        picture.Problem = ShortReason(error.Message());
        return picture;
    }
    // The nominal size nearest the one asked for, the first of two as near, as libXcursor
    // chooses; its steps in file order.
    const TXcursorImage* first = nullptr;
    for (const TXcursorImage& image : images.Images())
        if (first == nullptr || std::abs(image.Size - size) < std::abs(first->Size - size))
            first = &image;
    if (first == nullptr) {
        picture.Problem = "no image";
        return picture;
    }
    picture.NominalSize = first->Size;
    picture.Steps = static_cast<int>(std::count_if(images.Images().begin(), images.Images().end(),
        [&](const TXcursorImage& image) { return image.Size == first->Size; }));
    const TXcursorPicture& shown = images.PictureOf(*first);
    if (shown.Width > MaxThemePictureSide || shown.Height > MaxThemePictureSide) {
        picture.Problem = vcl::Format("over %d px", MaxThemePictureSide);
        return picture;
    }
    picture.Picture.Width = shown.Width;
    picture.Picture.Height = shown.Height;
    const size_t count = static_cast<size_t>(shown.Width) * static_cast<size_t>(shown.Height);
    picture.Picture.Argb.resize(count);
    for (size_t i = 0; i < count; ++i)
        picture.Picture.Argb[i] = Unpremultiplied(shown.Pixels[i]);
    return picture;
}

} // namespace anicursor
