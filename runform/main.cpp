// runform: a form made in the designer, run as a finished program runs it: read outside design
// mode, so that its cursor lists register their cursors with the screen, in a window that lists
// every cursor, each playing while its row is in sight; a click on one makes it the
// application's cursor.
//
//   runform FORM.dfm [--screenshot OUT.png]
//
// With --screenshot the window is pictured once the animations have run a while, each cursor
// in sight is reported as playing when its picture changed meanwhile, and the program ends;
// nothing waits for a user then: an error is printed, and the program ends with status 1.
#include "runform/RunFormView.h"

#include "ANICursorList/TANICursorList.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A text of the form (Windows-1252) as the terminal shows it: UTF-8, with control characters
// written as \xNN.
std::string Printable(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90
            || byte == 0x9D) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += vcl::AnsiToUtf8(std::string(1, c));
        }
    }
    return shown;
}

// The Qt backend, but where no one is there to answer a message box (--screenshot), its text
// is printed instead, as an error of the run, and the box answered at once.
class TRunWidgetset : public vcl::TQtWidgetset {
public:
    TRunWidgetset(const char* fileName, bool unattended)
        : FFileName(fileName)
        , FUnattended(unattended)
    {
    }

    int MessageBox(
        const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons, int helpContext) override
    {
        if (!FUnattended)
            return vcl::TQtWidgetset::MessageBox(text, type, buttons, helpContext);
        std::fprintf(stderr, "runform: %s: %s\n", FFileName, Printable(text).c_str());
        FFailed = true;
        return buttons.Contains(vcl::mbOK) || buttons.Empty() ? vcl::mrOk : vcl::mrCancel;
    }

    bool Failed() const { return FFailed; }
    void SetFailed() { FFailed = true; }

private:
    const char* FFileName;
    bool FUnattended;
    bool FFailed = false;
};

TRunWidgetset& RunWidgetset()
{
    return dynamic_cast<TRunWidgetset&>(vcl::Widgetset());
}

// The program's time on the window system, as a scope: Qt's application and runform's backend
// from the start; at the end the platform's Application and Screen, whose windows and timers
// are the backend's, are freed while Qt still runs, and the headless backend takes over for what
// is freed after that.
class TQtSession {
public:
    TQtSession(int& argc, char** argv, const char* fileName, bool unattended)
        : FApplication(argc, argv)
    {
        vcl::SetWidgetset(std::make_unique<TRunWidgetset>(fileName, unattended));
    }
    ~TQtSession()
    {
        vcl::FreeApplication();
        vcl::FreeScreen();
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    }
    TQtSession(const TQtSession&) = delete;
    TQtSession& operator=(const TQtSession&) = delete;

private:
    QApplication FApplication;
};

// The picture run: the window pictured once its cursors have had the time to play, and each
// cursor in sight said to be playing when its picture changed meanwhile.
class TPictureRun {
public:
    explicit TPictureRun(runform::TRunningForm& running)
        : FRunning(running)
    {
        FClock.start();
    }

    // The rows in sight once the window has settled, with what their cells show then.
    void NoteRowsInSight()
    {
        WaitUntil(300);
        runform::TCursorRows* rows = FRunning.Rows();
        for (int row = 0; row < rows->RowCount(); ++row)
            if (rows->RowInSight(row)) {
                FInSight.push_back(row);
                FFirst.push_back(FRunning.CellPicture(row));
            }
        FPlaying.assign(FInSight.size(), false);
    }

    // Long enough for the first steps of any of the samples' rates.
    void WatchThemPlay()
    {
        for (int ms = 400; ms <= 3000; ms += 100) {
            WaitUntil(ms);
            for (size_t i = 0; i < FInSight.size(); ++i)
                FPlaying[i] = FPlaying[i] || FRunning.CellPicture(FInSight[i]) != FFirst[i];
            if (std::all_of(FPlaying.begin(), FPlaying.end(), [](bool p) { return p; }))
                break;
        }
    }

    void SayWhichPlayed() const
    {
        runform::TCursorRows* rows = FRunning.Rows();
        for (int row = 0, i = 0; row < rows->RowCount(); ++row) {
            bool shown = i < static_cast<int>(FInSight.size()) && FInSight[static_cast<size_t>(i)] == row;
            std::printf("cursor %d %s\n", row,
                !shown                                 ? "out of sight"
                    : FPlaying[static_cast<size_t>(i)] ? "playing"
                                                       : "still");
            i += shown ? 1 : 0;
        }
    }

    // The window's picture, and under a window system the whole screen's too, with the window's
    // frame; false when a picture cannot be written.
    bool SavePictures(const char* screenshot) const
    {
        QString picture = QString::fromLocal8Bit(screenshot);
        if (!FRunning.Window()->grab().save(picture)) {
            std::fprintf(stderr, "runform: cannot write the picture %s\n", Printable(screenshot).c_str());
            return false;
        }
        std::printf("%s\n", screenshot);
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return true;
        QString screen = picture;
        screen.insert(screen.lastIndexOf(QLatin1Char('/')) + 1, QStringLiteral("screen-"));
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(screen)) {
            std::fprintf(
                stderr, "runform: cannot write the picture %s\n", Printable(screen.toStdString()).c_str());
            return false;
        }
        std::printf("%s\n", screen.toLocal8Bit().constData());
        return true;
    }

private:
    void WaitUntil(int ms)
    {
        while (FClock.elapsed() < ms)
            vcl::Application()->ProcessMessages();
    }

    runform::TRunningForm& FRunning;
    QElapsedTimer FClock;
    std::vector<int> FInSight;
    std::vector<QImage> FFirst;
    std::vector<bool> FPlaying;
};

// One line per cursor of the form: its list, index, title and steps.
void ListCursors(const runform::TCursorRows& rows)
{
    for (int row = 0; row < rows.RowCount(); ++row) {
        const runform::TCursorRow& shown = rows.Row(row);
        std::string title = shown.List->GetTitle(shown.Index);
        std::printf("%s [%d] %s steps %d\n", Printable(shown.List->Name()).c_str(), shown.Index,
            Printable(title.empty() ? "(untitled)" : title).c_str(), shown.List->GetStepCount(shown.Index));
    }
}

// A cursor that cannot be played is said once, and fails the run; the others play on. A click
// that sets a cursor is said too.
void ReportFailuresAndClicks(runform::TRunningForm& running, const char* fileName)
{
    running.Rows()->OnFailure = [fileName](const runform::TCursorRow& failed) {
        std::fprintf(stderr, "runform: %s: %s [%d] cannot be played: %s\n", fileName,
            Printable(failed.List->Name()).c_str(), failed.Index, Printable(failed.Failure).c_str());
        RunWidgetset().SetFailed();
    };
    running.OnCursorSet = [](const runform::TCursorRow& set) {
        std::printf("cursor %d set\n", set.Index);
        std::fflush(stdout);
    };
}

// The status of a picture run: 1 when anything failed or a picture cannot be written.
int TakePicture(runform::TRunningForm& running, const char* screenshot)
{
    TPictureRun run(running);
    run.NoteRowsInSight();
    run.WatchThemPlay();
    run.SayWhichPlayed();
    bool written = run.SavePictures(screenshot);
    return RunWidgetset().Failed() || !written ? 1 : 0;
}

// Runs the form as a finished program runs its main form: until it is closed.
int RunUntilClosed(vcl::TForm& form)
{
    while (form.Visible())
        vcl::Application()->HandleMessage();
    return 0;
}

int Run(const char* fileName, const char* screenshot)
{
    std::unique_ptr<vcl::TComponent> root = runform::ReadForm(fileName);
    auto* form = static_cast<vcl::TForm*>(root.get());
    int status = 0;
    {
        runform::TRunningForm running(form);
        ListCursors(*running.Rows());
        ReportFailuresAndClicks(running, fileName);
        running.Show();
        std::fflush(stdout);
        status = screenshot != nullptr ? TakePicture(running, screenshot) : RunUntilClosed(*form);
    }
    std::fflush(stdout);
    return status;
}

constexpr const char* Usage = "usage: runform FORM.dfm [--screenshot OUT.png]\n";

} // namespace

int main(int argc, char** argv)
{
    const char* fileName = nullptr;
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (argv[i][0] != '-' && fileName == nullptr)
            fileName = argv[i];
        else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (fileName == nullptr) {
        std::fputs(Usage, stderr);
        return 2;
    }
    TQtSession session(argc, argv, fileName, screenshot != nullptr);
    try {
        return Run(fileName, screenshot);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "runform: %s: %s\n", fileName, error.what());
        return 1;
    }
}
