// anicursor preview: the animation at its stored rates as an animated GIF or WebP.
#include "tools/anicursor/CliSupport.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/StepPictures.h"

#include <optional>

namespace anicursor {

namespace {

constexpr const char* PreviewUsage
    = "preview FILE -o OUT.gif|OUT.webp [--size N] [--brush RRGGBB] [--format gif|webp]";
constexpr int MaxSize = 1024;

// Every usage check runs before the file is loaded, so a bad option returns UsageError without
// reading the cursor. After that, a cursor that fails to load and any std::exception thrown while
// planning, drawing or writing end in Refused with the file's name in front.
int RunPreview(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--size", "--brush", "--format" });
    if (!arguments.Parse(args))
        return UsageError(PreviewUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(PreviewUsage, arguments.Error());
    // A missing and an empty -o are refused alike, so the dereferences of output further down
    // always find a value.
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(PreviewUsage, "no output file given (-o OUT.gif or -o OUT.webp)");
    // An explicit --format wins over the name: -o a.gif --format webp writes WebP. A missing
    // --format and an empty one both become "" and leave the choice to the output's ending.
    std::string format = vcl::LowerCase(arguments.Value("--format").value_or(""));
    if (format.empty()) {
        std::string name = vcl::LowerCase(*output);
        // Lower case lets OUT.GIF count as gif. A name with neither ending, "-" among them, leaves
        // format empty, which the next check refuses.
        format = name.ends_with(".gif") ? "gif" : name.ends_with(".webp") ? "webp" : "";
    }
    if (format != "gif" && format != "webp")
        return UsageError(
            PreviewUsage, "say the format: an output name ending in .gif or .webp, or --format");
    int size = 0;
    if (!arguments.Integer("--size", 0, size))
        return UsageError(PreviewUsage, arguments.Error());
    // size stays 0 when the option is absent, and PlanPreview gets that 0. The range is therefore
    // tested only when --size was given, which also turns away an explicit --size 0.
    if (arguments.Value("--size") && (size < 1 || size > MaxSize))
        return UsageError(PreviewUsage, vcl::Format("--size is from 1 to %d", MaxSize));
    // An empty optional is not the same as white: it means that no background colour was asked
    // for. The clWhite below is only a starting value and reaches brush only after ParseColor has
    // succeeded.
    std::optional<vcl::TColor> brush;
    if (auto brushText = arguments.Value("--brush")) {
        vcl::TColor color = vcl::clWhite;
        if (!ParseColor(*brushText, color))
            return UsageError(
                PreviewUsage, "--brush wants a colour RRGGBB in hexadecimal, not '" + *brushText + "'");
        brush = color;
    }

    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    try {
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor, loaded.Read);
        TPreviewPlan plan = PlanPreview(*loaded.Cursor, frames, size, brush,
            format == "gif" ? TPreviewFormat::Gif : TPreviewFormat::Webp);
        // The pictures are prepared before WriteOutputFile is entered, so an exception from
        // PlanPreview or MakePreview leaves the output uncalled for.
        WriteOutputFile(*output, MakePreview(plan, frames));
    } catch (const std::exception& error) {
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

// Built during static initialisation. Nothing else in the file refers to RunPreview, so the
// command is reached only through this object.
const CommandRegistrar Registrar({ "preview", PreviewUsage,
    "writes the cursor's animation as an animated GIF or WebP picture.\n"
    "The picture loops through every step in order at its stored rate (1/60 s a jiffy, as Windows\n"
    "animates it). The format follows the output's name (.gif, .webp) or --format; -o - with\n"
    "--format writes to standard output. Without --brush the background stays transparent: WebP\n"
    "keeps every level of transparency, GIF only clear or opaque (half opaque or more counts as\n"
    "opaque). With --brush RRGGBB each step is drawn over that colour as the component draws it.\n"
    "--size N takes each frame's image nearest to N x N, drawn at N x N. A delay is at most 655.35 s\n"
    "(the most a GIF frame holds); a WebP animation lasts at most 2^31 - 1 ms in all. A GIF holds at\n"
    "most 64 Mi pixels, every step's picture counted (65,535 steps of 32 x 32, 64 of 1024 x 1024); a\n"
    "WebP 32 Mi pixels and 16,384 changes of frame: a cursor past that is refused before anything is\n"
    "drawn.",
    &RunPreview });

} // namespace

} // namespace anicursor
