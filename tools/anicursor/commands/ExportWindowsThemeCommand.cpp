// anicursor export windows-theme: an Xcursor theme made into a Windows cursor set with its
// install.inf.
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/commands/ExportWindows.h"
#include "tools/anicursor/formats/WindowsSetupWrite.h"
#include "tools/anicursor/formats/WindowsTheme.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

namespace {

// No index.theme comes near this (those with every translation are a few KiB).
constexpr size_t MaxIndexThemeBytes = size_t { 1 } << 20;
// The themes a theme may pull in through Inherits=, itself counted.
constexpr size_t MaxInheritedThemes = 16;

struct TXTheme {
    // The theme's folder with every link in it resolved; its cursors are read only from inside it.
    std::string Root;
    // The name of the folder it was found as.
    std::string FolderName;
    // From index.theme's [Icon Theme]; empty where it says none.
    std::string Name;
    std::vector<std::string> Inherits;
};

std::string FolderName(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return vcl::ExtractFileName(folder);
}

std::optional<std::string> RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return std::nullopt;
    return std::string(resolved);
}

bool IsFolder(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
    int handle = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        if (errno != ENOENT)
            skipped.push_back(file + ": it cannot be read: " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info { };
    std::string bytes;
    bool regular = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && static_cast<uint64_t>(info.st_size) <= MaxIndexThemeBytes) {
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
        char buffer[65536];
        for (;;) {
            ssize_t got = ::read(handle, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || bytes.size() + static_cast<size_t>(got) > MaxIndexThemeBytes)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(handle);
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
void ReadIndexKeys(const std::string& text, TXTheme& theme)
{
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
            inGroup = line == "[Icon Theme]";
            continue;
        }
        size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        std::string_view key = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
        if (key == "Name" && theme.Name.empty()) {
            theme.Name = std::string(value);
        } else if (key == "Inherits" && theme.Inherits.empty()) {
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

std::optional<TXTheme> OpenXTheme(const std::string& folder, std::vector<std::string>& skipped)
{
    std::optional<std::string> root = RealPath(folder);
    if (!root || !IsFolder(*root))
        return std::nullopt;
    TXTheme theme;
    theme.Root = *root;
    theme.FolderName = FolderName(folder);
    if (std::optional<std::string> index = ReadIndexTheme(folder + "/index.theme", skipped))
        ReadIndexKeys(*index, theme);
    return theme;
}

// Where an inherited theme is looked for: beside the theme, then where libXcursor looks
// ($XCURSOR_PATH, else its usual folders).
std::vector<std::string> ThemeFolders(const std::string& besideRoot)
{
    std::vector<std::string> folders { vcl::ExtractFilePath(besideRoot) };
    const char* path = std::getenv("XCURSOR_PATH");
    const char* home = std::getenv("HOME");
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

// The theme and the themes it inherits from, depth first as libXcursor takes them, each once.
std::vector<TXTheme> ThemeChain(const TXTheme& theme, std::vector<std::string>& skipped)
{
    std::vector<TXTheme> chain;
    std::set<std::string> seen;
    std::function<void(const TXTheme&)> add = [&](const TXTheme& next) {
        if (chain.size() >= MaxInheritedThemes || !seen.insert(next.Root).second)
            return;
        chain.push_back(next);
        std::vector<std::string> folders = ThemeFolders(next.Root);
        for (const std::string& name : next.Inherits) {
            if (name.find('/') != std::string::npos || name == "." || name == "..") {
                skipped.push_back(next.FolderName + "/index.theme: the inherited theme '" + name
                    + "' is no theme name; it was passed over");
                continue;
            }
            for (const std::string& folder : folders)
                if (std::optional<TXTheme> found = OpenXTheme(folder + name, skipped)) {
                    add(*found);
                    break;
                }
        }
    };
    add(theme);
    return chain;
}

struct TRoleCursor {
    TCursorRole Role = TCursorRole::Arrow;
    // The X name it was found under and the theme that has it.
    std::string XName;
    const TXTheme* Theme = nullptr;
    TWindowsCursor Cursor;
};

// The cursor of the role: the first of its X names that a theme of the chain has, the themes
// taken in order. A name whose link leaves its theme's folder is passed over, as is one that
// makes no Windows cursor (the next name is tried), each said in skipped.
std::optional<TRoleCursor> RoleCursor(TCursorRole role, const std::vector<TXTheme>& chain,
    const TScaleOptions& scale, std::vector<std::string>& skipped)
{
    for (const TXTheme& theme : chain) {
        std::set<std::string> tried;
        for (const char* name : XCursorNames(role)) {
            std::string file = theme.Root + "/cursors/" + name;
            struct stat info { };
            if (::lstat(file.c_str(), &info) != 0)
                continue;
            std::string shown = theme.FolderName + "/cursors/" + name;
            std::optional<std::string> real = RealPath(file);
            if (!real) {
                skipped.push_back(
                    shown + " (" + RoleName(role) + "): it is a link to nothing; it was passed over");
                continue;
            }
            if (real->rfind(theme.Root + "/", 0) != 0) {
                skipped.push_back(shown + " (" + RoleName(role) + "): it is a link to '" + *real
                    + "', outside the theme; it was passed over");
                continue;
            }
            if (!tried.insert(*real).second)
                continue;
            try {
                return TRoleCursor { role, name, &theme, WindowsCursorOfXcursorFile(*real, scale) };
            } catch (const std::exception& error) {
                skipped.push_back(shown + " (" + RoleName(role) + "): " + error.what());
            }
        }
    }
    return std::nullopt;
}

// The folder that the set will replace: absent, empty or a set already (it holds install.inf),
// and no link, so that nothing outside it is ever written or removed.
void CheckSetFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0)
        return;
    if (S_ISLNK(info.st_mode))
        throw vcl::Exception("'" + folder
            + "' is a symbolic link; a cursor set is written only in place of a folder, never through a "
              "link");
    if (!S_ISDIR(info.st_mode))
        throw vcl::Exception("'" + folder + "' exists and is no folder");
    std::string setup = folder + "/install.inf";
    if (::lstat(setup.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return;
    std::error_code error;
    if (!std::filesystem::is_empty(folder, error) || error)
        throw vcl::Exception("'" + folder
            + "' is a folder that holds no Windows cursor set (no install.inf); a set replaces only a set "
              "or an empty folder");
}

// The scheme's name as the control panel lists it: one line of printable text, cut short (at a
// character's start) where it is longer than any list shows.
std::string SchemeName(const std::string& given)
{
    constexpr size_t Longest = 128;
    std::string name = PrintableLine(given);
    if (name.size() > Longest) {
        size_t end = Longest;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return name;
}

} // namespace

int ExportWindowsTheme(const std::vector<std::string>& args)
{
    TScaleOptions scale;
    std::vector<std::string> rest;
    std::string scaleProblem;
    if (!TakeScaleOptions(args, rest, scale, scaleProblem))
        return UsageError(ExportWindowsThemeUsage, scaleProblem);
    TArguments arguments({}, { "-o", "--name" });
    if (!arguments.Parse(rest))
        return UsageError(ExportWindowsThemeUsage, arguments.Error());
    if (arguments.Operands().size() != 1)
        return UsageError(ExportWindowsThemeUsage,
            arguments.Operands().empty() ? "no X cursor theme folder given" : "more than one folder given");
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(ExportWindowsThemeUsage, "no output folder given (-o DIR)");
    const std::string& source = arguments.Operands()[0];

    std::vector<std::string> skipped;
    std::optional<TXTheme> theme = OpenXTheme(source, skipped);
    if (!theme)
        return Refused("'" + source + "' is no folder that can be read");
    std::vector<TXTheme> chain = ThemeChain(*theme, skipped);
    std::string name = SchemeName(
        arguments.Value("--name").value_or(!theme->Name.empty() ? theme->Name : theme->FolderName));
    auto sayWhatWasSkipped = [&] {
        for (const std::string& line : skipped)
            std::fprintf(stderr, "anicursor: skipped: %s\n", PrintableText(line).c_str());
    };

    std::vector<TRoleCursor> found;
    {
        TProgress progress("export windows-theme", CursorRoleCount);
        for (int role = 0; role < CursorRoleCount; ++role) {
            auto which = static_cast<TCursorRole>(role);
            progress.Step(RoleName(which));
            if (std::optional<TRoleCursor> cursor = RoleCursor(which, chain, scale, skipped))
                found.push_back(std::move(*cursor));
            else if (!XCursorNames(which).empty())
                skipped.push_back(std::string("the ") + RoleName(which) + " role: no theme of "
                    + theme->FolderName + " has a cursor of its X names (" + XCursorNames(which)[0]
                    + ", ...)");
        }
    }
    if (found.empty()) {
        sayWhatWasSkipped();
        return Refused("'" + source
            + "' holds no cursor of a Windows role (no cursors/left_ptr, watch, text, ...); "
              "nothing written");
    }
    try {
        CheckSetFolder(*output);
        TNewFolder folder(*output);
        std::vector<TThemeCursor> files;
        for (const TRoleCursor& cursor : found) {
            std::string file = std::string(RoleName(cursor.Role)) + cursor.Cursor.Extension();
            WriteOutputFile(folder.Path() + "/" + file, cursor.Cursor.Bytes, TLinkPolicy::Replace);
            files.push_back({ cursor.Role, file });
        }
        WriteOutputFile(folder.Path() + "/install.inf", WindowsSetupFile(name, files), TLinkPolicy::Replace);
        folder.Commit();
    } catch (const std::exception& error) {
        sayWhatWasSkipped();
        return Refused(source + ": " + error.what());
    }
    sayWhatWasSkipped();
    std::printf("cursor set %s in %s: %zu cursors\n", QuotedText(name).c_str(),
        PrintableText(*output).c_str(), found.size());
    for (const TRoleCursor& cursor : found) {
        std::string from
            = cursor.Theme == &chain.front() ? "" : ", from " + PrintableText(cursor.Theme->FolderName);
        std::printf("  %s%s (%s%s)\n", RoleName(cursor.Role), cursor.Cursor.Extension(),
            PrintableText(cursor.XName).c_str(), from.c_str());
    }
    return ExitOk;
}

} // namespace anicursor
