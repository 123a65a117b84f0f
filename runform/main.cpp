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

// Pictures the window once its cursors have had the time to play, and says of each cursor in
// sight whether its picture changed meanwhile; false when the picture cannot be written.
bool Screenshot(runform::TRunningForm& running, const char* screenshot)
{
    runform::TCursorRows* rows = running.Rows();
    QElapsedTimer clock;
    clock.start();
    auto waitUntil = [&](int ms) {
        while (clock.elapsed() < ms)
            vcl::Application()->ProcessMessages();
    };
    waitUntil(300);
    std::vector<int> inSight;
    std::vector<QImage> first;
    for (int row = 0; row < rows->RowCount(); ++row)
        if (rows->RowInSight(row)) {
            inSight.push_back(row);
            first.push_back(running.CellPicture(row));
        }
    std::vector<bool> playing(inSight.size(), false);
    // Long enough for the first steps of any of the samples' rates.
    for (int ms = 400; ms <= 3000; ms += 100) {
        waitUntil(ms);
        for (size_t i = 0; i < inSight.size(); ++i)
            playing[i] = playing[i] || running.CellPicture(inSight[i]) != first[i];
        if (std::all_of(playing.begin(), playing.end(), [](bool p) { return p; }))
            break;
    }
    for (int row = 0, i = 0; row < rows->RowCount(); ++row) {
        bool shown = i < static_cast<int>(inSight.size()) && inSight[static_cast<size_t>(i)] == row;
        std::printf("cursor %d %s\n", row,
            !shown                                ? "out of sight"
                : playing[static_cast<size_t>(i)] ? "playing"
                                                  : "still");
        i += shown ? 1 : 0;
    }
    QString picture = QString::fromLocal8Bit(screenshot);
    if (!running.Window()->grab().save(picture)) {
        std::fprintf(stderr, "runform: cannot write the picture %s\n", Printable(screenshot).c_str());
        return false;
    }
    std::printf("%s\n", screenshot);
    // Under a window system the whole screen too, with the window's frame.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        QString screen = picture;
        screen.insert(screen.lastIndexOf(QLatin1Char('/')) + 1, QStringLiteral("screen-"));
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(screen)) {
            std::fprintf(
                stderr, "runform: cannot write the picture %s\n", Printable(screen.toStdString()).c_str());
            return false;
        }
        std::printf("%s\n", screen.toLocal8Bit().constData());
    }
    return true;
}

int Run(const char* fileName, const char* screenshot)
{
    std::unique_ptr<vcl::TComponent> root = runform::ReadForm(fileName);
    auto* form = static_cast<vcl::TForm*>(root.get());
    int status = 0;
    {
        runform::TRunningForm running(form);
        runform::TCursorRows* rows = running.Rows();
        for (int row = 0; row < rows->RowCount(); ++row) {
            const runform::TCursorRow& shown = rows->Row(row);
            std::string title = shown.List->GetTitle(shown.Index);
            std::printf("%s [%d] %s steps %d\n", Printable(shown.List->Name()).c_str(), shown.Index,
                Printable(title.empty() ? "(untitled)" : title).c_str(),
                shown.List->GetStepCount(shown.Index));
        }
        // A cursor that cannot be played is said once; the others play on.
        rows->OnFailure = [fileName](const runform::TCursorRow& failed) {
            std::fprintf(stderr, "runform: %s: %s [%d] cannot be played: %s\n", fileName,
                Printable(failed.List->Name()).c_str(), failed.Index, Printable(failed.Failure).c_str());
            RunWidgetset().SetFailed();
        };
        running.OnCursorSet = [](const runform::TCursorRow& set) {
            std::printf("cursor %d set\n", set.Index);
            std::fflush(stdout);
        };
        running.Show();
        std::fflush(stdout);
        if (screenshot != nullptr) {
            bool written = Screenshot(running, screenshot);
            status = RunWidgetset().Failed() || !written ? 1 : 0;
        } else {
            while (form->Visible())
                vcl::Application()->HandleMessage();
        }
    }
    std::fflush(stdout);
    root.reset();
    return status;
}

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
            std::fprintf(stderr, "usage: runform FORM.dfm [--screenshot OUT.png]\n");
            return 2;
        }
    }
    if (fileName == nullptr) {
        std::fprintf(stderr, "usage: runform FORM.dfm [--screenshot OUT.png]\n");
        return 2;
    }
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<TRunWidgetset>(fileName, screenshot != nullptr));
    int status = 0;
    try {
        status = Run(fileName, screenshot);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "runform: %s: %s\n", fileName, error.what());
        status = 1;
    }
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}
