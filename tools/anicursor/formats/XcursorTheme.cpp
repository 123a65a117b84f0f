/*
 * Opens X cursor theme folders, finds the file that each cursor name stands for, and turns one
 * cursor's image into a picture with plain alpha. A theme is opened by resolving its folder and
 * reading index.theme, and the inheritance chain repeats that step for each parent it finds.
 * Listing a folder sends every name through the link follower, which compares real paths with the
 * theme's real root. The file names that come out are relative to the folder handle kept open, and
 * a picture is loaded through that same handle. Trouble with one name or file becomes a short
 * text, while an unusable cursors folder raises an exception.
 */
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
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

namespace {

// Links that lead on to links: more than any theme has (they link once), fewer than a ring needs
// to be noticed.
constexpr int MaxLinkHops = 16;
// No index.theme comes near this (those with every translation are a few KiB).
constexpr size_t MaxIndexThemeBytes = size_t { 1 } << 20;

// Gives nothing when a part of the path is missing or cannot be reached, since realpath resolves
// only what exists. Callers use that to tell a dead path from a live one.
std::optional<std::string> RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return std::nullopt;
    return std::string(resolved);
}

// readlink writes no terminating zero, so the string is built from the returned length. A failure
// comes back as an empty string, which the link follower treats as a link to nothing.
std::string LinkTarget(const std::string& link)
{
    char target[PATH_MAX];
    ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

// The path without its "." and ".." parts, as it reads, not as the file system leads.
std::string Lexical(const std::string& path)
{
    // Works on the text alone: "/t/cursors/../alt/./x" keeps t, drops cursors again at "..", and
    // gives "/t/alt/x". A ".." with nothing left to drop is ignored, and the result starts with a
    // slash even if the input did not.
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive so that a last part, even an empty one after a trailing slash, is
    // still taken; start then moves past the size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Compares text, so both paths must be in the same resolved form. The slash test keeps "/t/ab"
// from counting as inside "/t/a", and the size test, made first, keeps the index in range and
// leaves the root itself outside.
bool Inside(const std::string& path, const std::string& root)
{
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0
        && path[root.size()] == '/';
}

// The result is a view into the caller's text and must not outlive it. The carriage return counts
// as a blank so that lines ending in CR LF read like the others.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r";
    size_t begin = text.find_first_not_of(Blanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(Blanks) - begin + 1);
}

// index.theme's bytes. It is read through links wherever they lead (Debian's own default theme
// is a link into /etc/alternatives): it is a small text of which only the name and the
// inherited themes are taken. Nothing when it is absent, no regular file or too large, said in
// skipped.
std::optional<std::string> ReadIndexTheme(const std::string& file, std::vector<std::string>& skipped)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; O_NOCTTY keeps a terminal
    // from becoming the controlling one. What the handle really is gets checked after the open.
    int handle = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        // A theme without index.theme is an ordinary case and is not reported; other reasons are.
        if (errno != ENOENT)
            skipped.push_back(file + ": it cannot be read: " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info { };
    std::string bytes;
    // The open handle is asked, not the path, so the answer holds for the very file that is read
    // next.
    bool regular = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && static_cast<uint64_t>(info.st_size) <= MaxIndexThemeBytes) {
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
        char buffer[65536];
        for (;;) {
            ssize_t got = ::read(handle, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // The size was checked before, but the file may yield more than it announced. The
            // chunk that would pass the limit is dropped and reading stops there.
            if (got <= 0 || bytes.size() + static_cast<size_t>(got) > MaxIndexThemeBytes)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(handle);
    // This comes before the size report because the size means something here only for a regular
    // file.
    if (!regular) {
        skipped.push_back(file + ": it is no regular file; it was not read");
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > MaxIndexThemeBytes) {
        skipped.push_back(vcl::Format("%s: it is larger than the %zu MiB that an index.theme may have; it "
                                      "was not read",
            file.c_str(), MaxIndexThemeBytes >> 20));
        return std::nullopt;
    }
    return bytes;
}

// Name= and Inherits= of the [Icon Theme] group, as libXcursor and the icon theme rules read
// them: Inherits lists names separated by commas or semicolons.
void ReadIndexKeys(const std::string& text, TXcursorTheme& theme)
{
    // Keys ahead of the first group header are ignored, as are those of other groups.
    bool inGroup = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other header switches the group off again, so a Name= further down in another
            // group cannot be taken for the theme's.
            inGroup = line == "[Icon Theme]";
            continue;
        }
        size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        std::string_view key = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
        // The first value that is not empty wins; an empty Name= leaves room for a later one.
        // Inherits follows the same rule.
        if (key == "Name" && theme.Name.empty()) {
            theme.Name = std::string(value);
        } else if (key == "Inherits" && theme.Inherits.empty()) {
            // "a, b;" gives "a" and "b": the blank after the comma is trimmed, and the empty part
            // behind the semicolon is dropped.
            size_t from = 0;
            while (from <= value.size()) {
                size_t to = value.find_first_of(",;", from);
                if (to == std::string_view::npos)
                    to = value.size();
                std::string_view name = Trimmed(value.substr(from, to - from));
                if (!name.empty())
                    theme.Inherits.emplace_back(name);
                from = to + 1;
            }
        }
    }
}

// Where an inherited theme is looked for: beside the theme, then where libXcursor looks
// ($XCURSOR_PATH, else its usual folders).
std::vector<std::string> ThemeFolders(const std::string& besideRoot)
{
    // The order matters, because the first folder that holds a theme wins. Each entry ends in a
    // slash, so the caller appends the theme's name directly.
    std::vector<std::string> folders { vcl::ExtractFilePath(besideRoot) };
    const char* path = std::getenv("XCURSOR_PATH");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty still replaces the usual folders, which leaves only the
    // folder beside the theme.
    std::string list = path != nullptr
        ? std::string(path)
        : "~/.local/share/icons:~/.icons:/usr/share/icons:/usr/share/pixmaps:/usr/X11R6/lib/X11/icons";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        start = end + 1;
        // With HOME as "/home/u", "~/.icons" becomes "/home/u/.icons/". Without HOME such an entry
        // is passed over, as there is nothing to put in place of the tilde.
        if (folder.rfind("~/", 0) == 0) {
            if (home == nullptr)
                continue;
            folder = home + folder.substr(1);
        }
        if (!folder.empty())
            folders.push_back(folder + "/");
    }
    return folders;
}

// Trailing slashes go first, since the text after the last slash of "/a/b/" would be empty. A lone
// "/" is kept.
std::string FolderName(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return vcl::ExtractFileName(folder);
}

// Meant for ends other than File. The default also covers Absent, which a name can reach when it
// disappears between the listing and the check.
const char* SheetProblem(TThemeLinkEnd end)
{
    switch (end) {
    case TThemeLinkEnd::Nothing:
        return "link to nothing";
    case TThemeLinkEnd::Ring:
        return "links in a ring";
    case TThemeLinkEnd::OutOfTheme:
        return "link out of the folder";
    default:
        return "no regular file";
    }
}

// Divides each colour by alpha with rounding. 0x80402000 has alpha 128, so red 64 becomes (64 *
// 255 + 64) / 128 = 128 and green 32 becomes 64, giving 0x80804000. Alpha 0 returns early, which
// also avoids dividing by zero.
uint32_t Unpremultiplied(uint32_t pixel)
{
    uint32_t a = pixel >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return pixel;
    auto channel = [&](int shift) {
        // A colour above its alpha would come out over 255 and spill into the neighbouring
        // channel, so it is capped at alpha first.
        uint32_t c = std::min<uint32_t>((pixel >> shift) & 0xFF, a);
        return ((c * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

// The file's bytes, or nothing and why: a regular file of the folder only, not through a link,
// without waiting on what is no file, and no larger than MaxThemeFileBytes.
std::optional<std::string> ReadWhole(int folder, const std::string& file, std::string& problem)
{
    // The name is resolved from the open folder handle, so it may start with "../". O_NOFOLLOW
    // makes the open fail if the last part is a link; links were already resolved when the names
    // were listed.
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
        // The limit is tested on the bytes received, not on an announced size, so a file that
        // grows while it is read is stopped too.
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
    // The kinds of refusal are told apart only by how the reader's message begins. A message
    // reworded there falls through to the general reason below.
    if (message.rfind("it is no Xcursor file", 0) == 0)
        return "no xcursor file";
    if (message.rfind("it holds no image", 0) == 0)
        return "no image";
    return "faulty xcursor file";
}

} // namespace

TThemeFile FollowThemeLinks(const std::string& root, const std::string& path)
{
    TThemeFile found;
    std::string at = path;
    // Sixteen links are followed and the seventeenth look still examines what the last one leads
    // to. A longer chain is reported as a ring, without keeping the paths already visited.
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat info { };
        if (::lstat(at.c_str(), &info) != 0) {
            // On the first look the name itself is missing; later, a link was there but its target
            // is not.
            found.End = hop == 0 ? TThemeLinkEnd::Absent : TThemeLinkEnd::Nothing;
            return found;
        }
        if (!S_ISLNK(info.st_mode)) {
            // A folder of the theme that is a link may still lead out of it.
            std::optional<std::string> real = RealPath(at);
            found.Path = real.value_or(at);
            // Lying outside the theme is tested before the kind of file, so a folder or device out
            // there is reported as out of the theme.
            found.End = !real           ? TThemeLinkEnd::Nothing
                : !Inside(*real, root)  ? TThemeLinkEnd::OutOfTheme
                : S_ISREG(info.st_mode) ? TThemeLinkEnd::File
                                        : TThemeLinkEnd::NoRegularFile;
            return found;
        }
        std::string to = LinkTarget(at);
        if (to.empty()) {
            found.End = TThemeLinkEnd::Nothing;
            return found;
        }
        // A relative target counts from the link's own folder: "../alt/b" in "/t/cursors/a" gives
        // "/t/alt/b". Folders that are links are not resolved in this step; the real path taken at
        // the end covers them.
        std::string next = Lexical(to.front() == '/' ? to : vcl::ExtractFilePath(at) + to);
        if (!Inside(next, root)) {
            found.End = TThemeLinkEnd::OutOfTheme;
            found.Path = RealPath(path).value_or(next);
            return found;
        }
        at = next;
    }
    found.End = TThemeLinkEnd::Ring;
    return found;
}

std::optional<TXcursorTheme> OpenXcursorTheme(const std::string& folder, std::vector<std::string>& skipped)
{
    std::optional<std::string> root = RealPath(folder);
    struct stat info { };
    if (!root || ::stat(root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    TXcursorTheme theme;
    theme.Root = *root;
    // Taken from the path as given, not from the resolved root, so a theme reached through a link
    // keeps the name it was found under.
    theme.FolderName = FolderName(folder);
    // A missing or refused index.theme does not fail the theme; its name and inherited list just
    // stay empty.
    if (std::optional<std::string> index = ReadIndexTheme(folder + "/index.theme", skipped))
        ReadIndexKeys(*index, theme);
    return theme;
}

std::vector<TXcursorTheme> XcursorThemeChain(const TXcursorTheme& theme, std::vector<std::string>& skipped)
{
    std::vector<TXcursorTheme> chain;
    std::set<std::string> seen;
    // Calls itself for each inherited theme, hence the std::function. It is handed the theme
    // found, not an element of chain, because chain may move its elements as it grows.
    std::function<void(const TXcursorTheme&)> add = [&](const TXcursorTheme& next) {
        // Themes are recognised by their resolved root, so one reached by two names or through a
        // circle of Inherits is taken once and the recursion ends.
        if (chain.size() >= MaxInheritedThemes || !seen.insert(next.Root).second)
            return;
        chain.push_back(next);
        std::vector<std::string> folders = ThemeFolders(next.Root);
        for (const std::string& name : next.Inherits) {
            // The name is appended to a search folder, so a slash or a dot name would lead to
            // somewhere other than a theme folder directly in it.
            if (name.find('/') != std::string::npos || name == "." || name == "..") {
                skipped.push_back(next.FolderName + "/index.theme: the inherited theme '" + name
                    + "' is no theme name; it was passed over");
                continue;
            }
            for (const std::string& folder : folders)
                if (std::optional<TXcursorTheme> found = OpenXcursorTheme(folder + name, skipped)) {
                    add(*found);
                    break;
                }
        }
    };
    add(theme);
    return chain;
}

TXcursorThemeFolder::TXcursorThemeFolder(const std::string& folder)
{
    std::string cursors = folder + "/cursors";
    struct stat info { };
    FCursorsFolder = ::stat(cursors.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? cursors : folder;
    // The destructor does not run when a constructor throws, so each throw after this open closes
    // the handle itself.
    FHandle = ::open(FCursorsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0)
        throw vcl::Exception("'" + folder + "' is no folder that can be read: " + std::strerror(errno));
    // closedir closes the descriptor it was given, so the listing works on a duplicate and FHandle
    // stays open for reading the files later.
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
        // Links are looked at as links and kept, so that a broken one still shows up as a name
        // with a problem. Folders and other kinds are left out.
        if (::fstatat(FHandle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            continue;
        // A theme folder given as the cursors folder holds its index.theme beside the cursors.
        if (FCursorsFolder == folder && (name == "index.theme" || name == "cursor.theme"))
            continue;
        // Tested before adding, so exactly MaxThemeNames names are accepted and the next one
        // refuses the folder.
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
    // readdir gives no useful order, and Names() promises a sorted list.
    std::sort(names.begin(), names.end());
    // Links are followed while they stay inside the theme: the folder given.
    const std::string root = RealPath(folder).value_or(folder);
    // The cursors folder is resolved as well, because the files found are real paths and are cut
    // relative to it below. If it is a link out of the theme, its regular files come out as
    // OutOfTheme.
    const std::string cursorsRoot = RealPath(FCursorsFolder).value_or(FCursorsFolder);
    FNames.reserve(names.size());
    for (const std::string& name : names) {
        std::string path = cursorsRoot;
        path.append("/").append(name);
        TThemeFile file = FollowThemeLinks(root, path);
        TThemeCursorName entry { name, {}, {} };
        // The stored file is relative to the cursors folder, as the open handle needs it. With the
        // theme at "/t", "/t/cursors/b" becomes "b" and "/t/alt/b" becomes "../alt/b".
        if (file.End != TThemeLinkEnd::File)
            entry.Problem = SheetProblem(file.End);
        else if (Inside(file.Path, cursorsRoot))
            entry.File = file.Path.substr(cursorsRoot.size() + 1);
        else
            entry.File = "../" + file.Path.substr(root.size() + 1);
        FNames.push_back(std::move(entry));
    }
}

TXcursorThemeFolder::~TXcursorThemeFolder()
{
    ::close(FHandle);
}

// Failures are returned in Problem with an empty picture, not raised. A picture over the side
// limit still reports its nominal size and steps, since those are set before the limit is tested.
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
    // The strict comparison keeps the earlier image on a tie: asked for 28 with sizes 24 and 32 in
    // that order, both are 4 away and 24 stays.
    for (const TXcursorImage& image : images.Images())
        if (first == nullptr || std::abs(image.Size - size) < std::abs(first->Size - size))
            first = &image;
    if (first == nullptr) {
        picture.Problem = "no image";
        return picture;
    }
    picture.NominalSize = first->Size;
    // Counts the images sharing the chosen nominal size, wherever they stand in the file.
    picture.Steps = static_cast<int>(std::count_if(images.Images().begin(), images.Images().end(),
        [&](const TXcursorImage& image) { return image.Size == first->Size; }));
    const TXcursorPicture& shown = images.PictureOf(*first);
    // Checked before the pixels are allocated, which bounds the copy to 1024 by 1024.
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
