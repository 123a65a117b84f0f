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
#include "tools/anicursor/formats/XcursorTheme.h"

#include <cstdio>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace anicursor {

namespace {

struct TRoleCursor {
    TCursorRole Role = TCursorRole::Arrow;
    // The X name it was found under and the theme that has it.
    std::string XName;
    const TXcursorTheme* Theme = nullptr;
    TWindowsCursor Cursor;
};

// The cursor of the role: the first of its X names that a theme of the chain has, the themes
// taken in order. A name whose link leaves its theme's folder is passed over, as is one that
// makes no Windows cursor (the next name is tried), each said in skipped.
std::optional<TRoleCursor> RoleCursor(TCursorRole role, const std::vector<TXcursorTheme>& chain,
    const TScaleOptions& scale, std::vector<std::string>& skipped)
{
    for (const TXcursorTheme& theme : chain) {
        std::set<std::string> tried;
        for (const char* name : XCursorNames(role)) {
            TThemeFile file = FollowThemeLinks(theme.Root, theme.Root + "/cursors/" + name);
            if (file.End == TThemeLinkEnd::Absent)
                continue;
            std::string shown = theme.FolderName + "/cursors/" + name;
            if (file.End == TThemeLinkEnd::Nothing || file.End == TThemeLinkEnd::Ring) {
                skipped.push_back(
                    shown + " (" + RoleName(role) + "): it is a link to nothing; it was passed over");
                continue;
            }
            if (file.End == TThemeLinkEnd::OutOfTheme) {
                skipped.push_back(shown + " (" + RoleName(role) + "): it is a link to '" + file.Path
                    + "', outside the theme; it was passed over");
                continue;
            }
            if (!tried.insert(file.Path).second)
                continue;
            try {
                return TRoleCursor { role, name, &theme, WindowsCursorOfXcursorFile(file.Path, scale) };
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
    if (!ReplacedFolderExists(folder, "a cursor set"))
        return;
    struct stat info { };
    std::string setup = folder + "/install.inf";
    if (::lstat(setup.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return;
    if (!IsEmptyFolder(folder))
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
    std::optional<TXcursorTheme> theme = OpenXcursorTheme(source, skipped);
    if (!theme)
        return Refused("'" + source + "' is no folder that can be read");
    std::vector<TXcursorTheme> chain = XcursorThemeChain(*theme, skipped);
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
