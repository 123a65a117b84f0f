// anicursor pointer: the files as screen cursors of a cursor list, and a window over which the
// pointer is each of them in turn, animating, as in a program that uses the component.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/Desktop.h"
#include "tools/anicursor/ScreenCursors.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace anicursor {

namespace {

using ANICursorList::TANICursorList;

constexpr const char* PointerUsage = "pointer FILE... [--seconds S] [--once] [--brush RRGGBB]";
constexpr int MaxSeconds = 3600;
constexpr int Margin = 12;
constexpr int LineHeight = 18;
constexpr int TextLines = 3;

// The window: which cursor the pointer is, what the keys do, and the cursor's animation at twice
// its size. n and p go to the next and the previous cursor; Esc and q close it.
class TPointerWindow : public vcl::TWinControl {
public:
    using TWinControl::TWinControl;

    std::vector<std::string> Lines;
    std::function<void(int)> OnTurn;

    void Paint(vcl::TCanvas* canvas) override
    {
        TWinControl::Paint(canvas);
        canvas->Font()->SetColor(vcl::clBlack);
        for (size_t i = 0; i < Lines.size(); ++i)
            canvas->TextOut(Margin, Margin + static_cast<int>(i) * LineHeight, Lines[i]);
    }

    void KeyPressed(int key) override
    {
        if (key == vcl::VK_ESCAPE || key == 'Q')
            SetVisible(false);
        else if (key == 'N' && OnTurn)
            OnTurn(1);
        else if (key == 'P' && OnTurn)
            OnTurn(-1);
    }
};

// Makes each cursor of the list the pointer in turn, on a timer and on the window's keys.
class TPointerShow : public vcl::TObject {
public:
    TPointerShow(TANICursorList& list, TPointerWindow& window, const std::vector<std::string>& files,
        int seconds, bool once, vcl::TColor brush)
        : FList(list)
        , FWindow(window)
        , FFiles(files)
        , FOnce(once)
        , FTimer(nullptr)
    {
        FBrush.SetColor(brush);
        FTimer.SetInterval(static_cast<uint32_t>(seconds) * 1000u);
        FTimer.SetOnTimer(vcl::TNotifyEvent::Bind(this, &TPointerShow::TimerEvent));
        FWindow.OnTurn = [this](int by) { Turn(by); };
    }
    ~TPointerShow() override { FWindow.OnTurn = nullptr; }

    void Start() { Show(0); }

    void TimerEvent(vcl::TObject*) { Turn(1); }

private:
    void Turn(int by)
    {
        int count = FList.GetCount();
        if (FOnce && by > 0 && FIndex == count - 1) {
            FWindow.SetVisible(false);
            return;
        }
        Show(((FIndex + by) % count + count) % count);
    }

    void Show(int index)
    {
        FList.HideAnimation(FIndex);
        FIndex = index;
        int number = index + 1;
        const std::string& file = FFiles[static_cast<size_t>(index)];
        const vcl::TCursorResource* screenCursor = vcl::Screen()->Cursors(number);
        // The cursor of the whole application, as TANICursorList.SetCursor makes it.
        FList.SetCursor(index);
        std::printf("%s\n", DescribeScreenCursor(number, screenCursor, file).c_str());
        std::fflush(stdout);
        FWindow.Lines = { vcl::Format("cursor %d of %d: %s", number, FList.GetCount(),
                              PrintableText(vcl::ExtractFileName(file)).c_str()),
            screenCursor != nullptr ? "the pointer over this window is this cursor"
                                    : "the system's cursor loader made no cursor of this file",
            "n: next   p: previous   q or Esc: quit" };
        FWindow.Invalidate();
        const vcl::TIcon* first = FList.GetCursor(index).Frame(0);
        FList.Animate(index, &FWindow, Margin, Margin + TextLines * LineHeight + Margin / 2,
            first->Width() * 2, first->Height() * 2, &FBrush, true);
        // A turn by key gives the new cursor its whole time.
        FTimer.SetEnabled(false);
        FTimer.SetEnabled(true);
    }

    TANICursorList& FList;
    TPointerWindow& FWindow;
    const std::vector<std::string>& FFiles;
    bool FOnce;
    vcl::TTimer FTimer;
    vcl::TBrush FBrush;
    int FIndex = 0;
};

// Sizes the window for the largest first frame at twice its size, and runs the show until the
// window is closed.
int RunShow(TPointerWindow& window, TANICursorList& list, const std::vector<std::string>& files, int seconds,
    bool once, vcl::TColor brush)
{
    int width = 320, height = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const vcl::TIcon* first = list.GetCursor(i).Frame(0);
        width = std::max(width, 2 * Margin + 2 * first->Width());
        height = std::max(height, 2 * first->Height());
    }
    window.SetBounds(vcl::CW_USEDEFAULT, vcl::CW_USEDEFAULT, std::min(width, MaxDrawnSide),
        std::min(Margin + TextLines * LineHeight + Margin / 2 + height + Margin, MaxDrawnSide));
    int status = ExitOk;
    try {
        vcl::Widgetset().SetWindowCaption(window.Handle(), "anicursor pointer");
        TPointerShow show(list, window, files, seconds, once, brush);
        show.Start();
        // The window is gone when it is closed, or when its handle was destroyed.
        while (window.Visible() && window.HandleAllocated())
            vcl::Application()->HandleMessage();
    } catch (const std::exception& error) {
        status = Refused(std::string("pointer: ") + error.what());
    }
    list.HideAnimations();
    vcl::Screen()->SetCursor(vcl::crDefault);
    return status;
}

int ShowPointers(const std::vector<std::string>& files, int seconds, bool once, vcl::TColor brush)
{
    int status = ExitOk;
    {
        TPointerWindow window(nullptr);
        window.SetColor(brush);
        // The window owns the list, which registers every cursor at the end of its update.
        auto* list = new TANICursorList(&window);
        list->BeginUpdate();
        for (const std::string& file : files)
            list->Add(file);
        list->EndUpdate();
        if (list->GetCount() != static_cast<int>(files.size()))
            status = Refused("pointer: a cursor file changed while it was read; nothing shown");
        else
            status = RunShow(window, *list, files, seconds, once, brush);
    }
    CloseDesktop();
    return status;
}

int RunPointer(const std::vector<std::string>& args)
{
    TArguments arguments({ "--once" }, { "--seconds", "--brush" });
    if (!arguments.Parse(args))
        return UsageError(PointerUsage, arguments.Error());
    if (arguments.Operands().empty())
        return UsageError(PointerUsage, "no cursor file given");
    int seconds = 3;
    if (!arguments.Integer("--seconds", 3, seconds))
        return UsageError(PointerUsage, arguments.Error());
    if (seconds < 1 || seconds > MaxSeconds)
        return UsageError(PointerUsage, vcl::Format("--seconds is from 1 to %d", MaxSeconds));
    vcl::TColor brush = vcl::clWhite;
    if (auto brushText = arguments.Value("--brush"); brushText && !ParseColor(*brushText, brush))
        return UsageError(
            PointerUsage, "--brush wants a colour RRGGBB in hexadecimal, not '" + *brushText + "'");

    // Every file is read first on the headless backend, so that a file the list would refuse
    // is named here with the reason rather than in a message box on the desktop.
    UseHeadlessBackend();
    bool refused = false;
    std::vector<std::string> files;
    for (const std::string& file : arguments.Operands()) {
        TLoadedCursor loaded = LoadCursorFile(file);
        if (!loaded.Cursor) {
            Refused(file + ": " + loaded.Error);
            refused = true;
        } else if (loaded.Cursor->FrameCount() == 0) {
            Refused(file + ": the cursor has no frames to show");
            refused = true;
        } else {
            files.push_back(file);
        }
    }
    if (files.empty())
        return ExitRefused;
    if (std::string problem = OpenDesktop({ "pointer", "", "" }); !problem.empty())
        return Refused(problem);
    int status = ShowPointers(files, seconds, arguments.Flag("--once"), brush);
    return refused ? ExitRefused : status;
}

const CommandRegistrar Registrar({ "pointer", PointerUsage,
    "makes the cursors the pointer, one after the other, as a program using the component does.\n"
    "The files are added to a cursor list, which makes each one a screen cursor, and a window\n"
    "opens; while the pointer is over it, the pointer is one of the cursors, animating at its\n"
    "stored rates, and the window plays the same cursor at twice its size. Every S seconds\n"
    "(--seconds, default 3) the next cursor takes its place; in the window n goes to the next,\n"
    "p to the previous, and q or Esc closes it, as does its close box. --once closes it after the\n"
    "last cursor's turn. Each cursor, as it becomes the pointer, is printed as register prints\n"
    "it. A file that cannot be read is named on stderr with the reason and left out. This needs\n"
    "a display.",
    &RunPointer });

} // namespace

} // namespace anicursor
