/*
 * Checks the names of Xcursor themes, words what the user is told about them, and tests an
 * installed theme with libXcursor itself. InheritedThemes puts each entry of a list through
 * ThemeNameProblem, and SelectionInstructions puts the name through ShellWord for the commands it
 * prints. CheckInstalledTheme first learns the user's search path from a child process, and only
 * then narrows XCURSOR_PATH to one folder and loads two cursors. That order matters, because the
 * child inherits the environment and libXcursor keeps its first answer. XCURSOR_PATH stays changed
 * in the process afterwards.
 */
#include "tools/anicursor/formats/ThemeInstall.h"

#include "platform/Classes/SysUtils.h"

#include <X11/Xcursor/Xcursor.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace anicursor {

namespace {

// The size asked of the loader: X's own default; the loader takes the nearest the theme has.
constexpr int CheckedSize = 24;

bool HasControlCharacter(const std::string& text)
{
    for (char c : text) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would count as below
        // 0x20 without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

std::string Trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // For " Adwaita " begin is 1 and the last letter is at 7, so 7 characters are taken.
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The path that libXcursor searches in this environment, as libXcursor itself says: asked in a
// child process, because libXcursor keeps its first answer for the rest of the process.
std::string LibraryPathOfUser()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    // When fork fails, child is -1: the parent then neither reads nor waits, and returns an empty
    // path.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const char* path = XcursorLibraryPath();
        size_t length = path != nullptr ? std::strlen(path) : 0;
        // A pipe may take only part of the text at once, so the rest is offered again until
        // nothing is left or a write fails.
        while (length > 0) {
            ssize_t wrote = ::write(pipeEnds[1], path, length);
            if (wrote <= 0)
                break;
            path += wrote;
            length -= static_cast<size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent's copy of the write end had to be closed before reading: read reports the end
    // only when no writer is left, so the loop below would otherwise wait forever.
    std::string path;
    if (child > 0)
        for (;;) {
            char buffer[4096];
            ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            path.append(buffer, static_cast<size_t>(got));
        }
    ::close(pipeEnds[0]);
    if (child > 0) {
        int status = 0;
        // Collects the ended child so that it does not stay behind as a zombie; a signal during
        // the wait only starts it again.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }
    return path;
}

// Whether a folder of the path, '~' standing for $HOME as libXcursor reads it, is the folder.
bool PathHolds(const std::string& path, const std::string& folder)
{
    // Folders are compared by device and inode, not by spelling, so a symbolic link or a trailing
    // slash on either side still matches. A folder that does not exist is on no path.
    struct stat wanted { };
    if (::stat(folder.c_str(), &wanted) != 0)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == std::string::npos)
            colon = path.size();
        std::string entry = path.substr(start, colon - start);
        // Moved on before the entry is looked at, since the continue below would otherwise meet
        // the same entry again without end.
        start = colon + 1;
        if (!entry.empty() && entry[0] == '~') {
            const char* home = std::getenv("HOME");
            if (home == nullptr)
                continue;
            // With HOME=/home/me, "~/.icons" becomes "/home/me/.icons"; without HOME such an entry
            // is skipped.
            entry = home + entry.substr(1);
        }
        struct stat info { };
        if (!entry.empty() && ::stat(entry.c_str(), &info) == 0 && info.st_dev == wanted.st_dev
            && info.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

} // namespace

// Works from a list of characters known to be plain, so a blank, '$', '~' or any byte outside
// ASCII leads to quoting.
std::string ShellWord(const std::string& text)
{
    // An empty text is quoted too, as '', because a bare one would vanish from the command line.
    bool plain = !text.empty();
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '/'))
            plain = false;
    if (plain)
        return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ThemeNameProblem(const std::string& name)
{
    if (name.empty())
        return "a theme's name cannot be empty";
    // Joined to an icon folder, these would mean that folder itself or its parent.
    if (name == "." || name == "..")
        return "'" + name + "' names a folder of its own, not a theme";
    if (name.find('/') != std::string::npos)
        return "a theme's name is a folder's name and holds no '/'";
    if (HasControlCharacter(name))
        return "a theme's name holds no control characters";
    return {};
}

std::vector<std::string> InheritedThemes(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The comparison includes the end, so the text after the last comma is an entry even when it
    // is empty. An empty list, "A," and "A,,B" are therefore all refused with the empty-name
    // problem, not shortened.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string name = Trimmed(list.substr(start, comma - start));
        start = comma + 1;
        if (std::string problem = ThemeNameProblem(name); !problem.empty())
            throw vcl::Exception(vcl::Format(
                "'%s' is no list of theme names to inherit from: %s", list.c_str(), problem.c_str()));
        names.push_back(name);
    }
    return names;
}

std::string JoinedThemes(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        // An empty list marks the first name; this relies on no name being empty, which
        // InheritedThemes ensures for the names it returns.
        if (!list.empty())
            list += ',';
        list += name;
    }
    return list;
}

std::string UserIconFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/icons";
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, or the result would be a folder directly under the root.
    if (home == nullptr || home[0] == '\0')
        throw vcl::Exception(
            "neither XDG_DATA_HOME nor HOME is set: there is no icon folder to install into");
    return std::string(home) + "/.local/share/icons";
}

std::string SelectionInstructions(const std::string& name)
{
    // Only the shell commands get the quoted word; the lines for kcminputrc and index.theme get
    // the bare name, since no shell reads them and quotes would become part of it.
    const std::string word = ShellWord(name);
    return "To use it:\n"
           "  GNOME:   gsettings set org.gnome.desktop.interface cursor-theme "
        + word
        + "\n"
          "  KDE:     plasma-apply-cursortheme "
        + word + "   (or in ~/.config/kcminputrc: [Mouse] cursorTheme=" + name
        + ")\n"
          "  plain X: in ~/.icons/default/index.theme: [Icon Theme] Inherits="
        + name + "\n           or XCURSOR_THEME=" + word + " in the environment of X programs\n";
}

TInstallCheck CheckInstalledTheme(const std::string& name, const std::string& iconFolder)
{
    TInstallCheck check;
    // Must come before setenv below, or the child would report the narrowed path and not the
    // user's. It also must not ask libXcursor in this process, whose kept answer would then make
    // the setenv useless.
    check.UserPath = LibraryPathOfUser();
    check.OnUserPath = PathHolds(check.UserPath, iconFolder);
    ::setenv("XCURSOR_PATH", iconFolder.c_str(), 1);
    check.Found = true;
    for (const char* cursor : { "left_ptr", "watch" }) {
        XcursorImages* images = XcursorLibraryLoadImages(cursor, name.c_str(), CheckedSize);
        if (images != nullptr && images->nimage > 0) {
            check.Lines.push_back(vcl::Format("%s: found (%d x %d, %d image%s)", cursor,
                static_cast<int>(images->images[0]->width), static_cast<int>(images->images[0]->height),
                images->nimage, images->nimage == 1 ? "" : "s"));
        } else {
            // One missing cursor is enough to clear Found, but the loop goes on so that Lines
            // reports on both.
            check.Found = false;
            check.Lines.push_back(std::string(cursor) + ": not found in the theme");
        }
        // Outside the branches above, so that a set holding no images is released as well.
        if (images != nullptr)
            XcursorImagesDestroy(images);
    }
    return check;
}

} // namespace anicursor
