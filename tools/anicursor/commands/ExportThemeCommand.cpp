// anicursor export theme: a Windows cursor set made into an Xcursor theme.
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/formats/CursorScaling.h"
#include "tools/anicursor/formats/ThemeInstall.h"
#include "tools/anicursor/formats/ThemeManifest.h"
#include "tools/anicursor/formats/WindowsTheme.h"
#include "tools/anicursor/formats/XcursorFile.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace anicursor {

namespace {

// The folder's own name, for a theme that names itself nowhere.
std::string FolderName(std::string folder)
{
    // Trailing slashes go first, because the part after the last slash would otherwise be empty:
    // "sets/Dark//" gives "Dark". The size test leaves a lone "/" as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return vcl::ExtractFileName(folder);
}

// The folder that the theme will replace: absent, empty or a theme already, and itself, its
// cursors folder too, no link, so that nothing outside it is ever written or removed.
void CheckThemeFolder(std::string folder)
{
    if (!ReplacedFolderExists(folder, "a theme"))
        return;
    struct stat info { };
    std::string cursors = folder + "/cursors";
    // lstat looks at the entry itself, where stat would follow a link and hide it from the next
    // test.
    bool haveCursors = ::lstat(cursors.c_str(), &info) == 0;
    if (haveCursors && S_ISLNK(info.st_mode))
        throw vcl::Exception(
            "'" + cursors + "' is a symbolic link; a theme whose cursors lie elsewhere is not replaced");
    if (haveCursors && !S_ISDIR(info.st_mode))
        throw vcl::Exception("'" + cursors + "' exists and is no folder");
    std::string index = folder + "/index.theme";
    // Here cursors, if it exists, is a real folder. Either it or an entry named index.theme is
    // enough to take the folder for a theme.
    if (haveCursors || ::lstat(index.c_str(), &info) == 0)
        return;
    // Neither mark of a theme was found, so only an empty folder may still be replaced.
    if (!IsEmptyFolder(folder))
        throw vcl::Exception("'" + folder
            + "' is a folder that holds no cursor theme (no index.theme, no cursors/); a theme replaces "
              "only a theme or an empty folder");
}

// Says how to select the installed theme and whether libXcursor finds it: a theme the loader
// does not find stays installed, and the exit status says that it is not usable as it is.
int ReportInstalledTheme(const std::string& name, const std::string& iconFolder)
{
    std::string instructions = SelectionInstructions(name);
    for (size_t start = 0, end = 0; start < instructions.size(); start = end + 1) {
        end = instructions.find('\n', start);
        std::printf("%s\n", PrintableText(instructions.substr(start, end - start)).c_str());
    }
    TInstallCheck check = CheckInstalledTheme(name, iconFolder);
    for (const std::string& line : check.Lines)
        std::printf("libXcursor's theme loader, theme %s in %s: %s\n", QuotedText(name).c_str(),
            PrintableText(iconFolder).c_str(), PrintableText(line).c_str());
    // This is only a note and leaves the exit status alone. The suggested value puts the icon
    // folder before the path in use, so the other folders are still searched.
    if (!check.OnUserPath)
        std::fprintf(stderr,
            "anicursor: note: libXcursor here searches %s, which does not hold %s: for X programs that "
            "use it, set XCURSOR_PATH=%s\n",
            PrintableText(check.UserPath).c_str(), PrintableText(iconFolder).c_str(),
            PrintableText(ShellWord(iconFolder + ":" + check.UserPath)).c_str());
    if (check.Found)
        return ExitOk;
    return Refused("the theme " + QuotedText(name)
        + " is installed, but libXcursor's theme loader does not find "
          "left_ptr and watch in it (the set has no Arrow or no Wait cursor that could be converted)");
}

} // namespace

// Goes in phases: check the options, read the set, settle name and destination, build the theme in
// a new folder, and commit it. A cursor that cannot be converted is set aside in skipped and the
// loop goes on; an exception outside the inner try blocks ends the export with a refusal.
int ExportTheme(const std::vector<std::string>& args)
{
    TScaleOptions scale;
    std::vector<std::string> rest;
    std::string scaleProblem;
    // The scale options are taken out first and the remaining arguments land in rest, because the
    // TArguments below is not told of them.
    if (!TakeScaleOptions(args, rest, scale, scaleProblem))
        return UsageError(ExportThemeUsage, scaleProblem);
    TArguments arguments({ "--install" }, { "-o", "--name", "--inherits", "--manifest", "--write-manifest" });
    if (!arguments.Parse(rest))
        return UsageError(ExportThemeUsage, arguments.Error());
    if (arguments.Operands().size() != 1)
        return UsageError(ExportThemeUsage,
            arguments.Operands().empty() ? "no Windows cursor folder given" : "more than one folder given");
    auto output = arguments.Value("-o");
    const bool install = arguments.Flag("--install");
    const auto manifestOut = arguments.Value("--write-manifest");
    if (install && output)
        return UsageError(ExportThemeUsage,
            "-o DIR and --install do not go together: --install writes into "
            "the icon folder, $XDG_DATA_HOME/icons/NAME");
    // A manifest alone is a complete job, so --write-manifest makes the output folder optional.
    if (!install && !manifestOut && (!output || output->empty()))
        return UsageError(ExportThemeUsage, "no output folder given (-o DIR, or --install)");
    // Catches an empty -o given together with --write-manifest, which the test above lets through.
    if (output && output->empty())
        return UsageError(ExportThemeUsage, "no output folder given (-o DIR, or --install)");
    if (manifestOut && manifestOut->empty())
        return UsageError(ExportThemeUsage, "no manifest file given (--write-manifest FILE)");
    // An export prints its report on standard output too, and the two texts would mix.
    if (manifestOut && IsStandardOutput(*manifestOut) && (install || output))
        return UsageError(
            ExportThemeUsage, "--write-manifest - writes to standard output only without -o or --install");
    const std::string& source = arguments.Operands()[0];
    UseHeadlessBackend();

    TWindowsTheme theme;
    TThemeManifest manifest;
    try {
        // A given manifest decides the roles of the files; otherwise the set is read by itself.
        // Without one, manifest keeps its empty name and parents, so the choices below fall
        // through to their next source.
        if (auto manifestIn = arguments.Value("--manifest")) {
            manifest = ReadThemeManifest(*manifestIn);
            theme = ReadWindowsThemeFiles(source, manifest.Roles);
        } else {
            theme = ReadWindowsTheme(source);
        }
    } catch (const std::exception& error) {
        return Refused(error.what());
    }
    // The first source that has a name wins: --name, the manifest, the set, then the source
    // folder. value_or steps in only where the option is absent, so an empty --name counts as
    // given.
    std::string name = arguments.Value("--name").value_or(!manifest.Name.empty() ? manifest.Name
            : !theme.Name.empty()                                                ? theme.Name
                                                                                 : FolderName(source));
    std::string inherits
        = arguments.Value("--inherits")
              .value_or(!manifest.Inherits.empty() ? manifest.Inherits : std::string(DefaultInheritedTheme));
    std::string iconFolder;
    try {
        // The list is taken apart and joined again before the manifest or index.theme gets it, so
        // both receive the same text.
        inherits = JoinedThemes(InheritedThemes(inherits));
        if (install) {
            // Only an installed theme is checked, because there the name becomes a folder name
            // under the icon folder; with -o it is just text inside the files.
            if (std::string problem = ThemeNameProblem(name); !problem.empty())
                throw vcl::Exception("the theme cannot be installed as '" + name + "': " + problem
                    + "; give it a name with --name NAME");
            iconFolder = UserIconFolder();
        }
        // Written before the theme folder is touched. With neither -o nor --install the command
        // ends here.
        if (manifestOut) {
            WriteOutputFile(*manifestOut, ThemeManifestText(name, inherits, theme.Cursors));
            if (!install && !output) {
                for (const std::string& line : theme.Skipped)
                    std::fprintf(stderr, "anicursor: skipped: %s\n", PrintableText(line).c_str());
                // Standard output then holds the manifest and nothing else, so the summary line is
                // left out.
                if (IsStandardOutput(*manifestOut))
                    return ExitOk;
                std::printf("manifest of %s in %s: %zu roles\n", PrintableText(source).c_str(),
                    PrintableText(*manifestOut).c_str(), theme.Cursors.size());
                return ExitOk;
            }
        }
        if (install) {
            std::filesystem::create_directories(iconFolder);
            // --install together with -o was refused above, so this replaces no given folder. From
            // here on both ways share the same code.
            output = iconFolder + "/" + name;
        }
    } catch (const std::exception& error) {
        return Refused(error.what());
    }
    // Starts with what the set's reader passed over; the loop below adds the cursors that fail to
    // convert.
    std::vector<std::string> skipped = theme.Skipped;
    std::vector<std::string> written;
    std::unique_ptr<TNewFolder> themeFolder;
    try {
        // The destination is checked before the new folder is made, so a refusal leaves it as it
        // was.
        CheckThemeFolder(*output);
        themeFolder = std::make_unique<TNewFolder>(*output);
        themeFolder->MakeFolder("cursors");
    } catch (const std::exception& error) {
        return Refused(error.what());
    }
    // Captures skipped by reference, so it also prints lines added after this point. Both the
    // failing and the successful end call it.
    auto sayWhatWasSkipped = [&] {
        for (const std::string& line : skipped)
            std::fprintf(stderr, "anicursor: skipped: %s\n", PrintableText(line).c_str());
    };
    try {
        TProgress progress("export theme", theme.Cursors.size());
        // The X names taken so far, over all cursors of the set.
        std::set<std::string> made;
        for (const TThemeCursor& cursor : theme.Cursors) {
            progress.Step(cursor.File);
            const std::vector<const char*>& names = XCursorNames(cursor.Role);
            if (names.empty()) {
                skipped.push_back(cursor.File + ": the " + std::string(RoleName(cursor.Role))
                    + " cursor has no X cursor name");
                continue;
            }
            std::unique_ptr<vcl::TStream> file;
            try {
                file = OpenThemeFile(theme, cursor.File);
            } catch (const vcl::Exception& error) {
                skipped.push_back(cursor.File + ": " + error.Message());
                continue;
            }
            // No cursor file may pass what a 32-bit RIFF size can say; it is refused before it is read.
            if (file->Size() > std::numeric_limits<int32_t>::max()) {
                skipped.push_back(cursor.File + ": it is larger than the 2 GiB that a cursor file may have");
                continue;
            }
            // The reader's own message of a file it refuses starts on a clean line.
            progress.Clear();
            TLoadedCursor loaded = LoadCursorFile(*file, true);
            progress.Show();
            if (!loaded.Cursor) {
                skipped.push_back(cursor.File + ": " + loaded.Reason);
                continue;
            }
            TXcursorImages images;
            // Trouble with converting or scaling costs only this cursor.
            try {
                images = XcursorImagesOf(*loaded.Cursor, loaded.Read);
                ScaleXcursorImages(images, scale);
            } catch (const vcl::Exception& error) {
                skipped.push_back(cursor.File + ": " + error.Message());
                continue;
            }
            // Made straight in the new folder, which is this export's alone until it is put in place.
            const std::string folder = "cursors/";
            // Outside the inner try blocks on purpose of scope: a failed write ends the whole
            // export, since it concerns the new folder and not this one cursor.
            WriteXcursorFile(*themeFolder, folder + names[0], images);
            made.insert(names[0]);
            // The first name is the real file and the others are links to it. For names a, b and
            // c, cursors/a holds the images while b and c point to plain "a" beside them. A name
            // that an earlier cursor took is left alone.
            for (size_t i = 1; i < names.size(); ++i)
                if (made.insert(names[i]).second)
                    themeFolder->WriteLink(folder + names[i], names[0]);
            written.push_back(
                std::string(names[0]) + " (" + RoleName(cursor.Role) + ", " + cursor.File + ")");
        }
        progress.Clear();
        // Thrown before index.theme and Commit, so a theme without cursors never takes the place
        // of an existing one.
        if (written.empty())
            throw vcl::Exception("no cursor of the set could be converted; nothing written");
        // PrintableLine keeps each value on one line; a line break in a name would otherwise start
        // a new key in index.theme.
        std::string index = "[Icon Theme]\nName=" + PrintableLine(name) + "\nComment="
            + PrintableLine("Converted by anicursor from the Windows cursor set " + FolderName(source))
            + "\nInherits=" + inherits + "\n";
        themeFolder->WriteFile("index.theme", index);
        // Must stay last: it puts the folder in place, which by now holds the cursors, their links
        // and index.theme.
        themeFolder->Commit();
    } catch (const std::exception& error) {
        sayWhatWasSkipped();
        return Refused(source + ": " + error.what());
    }
    sayWhatWasSkipped();
    std::printf("theme %s in %s: %zu cursors\n", QuotedText(PrintableLine(name)).c_str(),
        PrintableText(*output).c_str(), written.size());
    for (const std::string& line : written)
        std::printf("  %s\n", PrintableText(line).c_str());
    // A theme written with -o is not looked up through libXcursor; only an installed one is, and
    // that lookup then decides the exit status.
    if (!install)
        return ExitOk;
    return ReportInstalledTheme(name, iconFolder);
}

} // namespace anicursor
