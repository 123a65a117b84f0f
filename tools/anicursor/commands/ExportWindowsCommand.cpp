// anicursor export windows: Xcursor files made into Windows cursors (.cur, .ani).
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/commands/ExportWindows.h"
#include "tools/anicursor/formats/XcursorRead.h"

#include <map>

namespace anicursor {

// Makes Windows cursors out of Xcursor files. WindowsCursorOfXcursorFile handles one file by
// reading, scaling and converting it, and ExportWindows runs it over the operands and writes each
// result into the output folder. A file that fails is reported and the loop goes on, so the exit
// status can say refused although other cursors were written.
TWindowsCursor WindowsCursorOfXcursorFile(const std::string& fileName, const TScaleOptions& scale)
{
    TXcursorImages images = ReadXcursorFile(fileName);
    // Errors of scaling and converting get the file's name put in front here; those of reading
    // pass through as they are.
    try {
        ScaleXcursorImages(images, scale);
        return WindowsCursorOf(images);
    } catch (const vcl::Exception& error) {
        throw vcl::Exception(fileName + ": " + error.Message());
    }
}

int ExportWindows(const std::vector<std::string>& args)
{
    TScaleOptions scale;
    std::vector<std::string> rest;
    std::string scaleProblem;
    if (!TakeScaleOptions(args, rest, scale, scaleProblem))
        return UsageError(ExportWindowsUsage, scaleProblem);
    TArguments arguments({}, { "-o" });
    if (!arguments.Parse(rest))
        return UsageError(ExportWindowsUsage, arguments.Error());
    int exit = ExitOk;
    auto folder = ExportFolder(arguments, ExportWindowsUsage, "no Xcursor file given", exit);
    // Without a folder, the status to return is the one left in exit.
    if (!folder)
        return exit;
    bool refused = false;
    std::map<std::string, std::string> writtenFrom;
    TProgress progress("export windows", arguments.Operands().size());
    for (const std::string& file : arguments.Operands()) {
        progress.Step(vcl::ExtractFileName(file));
        // X cursor files have no extension: the whole name is the cursor's.
        std::string name = vcl::ExtractFileName(file);
        try {
            // An operand such as "dir/" has an empty last part, which would give a file named by
            // its extension alone.
            if (name.empty() || name == "." || name == "..")
                throw vcl::Exception(file + ": the file's name makes no cursor name");
            TWindowsCursor cursor = WindowsCursorOfXcursorFile(file, scale);
            std::string written = name + cursor.Extension();
            // Operands a/watch and b/watch make the same output name when their extensions agree.
            // The second is refused, so it does not overwrite the first.
            if (auto earlier = writtenFrom.find(written); earlier != writtenFrom.end())
                throw vcl::Exception(
                    vcl::Format("%s: its cursor '%s' was just written from %s; export it into "
                                "another folder",
                        file.c_str(), written.c_str(), earlier->second.c_str()));
            // A link at the name is replaced, never written through: the folder's files stay in it.
            WriteOutputFile(*folder + "/" + written, cursor.Bytes, TLinkPolicy::Replace);
            // Recorded after the write, so a failed file does not block a later one of the same
            // name.
            writtenFrom.emplace(written, file);
        } catch (const std::exception& error) {
            progress.Clear();
            Refused(error.what());
            refused = true;
        }
    }
    return refused ? ExitRefused : ExitOk;
}

} // namespace anicursor
