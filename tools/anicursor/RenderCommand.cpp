// anicursor render: one step of a cursor drawn as TANICursor.DrawIcon draws it, as a PNG.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"

#include <cstdio>

namespace anicursor {

namespace {

constexpr const char* RenderUsage
    = "render FILE -o OUT.png [--step S] [--width W] [--height H] [--brush RRGGBB]";
// Larger pictures than this are a typing error, not a rendering anyone wants.
constexpr int MaxCanvasSide = 16384;

int RunRender(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--step", "--width", "--height", "--brush" });
    if (!arguments.Parse(args))
        return UsageError(RenderUsage, arguments.Error());
    if (arguments.Operands().size() != 1)
        return UsageError(RenderUsage,
            arguments.Operands().empty() ? "no cursor file given" : "more than one cursor file given");
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(RenderUsage, "no output file given (-o OUT.png)");
    int step = 0, width = -1, height = -1;
    if (!arguments.Integer("--step", 0, step) || !arguments.Integer("--width", -1, width)
        || !arguments.Integer("--height", -1, height))
        return UsageError(RenderUsage, arguments.Error());
    if (width > MaxCanvasSide || height > MaxCanvasSide)
        return UsageError(RenderUsage, vcl::Format("--width and --height are at most %d", MaxCanvasSide));
    vcl::TColor color = vcl::clWhite;
    if (auto brushText = arguments.Value("--brush"); brushText && !ParseColor(*brushText, color))
        return UsageError(
            RenderUsage, "--brush wants a colour RRGGBB in hexadecimal, not '" + *brushText + "'");

    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    try {
        // The frame that DrawIcon shows for the step.
        vcl::TIcon* frame = loaded.Cursor->GetIcon(loaded.Cursor->ClampedStep(step));
        // A size of 0 draws at the icon's own size too, so the canvas takes that size then.
        int canvasWidth = width > 0 ? width : frame->Width();
        int canvasHeight = height > 0 ? height : frame->Height();
        vcl::TBitmap bitmap(canvasWidth, canvasHeight);
        vcl::TBrush brush;
        brush.SetColor(color);
        loaded.Cursor->DrawIcon(bitmap.Canvas(), 0, 0, step, width, height, &brush);
        WriteFileAtomically(*output, [&](const std::string& temporary) { bitmap.SaveToPngFile(temporary); });
    } catch (const std::exception& error) {
        return Refused(vcl::Format("%s: cannot render step %d: %s", file.c_str(), step, error.what()));
    }
    return ExitOk;
}

const CommandRegistrar Registrar({ "render", RenderUsage,
    "draws one step (default 0) of the cursor at (0,0) on a canvas of the drawn size, as DrawIcon draws it: "
    "width and height -1 (the default) take the frame's own, the brush (default FFFFFF) fills "
    "the background; writes an 8-bit RGB PNG",
    &RunRender });

} // namespace

} // namespace anicursor
