// anicursor render: one step of a cursor drawn as TANICursor.DrawIcon draws it, as a PNG.
#include "platform/Windows/Windows.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <cstdio>

namespace anicursor {

namespace {

constexpr const char* RenderUsage
    = "render FILE -o OUT.png [--step S] [--size N | --width W --height H] [--brush RRGGBB]";

// The image of the step's frame nearest to size x size, drawn at that size over the brush, as
// DrawIcon would draw it had the frame chosen that image.
int RenderSize(const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read, int step,
    int size, vcl::TColor color, const std::string& output)
{
    // The step is clamped once, and both GetIcon and StepFrame get the clamped number, so an
    // out-of-range step cannot make them look at different steps.
    int clamped = cursor.ClampedStep(step);
    cursor.GetIcon(clamped); // the step's look-ups fail as DrawIcon's would
    std::vector<vcl::TIconImageSet> frames = ReadFrameImages(cursor, read);
    // at() throws when the step's frame has no image set, and a negative frame number becomes a
    // huge index and throws too; RunRender's handler reports it. frames has to stay alive until
    // the drawing is done, as image may refer into it.
    const vcl::TIconImageEntry& image
        = ChooseImage(frames.at(static_cast<size_t>(cursor.StepFrame(clamped))), size);
    // The canvas has the same size as the drawn image, so an image of another size is stretched to
    // fill it and no margin is left.
    vcl::TBitmap bitmap(size, size);
    vcl::TBrush brush;
    brush.SetColor(color);
    vcl::DrawIconEx(
        bitmap.Canvas()->Handle(), 0, 0, image.Image.get(), size, size, 0, brush.Handle(), vcl::DI_NORMAL);
    // The lambda holds bitmap by reference, so it must run before this function returns.
    WriteOutputFile(output, [&](vcl::TStream& out) { bitmap.SaveToPngStream(&out); });
    return ExitOk;
}

// Two ways lead to the picture: with --size, RenderSize picks among all the images of the frame;
// without it, DrawIcon draws the one icon that the cursor holds for the step. Both share the
// argument checks and the exception handler here.
int RunRender(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--step", "--width", "--height", "--brush", "--size" });
    if (!arguments.Parse(args))
        return UsageError(RenderUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(RenderUsage, arguments.Error());
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(RenderUsage, "no output file given (-o OUT.png)");
    // The starting values stand for "not given": -1 for a side and 0 for size. They are passed on
    // as they are, so changing one changes what DrawIcon or the size test below receives.
    int step = 0, width = -1, height = -1, size = 0;
    if (!arguments.Integer("--step", 0, step) || !arguments.Integer("--width", -1, width)
        || !arguments.Integer("--height", -1, height) || !arguments.Integer("--size", 0, size))
        return UsageError(RenderUsage, arguments.Error());
    // Once this has passed, size is above 0 exactly when --size was given, which is what the
    // choice of path below relies on.
    if (arguments.Value("--size") && (size < 1 || size > MaxDrawnSide))
        return UsageError(RenderUsage, vcl::Format("--size is from 1 to %d", MaxDrawnSide));
    if (arguments.Value("--size") && (arguments.Value("--width") || arguments.Value("--height")))
        return UsageError(
            RenderUsage, "--size takes the place of --width and --height; give one or the other");
    // Only the upper bound is tested, because a side of 0 or less has a meaning further down: the
    // canvas takes the frame's own size.
    if (width > MaxDrawnSide || height > MaxDrawnSide)
        return UsageError(RenderUsage, vcl::Format("--width and --height are at most %d", MaxDrawnSide));
    // White stays in place when --brush is absent, since ParseColor is then not called.
    vcl::TColor color = vcl::clWhite;
    if (auto brushText = arguments.Value("--brush"); brushText && !ParseColor(*brushText, color))
        return UsageError(
            RenderUsage, "--brush wants a colour RRGGBB in hexadecimal, not '" + *brushText + "'");

    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    try {
        // The call sits inside the try block so that its exceptions get the same message, with
        // file and step, as those of DrawIcon.
        if (size > 0)
            return RenderSize(*loaded.Cursor, loaded.Read, step, size, color, *output);
        // The frame that DrawIcon shows for the step.
        vcl::TIcon* frame = loaded.Cursor->GetIcon(loaded.Cursor->ClampedStep(step));
        // A size of 0 draws at the icon's own size too, so the canvas takes that size then.
        int canvasWidth = width > 0 ? width : frame->Width();
        // Each side falls back on its own: --width 64 alone on a 32 x 32 frame gives a canvas of
        // 64 x 32.
        int canvasHeight = height > 0 ? height : frame->Height();
        vcl::TBitmap bitmap(canvasWidth, canvasHeight);
        vcl::TBrush brush;
        brush.SetColor(color);
        // DrawIcon gets the step, width and height as given, not the values worked out above. The
        // canvas must therefore follow DrawIcon's own rules for them, or the drawing would be cut
        // off or leave a margin.
        loaded.Cursor->DrawIcon(bitmap.Canvas(), 0, 0, step, width, height, &brush);
        WriteOutputFile(*output, [&](vcl::TStream& out) { bitmap.SaveToPngStream(&out); });
    } catch (const std::exception& error) {
        // The message names the step that the user asked for, not the clamped one.
        return Refused(vcl::Format("%s: cannot render step %d: %s", file.c_str(), step, error.what()));
    }
    return ExitOk;
}

const CommandRegistrar Registrar({ "render", RenderUsage,
    "draws one step of the cursor into a PNG picture, as a program using the component draws it.\n"
    "The step (--step, default 0) is drawn at the top left of an opaque picture over the brush\n"
    "colour (--brush, default FFFFFF), at the frame's own size unless --width and --height give\n"
    "another. --size N draws the frame's image nearest to N x N at N x N (the larger images of a\n"
    "HiDPI cursor) instead of stretching the one drawn at the standard size. Static .cur and .ico\n"
    "files render as cursors of one step.",
    &RunRender });

} // namespace

} // namespace anicursor
