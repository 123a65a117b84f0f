// anicursor sheet: one picture of every step of a cursor, in order, each on a checkerboard
// and labelled with its step, frame and rate.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/StepPictures.h"

namespace anicursor {

namespace {

constexpr const char* SheetUsage = "sheet FILE -o OUT.png [--size N] [--columns C]";
constexpr int MaxSize = 1024;

int RunSheet(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--size", "--columns" });
    if (!arguments.Parse(args))
        return UsageError(SheetUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(SheetUsage, arguments.Error());
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(SheetUsage, "no output file given (-o OUT.png, or -o - for standard output)");
    int size = 0, columns = 0;
    if (!arguments.Integer("--size", 0, size) || !arguments.Integer("--columns", 0, columns))
        return UsageError(SheetUsage, arguments.Error());
    if (arguments.Value("--size") && (size < 1 || size > MaxSize))
        return UsageError(SheetUsage, vcl::Format("--size is from 1 to %d", MaxSize));
    if (arguments.Value("--columns") && (columns < 1 || columns > 256))
        return UsageError(SheetUsage, "--columns is from 1 to 256");

    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    try {
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor, loaded.Read);
        TSheetPlan plan = PlanSheet(*loaded.Cursor, frames, size, columns);
        WriteOutputFile(*output, EncodePngRgba(DrawSheet(plan, frames)));
    } catch (const std::exception& error) {
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

const CommandRegistrar Registrar({ "sheet", SheetUsage,
    "draws every step of the cursor, in order, into one PNG picture.\n"
    "Each step is drawn on a checkerboard, so that its transparency shows, and labelled with its\n"
    "step number, the frame it shows, its rate in jiffies and the same in milliseconds (1/60 s a\n"
    "jiffy, as Windows animates it). Without --size each frame shows the image drawn at the standard\n"
    "size; with --size N the frame's image nearest to N x N, drawn at N x N. --columns C sets the\n"
    "number of columns. -o - writes the picture to standard output. A step that names a frame or a\n"
    "rate that the cursor lacks is labelled in red. A sheet holds at most 64 Mi pixels (59 steps at\n"
    "--size 1024, some 10,000 of 32 x 32): a cursor past that is refused before anything is drawn.",
    &RunSheet });

} // namespace

} // namespace anicursor
