// anicursor preview: the animation at its stored rates as an animated GIF or WebP.
#include "tools/anicursor/CliSupport.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <algorithm>
#include <optional>

namespace anicursor {

namespace {

// Turns the steps of one cursor file into the pictures of a single animated GIF or WebP.
// RunPreview settles every option first, so a bad command line ends in a usage error before the
// cursor is loaded. It then makes one picture with a duration for each step, brings the pictures
// to one common size and hands them to the encoder that the format picks. Failures from loading
// onwards are reported as refusals under the cursor file's name.
constexpr const char* PreviewUsage
    = "preview FILE -o OUT.gif|OUT.webp [--size N] [--brush RRGGBB] [--format gif|webp]";
constexpr int MaxSize = 1024;

int RunPreview(const std::vector<std::string>& args)
{
    // The first list holds flags that stand alone, the second the options that take a value; this
    // command has no flags.
    TArguments arguments({}, { "-o", "--size", "--brush", "--format" });
    if (!arguments.Parse(args))
        return UsageError(PreviewUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(PreviewUsage, arguments.Error());
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(PreviewUsage, "no output file given (-o OUT.gif or -o OUT.webp)");
    // A given --format wins over the output's name, so -o OUT.gif --format webp writes WebP. Lower
    // case on both sides lets GIF and OUT.GIF through. An output of "-" has no ending to go by, so
    // without --format the format stays empty and is turned down below.
    std::string format = vcl::LowerCase(arguments.Value("--format").value_or(""));
    if (format.empty()) {
        std::string name = vcl::LowerCase(*output);
        format = name.ends_with(".gif") ? "gif" : name.ends_with(".webp") ? "webp" : "";
    }
    if (format != "gif" && format != "webp")
        return UsageError(
            PreviewUsage, "say the format: an output name ending in .gif or .webp, or --format");
    int size = 0;
    if (!arguments.Integer("--size", 0, size))
        return UsageError(PreviewUsage, arguments.Error());
    // The test asks whether --size was given, not whether size is 0: 0 is also the default, which
    // stands for no size asked, while a typed --size 0 is an error.
    if (arguments.Value("--size") && (size < 1 || size > MaxSize))
        return UsageError(PreviewUsage, vcl::Format("--size is from 1 to %d", MaxSize));
    // Left empty when --brush is absent, which keeps the background transparent. A default colour
    // could not say that, since white is a valid brush too.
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
        return Refused(file + ": " + loaded.Reason);
    try {
        std::vector<TCursorStep> steps = CursorSteps(*loaded.Cursor);
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor);
        std::vector<TAnimationFrame> animation;
        int width = 1, height = 1;
        for (const TCursorStep& step : steps) {
            // A step whose frame number has no image makes at() throw, which ends in the refusal
            // below instead of a read past the vector. A frame used by several steps is drawn
            // again for each of them.
            const vcl::TIconImageSet& frame = frames.at(static_cast<size_t>(step.Frame));
            TPicture picture = brush ? FrameOverBrush(frame, size, *brush) : FramePicture(frame, size);
            // The common size is the maximum of each side on its own, so steps of 32x32 and 48x16
            // give 48x32, a size that neither step has.
            width = std::max(width, picture.Width);
            height = std::max(height, picture.Height);
            animation.push_back({ std::move(picture), SystemMilliseconds(step.Jiffies) });
        }
        // Frames of other sizes sit at the top left of the largest, as drawing at (0,0) puts them.
        uint32_t fill = brush ? vcl::ColorToPixel(*brush) : 0;
        for (TAnimationFrame& frame : animation) {
            if (frame.Picture.Width == width && frame.Picture.Height == height)
                continue;
            // The area beyond the smaller picture gets the fill: fully transparent pixels without
            // a brush, the brush's colour with one.
            TPicture placed { width, height,
                std::vector<uint32_t>(static_cast<size_t>(width) * height, fill) };
            // Copied row by row because the two pictures have rows of different length. With a 32
            // wide picture in a 48 wide one, row 2 is read from offset 64 and written at offset
            // 96.
            for (int y = 0; y < frame.Picture.Height; ++y)
                std::copy_n(frame.Picture.Argb.begin() + static_cast<ptrdiff_t>(y) * frame.Picture.Width,
                    frame.Picture.Width, placed.Argb.begin() + static_cast<ptrdiff_t>(y) * width);
            frame.Picture = std::move(placed);
        }
        WriteOutputFile(*output, format == "gif" ? EncodeGif(animation) : EncodeWebp(animation));
    } catch (const std::exception& error) {
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

const CommandRegistrar Registrar({ "preview", PreviewUsage,
    "writes the cursor's animation as an animated GIF or WebP picture.\n"
    "The picture loops through every step in order at its stored rate (1/60 s a jiffy, as Windows\n"
    "animates it). The format follows the output's name (.gif, .webp) or --format; -o - with\n"
    "--format writes to standard output. Without --brush the background stays transparent: WebP\n"
    "keeps every level of transparency, GIF only clear or opaque (half opaque or more counts as\n"
    "opaque). With --brush RRGGBB each step is drawn over that colour as the component draws it.\n"
    "--size N takes each frame's image nearest to N x N, drawn at N x N.",
    &RunPreview });

} // namespace

} // namespace anicursor
