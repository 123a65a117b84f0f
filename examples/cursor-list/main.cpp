// cursor-list FILE.ani... [--seconds S]: a window, "cursor-list", that plays each cursor of a
// list in turn and makes it the pointer, two seconds each, until the window is closed (or, with
// --seconds S, S seconds have passed). Each cursor is named on stdout when it takes over:
// "cursor <number> <file> steps=<n>: the pointer and the window's animation".
#include <ANICursorList/TANICursorList.h>
#include <platform/Controls/TApplication.h>
#include <platform/Controls/TForm.h>
#include <platform/Controls/TScreen.h>
#include <platform/Controls/TTimer.h>
#include <platform/headless/HeadlessWidgetset.h>
#include <platform/qt/QtWidgetset.h>

#include <QApplication>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ANICursorList::TANICursorList;

// Steps through the list on a timer: the pointer and the animation in the window follow.
class TShow : public vcl::TObject {
public:
    TShow(TANICursorList* cursors, vcl::TForm* form, std::vector<std::string> files)
        : FCursors(cursors)
        , FForm(form)
        , FFiles(std::move(files))
    {
        Select(0);
    }
    void Next(vcl::TObject*) { Select((FIndex + 1) % FCursors->GetCount()); }

private:
    void Select(int index)
    {
        FCursors->HideAnimation(FIndex);
        FIndex = index;
        FCursors->SetCursor(index); // screen cursor index + 1, for the whole application
        FCursors->Animate(index, FForm, 16, 16, 64, 64, &FBrush, true);
        std::printf("cursor %d %s steps=%d: the pointer and the window's animation\n", index + 1,
            FFiles[static_cast<size_t>(index)].c_str(), FCursors->GetStepCount(index));
        std::fflush(stdout);
    }
    TANICursorList* FCursors;
    vcl::TForm* FForm;
    std::vector<std::string> FFiles;
    vcl::TBrush FBrush;
    int FIndex = 0;
};

// Closes the form when the time given with --seconds is up.
class TDeadline : public vcl::TObject {
public:
    explicit TDeadline(vcl::TForm* form)
        : FForm(form)
    {
    }
    void Expired(vcl::TObject*) { FForm->SetVisible(false); }

private:
    vcl::TForm* FForm;
};

// The files, and the seconds of --seconds (0 when it is not given); false on wrong usage.
static bool ParseArguments(int argc, char** argv, std::vector<std::string>& files, int& seconds)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") != 0) {
            files.emplace_back(argv[i]);
            continue;
        }
        if (i + 1 == argc)
            return false;
        const char* text = argv[++i];
        const char* end = text + std::strlen(text);
        auto [stop, error] = std::from_chars(text, end, seconds);
        if (error != std::errc() || stop != end || seconds <= 0 || seconds > 3600)
            return false;
    }
    return !files.empty();
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    int seconds = 0;
    if (!ParseArguments(argc, argv, files, seconds)) {
        std::fprintf(stderr, "usage: cursor-list FILE.ani... [--seconds S]\n");
        return 2;
    }
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    int status = 0;
    {
        auto form = std::make_unique<vcl::TForm>(nullptr);
        form->SetCaption("cursor-list");
        form->SetBounds(100, 100, 240, 160);
        // The form owns the list; Add reads a file and registers every cursor of the list. A
        // file that cannot be read is reported in a message box and left out.
        auto* cursors = new TANICursorList(form.get());
        std::vector<std::string> added;
        for (const std::string& file : files) {
            int count = cursors->GetCount();
            cursors->Add(file);
            if (cursors->GetCount() > count)
                added.push_back(file);
        }
        if (added.empty()) {
            std::fprintf(stderr, "cursor-list: none of the files could be read\n");
            status = 1;
        } else {
            form->Show();
            TShow show(cursors, form.get(), added);
            vcl::TTimer timer(nullptr);
            timer.SetInterval(2000);
            timer.SetOnTimer(vcl::TNotifyEvent::Bind(&show, &TShow::Next));
            TDeadline deadline(form.get());
            std::unique_ptr<vcl::TTimer> end;
            if (seconds > 0) {
                end = std::make_unique<vcl::TTimer>(nullptr);
                end->SetInterval(static_cast<uint32_t>(seconds) * 1000);
                end->SetOnTimer(vcl::TNotifyEvent::Bind(&deadline, &TDeadline::Expired));
            }
            while (form->Visible())
                vcl::Application()->HandleMessage();
            cursors->HideAnimations();
        }
    }
    // The platform's windows and timers go before the QApplication.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}
