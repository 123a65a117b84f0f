#include "tools/anicursor/formats/XcursorTheme.h"

#include "platform/Classes/SysUtils.h"

#include <X11/Xcursor/Xcursor.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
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

uint32_t Unpremultiplied(XcursorPixel pixel)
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

// A file's bytes as libXcursor's reader reads them, with a limit on how much it reads in all: a
// table of contents may name one image many times, and each time is read into memory anew.
struct TReadBudget {
    const std::string& Bytes;
    size_t Position;
    int64_t Left;
    bool Exhausted;
};

int ReadBudgeted(XcursorFile* file, unsigned char* buffer, int length)
{
    auto& budget = *static_cast<TReadBudget*>(file->closure);
    if (length <= 0)
        return 0;
    if (length > budget.Left) {
        budget.Exhausted = true;
        return 0;
    }
    size_t count = std::min(
        static_cast<size_t>(length), budget.Bytes.size() - std::min(budget.Position, budget.Bytes.size()));
    std::copy_n(budget.Bytes.begin() + static_cast<std::ptrdiff_t>(budget.Position), count, buffer);
    budget.Position += count;
    budget.Left -= static_cast<int64_t>(count);
    return static_cast<int>(count);
}

int WriteNothing(XcursorFile* /*file*/, unsigned char* /*buffer*/, int /*length*/)
{
    return -1;
}

int SeekBudgeted(XcursorFile* file, long offset, int whence)
{
    auto& budget = *static_cast<TReadBudget*>(file->closure);
    long base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR       ? static_cast<long>(budget.Position)
                                   : static_cast<long>(budget.Bytes.size());
    if (offset < 0 ? -offset > base : offset > std::numeric_limits<long>::max() - base)
        return EOF;
    budget.Position = static_cast<size_t>(base + offset);
    return 0;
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
    TReadBudget budget { *bytes, 0, MaxThemeReadBytes, false };
    XcursorFile source { &budget, &ReadBudgeted, &WriteNothing, &SeekBudgeted };
    XcursorImages* images = XcursorXcFileLoadImages(&source, size);
    if (images == nullptr || images->nimage <= 0 || images->images[0] == nullptr) {
        if (images != nullptr)
            XcursorImagesDestroy(images);
        picture.Problem = budget.Exhausted
            ? vcl::Format("reads over %lld MiB", static_cast<long long>(MaxThemeReadBytes >> 20))
            : std::string("no xcursor file");
        return picture;
    }
    const XcursorImage& first = *images->images[0];
    picture.NominalSize = static_cast<int>(first.size);
    picture.Steps = images->nimage;
    if (first.width > static_cast<unsigned>(MaxThemePictureSide)
        || first.height > static_cast<unsigned>(MaxThemePictureSide)) {
        picture.Problem = vcl::Format("over %d px", MaxThemePictureSide);
    } else {
        picture.Picture.Width = static_cast<int>(first.width);
        picture.Picture.Height = static_cast<int>(first.height);
        const size_t count = static_cast<size_t>(first.width) * first.height;
        picture.Picture.Argb.resize(count);
        for (size_t i = 0; i < count; ++i)
            picture.Picture.Argb[i] = Unpremultiplied(first.pixels[i]);
    }
    XcursorImagesDestroy(images);
    return picture;
}

} // namespace anicursor
