// anicursor play: a cursor's animation played with TANICursor.Animate, in a window on the desktop
// or, with --timeline, on the headless backend's virtual clock with one line per painted step.
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/Desktop.h"
#include "tools/anicursor/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace anicursor {

namespace {

using ANICursorList::TANICursor;

constexpr const char* PlayUsage = "play FILE [--zoom N] [--left L --top T] [--x X --y Y --width W --height "
                                  "H] [--brush RRGGBB] [--timeline MS]";
constexpr int MaxZoom = 16;

struct TPlayOptions {
    std::string File;
    int X = 0, Y = 0, Width = -1, Height = -1;
    int Zoom = 1;
    int Left = vcl::CW_USEDEFAULT, Top = vcl::CW_USEDEFAULT;
    vcl::TColor Brush = vcl::clWhite;
    bool Timeline = false;
    int TimelineMs = 0;
};

// The step's frame when DrawIcon can paint it, else -1; DrawIcon clamps the step and looks
// up the sequence and the icon, which is all that can fail.
int PaintableFrame(const TANICursor& cursor, int step)
{
    int clamped = cursor.ClampedStep(step);
    try {
        cursor.GetIcon(clamped);
        return cursor.StepFrame(clamped);
    } catch (const vcl::Exception&) {
        return -1;
    }
}

// Errors of the timer events go to stderr rather than into a message box at every step.
class TStepErrors : public vcl::TObject {
public:
    TStepErrors(const TANICursor& cursor, const std::string& file)
        : FCursor(cursor)
        , FFile(file)
    {
        vcl::Application()->SetOnException(vcl::TExceptionEvent::Bind(this, &TStepErrors::Report));
    }
    ~TStepErrors() override { vcl::Application()->SetOnException({}); }

    void Report(vcl::TObject*, const vcl::Exception& error)
    {
        Refused(
            vcl::Format("%s: step %d: %s", FFile.c_str(), FCursor.CurrentStep(), error.Message().c_str()));
    }

private:
    const TANICursor& FCursor;
    std::string FFile;
};

void PrintStep(const TANICursor& cursor, uint64_t time)
{
    int frame = PaintableFrame(cursor, cursor.CurrentStep());
    if (frame >= 0)
        std::printf(
            "t=%llu step=%d frame=%d\n", static_cast<unsigned long long>(time), cursor.CurrentStep(), frame);
}

// The window closes on Esc or q, as on the close box.
class TPlayWindow : public vcl::TWinControl {
public:
    using TWinControl::TWinControl;
    void KeyPressed(int key) override
    {
        if (key == vcl::VK_ESCAPE || key == 'Q')
            SetVisible(false);
    }
};

// The smallest window that a window manager gives its title and its buttons: a cursor played
// at its own size (32 x 32) would otherwise be a window too small for either.
constexpr int MinWindowWidth = 240;
constexpr int MinWindowHeight = 160;

// Where the animation is painted in a window of what size. The painted rectangle (at X,Y of
// the drawn size) is centred in a window of at least the smallest size.
struct TPlayPlace {
    int WindowWidth = 0, WindowHeight = 0;
    int X = 0, Y = 0;
};

// The drawn size: the frame's own, times the zoom, unless --width and --height say.
void DrawnSize(const TANICursor& cursor, const TPlayOptions& options, int& width, int& height)
{
    const vcl::TIcon* first = cursor.Frame(0);
    width = options.Width > 0 ? options.Width : first->Width() * options.Zoom;
    height = options.Height > 0 ? options.Height : first->Height() * options.Zoom;
}

TPlayPlace PlaceOf(const TANICursor& cursor, const TPlayOptions& options)
{
    int width = 0, height = 0;
    DrawnSize(cursor, options, width, height);
    int needWidth = std::max(options.X + width, 1), needHeight = std::max(options.Y + height, 1);
    TPlayPlace place;
    place.WindowWidth = std::max(needWidth, MinWindowWidth);
    place.WindowHeight = std::max(needHeight, MinWindowHeight);
    place.X = options.X + (place.WindowWidth - needWidth) / 2;
    place.Y = options.Y + (place.WindowHeight - needHeight) / 2;
    return place;
}

// A window that holds the whole painted rectangle, in the brush's colour. A width or height
// of 0 paints at the frame's own size, as DrawIconEx takes it. The window manager places it
// unless --left and --top say where.
std::unique_ptr<vcl::TWinControl> MakeWindow(const TANICursor& cursor, const TPlayOptions& options)
{
    TPlayPlace place = PlaceOf(cursor, options);
    auto window = std::make_unique<TPlayWindow>(nullptr);
    window->SetColor(options.Brush);
    window->SetBounds(options.Left, options.Top, place.WindowWidth, place.WindowHeight);
    return window;
}

bool WindowFits(const TANICursor& cursor, const TPlayOptions& options)
{
    int width = 0, height = 0;
    DrawnSize(cursor, options, width, height);
    return int64_t { options.X } + width <= MaxDrawnSide && int64_t { options.Y } + height <= MaxDrawnSide;
}

void Start(TANICursor& cursor, vcl::TWinControl* window, const TPlayOptions& options, vcl::TBrush* brush)
{
    // --zoom stretches the frame's own size; --width and --height, where given, win.
    const vcl::TIcon* first = cursor.Frame(0);
    int width = options.Width >= 0 || options.Zoom == 1 ? options.Width : first->Width() * options.Zoom;
    int height = options.Height >= 0 || options.Zoom == 1 ? options.Height : first->Height() * options.Zoom;
    TPlayPlace place = PlaceOf(cursor, options);
    cursor.Animate(window, place.X, place.Y, width, height, brush, true);
}

int PlayTimeline(TANICursor& cursor, const TPlayOptions& options)
{
    vcl::THeadlessWidgetset& headless = *vcl::Headless();
    TStepErrors errors(cursor, options.File);
    vcl::TBrush brush;
    brush.SetColor(options.Brush);
    auto window = MakeWindow(cursor, options);
    uint64_t end = headless.Now() + static_cast<uint64_t>(options.TimelineMs);
    int status = ExitOk;
    try {
        Start(cursor, window.get(), options, &brush);
        PrintStep(cursor, 0);
        // The cursor's timer is the only one armed.
        for (auto due = headless.NextDue(); due && *due <= end; due = headless.NextDue()) {
            headless.AdvanceToNextTimer();
            PrintStep(cursor, headless.Now());
        }
    } catch (const std::exception& error) {
        // The start failed, though step 0 may have been painted before the rate look-up did.
        if (cursor.Animated())
            PrintStep(cursor, 0);
        Refused(vcl::Format("%s: cannot play: %s", options.File.c_str(), error.what()));
        status = ExitRefused;
    }
    cursor.HideAnimation();
    std::printf("stopped\n");
    FlushStandardOutput();
    return status;
}

int PlayInWindow(const TLoadedCursor& checked, const TPlayOptions& options)
{
    int status = ExitOk;
    {
        // The cursor was read on the headless backend; its timer runs on Qt once it is armed.
        // The window goes before the Qt backend; the cursor, which outlives both, then stops a
        // timer and repaints a window that are gone, which does nothing.
        TANICursor& cursor = *checked.Cursor;
        vcl::TBrush brush;
        brush.SetColor(options.Brush);
        std::unique_ptr<vcl::TWinControl> window;
        TStepErrors errors(cursor, options.File);
        try {
            window = MakeWindow(cursor, options);
            vcl::Widgetset().SetWindowCaption(
                window->Handle(), "anicursor play " + vcl::ExtractFileName(options.File));
            Start(cursor, window.get(), options, &brush);
            // The window is gone when it is closed, or when its handle was destroyed.
            while (window->Visible() && window->HandleAllocated())
                vcl::Application()->HandleMessage();
        } catch (const std::exception& error) {
            Refused(vcl::Format("%s: cannot play: %s", options.File.c_str(), error.what()));
            status = ExitRefused;
        }
        cursor.HideAnimation();
    }
    CloseDesktop();
    return status;
}

int RunPlay(const std::vector<std::string>& args)
{
    TArguments arguments(
        {}, { "--x", "--y", "--width", "--height", "--brush", "--timeline", "--zoom", "--left", "--top" });
    if (!arguments.Parse(args))
        return UsageError(PlayUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(PlayUsage, arguments.Error());
    TPlayOptions options;
    options.File = arguments.Operands()[0];
    if (!arguments.Integer("--x", 0, options.X) || !arguments.Integer("--y", 0, options.Y)
        || !arguments.Integer("--width", -1, options.Width)
        || !arguments.Integer("--height", -1, options.Height) || !arguments.Integer("--zoom", 1, options.Zoom)
        || !arguments.Integer("--left", vcl::CW_USEDEFAULT, options.Left)
        || !arguments.Integer("--top", vcl::CW_USEDEFAULT, options.Top))
        return UsageError(PlayUsage, arguments.Error());
    if (arguments.Value("--left").has_value() != arguments.Value("--top").has_value())
        return UsageError(PlayUsage, "--left and --top go together");
    if (arguments.Value("--left")
        && (std::abs(options.Left) > MaxDrawnSide || std::abs(options.Top) > MaxDrawnSide))
        return UsageError(
            PlayUsage, vcl::Format("--left and --top are from -%d to %d", MaxDrawnSide, MaxDrawnSide));
    if (options.Zoom < 1 || options.Zoom > MaxZoom)
        return UsageError(PlayUsage, vcl::Format("--zoom is from 1 to %d", MaxZoom));
    if (options.X < 0 || options.Y < 0 || options.X > MaxDrawnSide || options.Y > MaxDrawnSide)
        return UsageError(PlayUsage, vcl::Format("--x and --y are from 0 to %d", MaxDrawnSide));
    if (options.Width > MaxDrawnSide || options.Height > MaxDrawnSide)
        return UsageError(PlayUsage, vcl::Format("--width and --height are at most %d", MaxDrawnSide));
    if (auto brushText = arguments.Value("--brush"); brushText && !ParseColor(*brushText, options.Brush))
        return UsageError(
            PlayUsage, "--brush wants a colour RRGGBB in hexadecimal, not '" + *brushText + "'");
    if (arguments.Value("--timeline")) {
        options.Timeline = true;
        if (!arguments.Integer("--timeline", 0, options.TimelineMs))
            return UsageError(PlayUsage, arguments.Error());
        if (options.TimelineMs < 0)
            return UsageError(PlayUsage, "--timeline wants a number of milliseconds, 0 or more");
    }

    UseHeadlessBackend();
    TLoadedCursor loaded = LoadCursorFile(options.File);
    if (!loaded.Cursor)
        return Refused(options.File + ": " + loaded.Error);
    if (loaded.Cursor->FrameCount() == 0)
        return Refused(options.File + ": the cursor has no frames to play");
    if (!WindowFits(*loaded.Cursor, options))
        return UsageError(PlayUsage,
            vcl::Format(
                "the window (--x + width by --y + height) is at most %d x %d", MaxDrawnSide, MaxDrawnSide));
    if (options.Timeline)
        return PlayTimeline(*loaded.Cursor, options);
    if (std::string problem = OpenDesktop({ "play", "use --timeline MS", "--timeline MS plays without one" });
        !problem.empty())
        return Refused(problem);
    return PlayInWindow(loaded, options);
}

const CommandRegistrar Registrar({ "play", PlayUsage,
    "plays the cursor's animation in a window, as a program using the component plays it.\n"
    "The animation runs at its stored rates at (X,Y) (default 0,0) in width x height (default: the\n"
    "first frame's own size, times N with --zoom N) over the brush colour (default FFFFFF), in a\n"
    "window sized to fit, at least 240 x 160 with the animation centred in it, until the window is\n"
    "closed or Esc or q is pressed in it. The window manager places the window, unless --left and\n"
    "--top give its position on the screen. This needs a display. With --timeline MS it plays\n"
    "without one, on a clock of its own, for MS milliseconds, and prints one line per painted\n"
    "step, 't=<ms> step=<s> frame=<k>', then 'stopped'.",
    &RunPlay });

} // namespace

} // namespace anicursor
