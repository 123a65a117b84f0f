// anicursor export xcursor: one Xcursor file per cursor, for X11 and Wayland desktops.
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/formats/CursorScaling.h"
#include "tools/anicursor/formats/XcursorFile.h"

#include <map>

namespace anicursor {

// Converts each operand, a Windows cursor file, into an Xcursor file named after it without the
// extension. Each file is loaded, turned into Xcursor images, scaled and written into the output
// folder. A failure is reported and the next file is tried; the exit status at the end tells
// whether one was refused.
int ExportXcursor(const std::vector<std::string>& args)
{
    TScaleOptions scale;
    std::vector<std::string> rest;
    std::string problem;
    if (!TakeScaleOptions(args, rest, scale, problem))
        return UsageError(ExportXcursorUsage, problem);
    TArguments arguments({}, { "-o" });
    if (!arguments.Parse(rest))
        return UsageError(ExportXcursorUsage, arguments.Error());
    int exit = ExitOk;
    auto folder = ExportFolder(arguments, ExportXcursorUsage, "no cursor file given", exit);
    if (!folder)
        return exit;
    UseHeadlessBackend();
    bool refused = false;
    std::map<std::string, std::string> writtenFrom;
    TProgress progress("export xcursor", arguments.Operands().size());
    for (const std::string& file : arguments.Operands()) {
        progress.Step(vcl::ExtractFileName(file));
        std::string name = FileStem(file);
        // The reader's own message of a file it refuses starts on a clean line.
        progress.Clear();
        TLoadedCursor loaded = LoadCursorFile(file, true);
        progress.Show();
        // A failed load is thrown as well, so one handler reports every refusal with the file's
        // name in front.
        try {
            if (!loaded.Cursor)
                throw vcl::Exception(loaded.Error);
            if (name.empty() || name == "." || name == "..")
                throw vcl::Exception("the file's name makes no Xcursor name");
            // The extension is gone from the name, so hand.cur and hand.ani both make "hand". The
            // second is refused, which keeps the first one's output.
            if (auto earlier = writtenFrom.find(name); earlier != writtenFrom.end())
                throw vcl::Exception("its Xcursor file '" + name + "' was just written from "
                    + earlier->second + "; export it into another folder");
            // A link at the name is replaced, never written through: the folder's files stay in it.
            TXcursorImages images = XcursorImagesOf(*loaded.Cursor, loaded.Read);
            // Scaling works on the images in place and so has to come before the write.
            ScaleXcursorImages(images, scale);
            WriteXcursorFile(*folder + "/" + name, images, TLinkPolicy::Replace);
            // Only a finished write claims the name; after a failure, a later operand may still
            // use it.
            writtenFrom.emplace(name, file);
        } catch (const std::exception& error) {
            // Takes the progress display away, so the message starts on a clean line.
            progress.Clear();
            Refused(file + ": " + error.what());
            refused = true;
        }
    }
    return refused ? ExitRefused : ExitOk;
}

} // namespace anicursor
