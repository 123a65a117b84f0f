// anicursor export theme: a Windows cursor set made into an Xcursor theme.
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/ExportCommand.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/WindowsTheme.h"
#include "tools/anicursor/XcursorFile.h"

#include <cstdio>
#include <set>

namespace anicursor {

namespace {

// The folder's own name, for a theme that names itself nowhere.
std::string FolderName(std::string folder)
{
    // Without this, "Cursors/Blue/" would give an empty name, as nothing follows the last slash;
    // now it gives "Blue". The size test keeps a lone "/" and also guards back() against an empty
    // string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return vcl::ExtractFileName(folder);
}

// A name for index.theme: one line, no control characters.
std::string ThemeText(const std::string& text)
{
    std::string out;
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // count as below 0x20 and turn into spaces.
    for (char c : text)
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
}

} // namespace

// A cursor that cannot be loaded, converted or named is put on the skipped list with its reason,
// and the rest go on. The run is refused if the set cannot be read, if writing fails, or if no
// cursor at all came through.
int ExportTheme(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--name" });
    if (!arguments.Parse(args))
        return UsageError(ExportThemeUsage, arguments.Error());
    if (arguments.Operands().size() != 1)
        return UsageError(ExportThemeUsage,
            arguments.Operands().empty() ? "no Windows cursor folder given" : "more than one folder given");
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(ExportThemeUsage, "no output folder given (-o DIR)");
    const std::string& source = arguments.Operands()[0];
    UseHeadlessBackend();

    TWindowsTheme theme;
    try {
        theme = ReadWindowsTheme(source);
    } catch (const std::exception& error) {
        return Refused(error.what());
    }
    // The option comes first, then the name the set gives itself, then the folder's name.
    std::string name
        = arguments.Value("--name").value_or(!theme.Name.empty() ? theme.Name : FolderName(source));
    // Starts with what the reader of the set already left out, so that one list reports the skips
    // of both stages.
    std::vector<std::string> skipped = theme.Skipped;
    std::vector<std::string> written;
    try {
        MakeOutputFolder(*output + "/cursors");
        TProgress progress("export theme", theme.Cursors.size());
        // Holds the names made so far in this run. An alias is linked only if its name is not yet
        // in here, so it cannot displace a cursor or link made earlier.
        std::set<std::string> made;
        for (const TThemeCursor& cursor : theme.Cursors) {
            progress.Step(cursor.File);
            const std::vector<const char*>& names = XCursorNames(cursor.Role);
            // The first name is the file and the others are its aliases, so names[0] below needs a
            // list that is not empty.
            if (names.empty()) {
                skipped.push_back(cursor.File + ": the " + std::string(RoleName(cursor.Role))
                    + " cursor has no X cursor name");
                continue;
            }
            // The reader's own message of a file it refuses starts on a clean line.
            progress.Clear();
            TLoadedCursor loaded = LoadCursorFile(source + "/" + cursor.File, true);
            progress.Show();
            if (!loaded.Cursor) {
                skipped.push_back(cursor.File + ": " + loaded.Reason);
                continue;
            }
            TXcursorImages images;
            try {
                // Only the conversion sits in this inner try. A failing write further down reaches
                // the outer catch and ends the export, as it would likely concern the output
                // folder and not this one cursor.
                images = XcursorImagesOf(*loaded.Cursor);
            } catch (const vcl::Exception& error) {
                skipped.push_back(cursor.File + ": " + error.Message());
                continue;
            }
            std::string folder = *output + "/cursors/";
            WriteXcursorFile(folder + names[0], images);
            made.insert(names[0]);
            // The link's target is the bare first name, since both lie in the same folder; no
            // output path gets into it that would be wrong after the theme is copied elsewhere.
            for (size_t i = 1; i < names.size(); ++i)
                if (made.insert(names[i]).second)
                    WriteOutputLink(folder + names[i], names[0]);
            written.push_back(
                std::string(names[0]) + " (" + RoleName(cursor.Role) + ", " + cursor.File + ")");
        }
        progress.Clear();
        // Thrown before index.theme is written, so a run that converted nothing writes no index
        // for an empty theme.
        if (written.empty())
            throw vcl::Exception("no cursor of the set could be converted");
        // index.theme holds one key per line, so a line break inside the name would start a new
        // line of the file; ThemeText turns it into a space.
        std::string index = "[Icon Theme]\nName=" + ThemeText(name) + "\nComment="
            + ThemeText("Converted by anicursor from the Windows cursor set " + FolderName(source)) + "\n";
        WriteOutputFile(*output + "/index.theme", index);
    } catch (const std::exception& error) {
        // The reasons are printed on failure too, since they are what explains a set of which
        // nothing could be converted.
        for (const std::string& line : skipped)
            std::fprintf(stderr, "anicursor: skipped: %s\n", line.c_str());
        return Refused(source + ": " + error.what());
    }
    for (const std::string& line : skipped)
        std::fprintf(stderr, "anicursor: skipped: %s\n", line.c_str());
    std::printf(
        "theme \"%s\" in %s: %zu cursors\n", ThemeText(name).c_str(), output->c_str(), written.size());
    for (const std::string& line : written)
        std::printf("  %s\n", line.c_str());
    return ExitOk;
}

} // namespace anicursor
