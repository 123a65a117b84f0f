/*
 * Drives the main window through its steps and saves what appears as PNG files. A menu or dialog
 * blocks its caller, so WhenShown is called first: its deferred call fires inside the modal loop,
 * pictures the window and closes it, which lets the blocked step return. The steps run one after
 * another and share that one deferred call, so each must be over before the next begins.
 */
#include "designer/Pictures.h"

#include "designer/DeferredCall.h"
#include "designer/DesignSurface.h"
#include "designer/FormDesigner.h"
#include "designer/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QScreen>

#include <cstdio>
#include <exception>
#include <memory>

namespace designer {

namespace {

// Lets the window system show and paint what was asked for.
void Settle(int ms)
{
    // Handles events for the whole time, in rounds of at most 20 ms, because a plain sleep would
    // hold back the painting being waited for.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Under a window system (xcb) each picture also has one of the whole screen, window frames and
// all; the offscreen platform has no screen beyond the windows.
void Picture(QWidget* widget, const QString& folder, const QString& name)
{
    QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(file);
    std::printf("%s\n", file.toLocal8Bit().constData());
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        QString screen = folder + QStringLiteral("/screen-") + name + QStringLiteral(".png");
        // Window 0 stands for the whole screen.
        QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
        std::printf("%s\n", screen.toLocal8Bit().constData());
    }
}

// Holds the window by reference, so the window must outlive the run.
class TPictureRun {
public:
    TPictureRun(TMainWindow& window, const QString& folder)
        : FWindow(window)
        , FFolder(folder)
    {
    }

    void Designer()
    {
        FWindow.show();
        if (vcl::TComponent* component = FirstComponent())
            FWindow.Designer()->Select(component);
        Settle(500);
        Picture(&FWindow, FFolder, QStringLiteral("designer"));
    }

    void ContextMenuAndEditor()
    {
        vcl::TComponent* component = FirstComponent();
        if (component == nullptr)
            return;
        WhenShown(QStringLiteral("context-menu"));
        // The exec below returns once the deferred call has closed the menu.
        std::unique_ptr<QMenu> menu(FWindow.Surface()->ContextMenuFor(component));
        menu->exec(FWindow.Surface()->mapToGlobal(FWindow.Surface()->TileCentre(component)));
        WhenShown(QStringLiteral("editor"));
        try {
            FWindow.Designer()->EditorFor(component)->Edit();
        } catch (const std::exception& error) {
            // The picture is still due 500 ms after WhenShown; the 700 ms below outlast it, so it
            // cannot catch the packages dialog instead.
            std::fprintf(stderr, "designer: the editor could not be opened: %s\n", error.what());
            // Its picture's time passes before the next window opens.
            Settle(700);
        }
    }

    void Packages()
    {
        WhenShown(QStringLiteral("packages"));
        FWindow.ShowPackages();
    }

    void RunningForm()
    {
        // The program takes this picture itself; RunForm adds the form's file name after these
        // arguments.
        FWindow.RunnerArguments
            = { QStringLiteral("--screenshot"), FFolder + QStringLiteral("/running.png") };
        QProcess* run = FWindow.RunForm();
        if (run == nullptr)
            return;
        // The designer keeps painting meanwhile, so that the screen shows it whole behind the form.
        QElapsedTimer clock;
        clock.start();
        // Ends with the process or after 30 seconds, so a form that stays open cannot hold up the
        // run.
        while (run->state() != QProcess::NotRunning && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // RunForm forwards only the error channel, so the output collected in the process is
        // passed on here.
        std::fputs(run->readAllStandardOutput().constData(), stdout);
        if (run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0)
            std::fprintf(stderr, "designer: the running form could not be pictured\n");
    }

private:
    // Null for an empty form: nothing is then selected, and the menu and editor pictures are left
    // out.
    vcl::TComponent* FirstComponent() const
    {
        TFormDesigner* designer = FWindow.Designer();
        return designer->Components().empty() ? nullptr : designer->Components().front();
    }

    // The window that a modal loop about to start shows: pictured once it is up, then closed.
    void WhenShown(const QString& name)
    {
        FLater.Start(500, [folder = FFolder, name] {
            // A context menu is a popup and not a modal window, so popups are looked for first.
            // Failing both, a visible top-level window other than the designer's is taken, the
            // last one found.
            QWidget* shown = QApplication::activePopupWidget();
            if (shown == nullptr)
                shown = QApplication::activeModalWidget();
            if (shown == nullptr)
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->isVisible() && widget->objectName() != QStringLiteral("DesignerWindow"))
                        shown = widget;
            if (shown == nullptr) {
                std::fprintf(stderr, "designer: no %s window to picture\n", name.toLocal8Bit().constData());
                return;
            }
            Picture(shown, folder, name);
            // Closed only after it is pictured; this ends the modal loop that the step is waiting
            // in.
            shown->close();
        });
    }

    TMainWindow& FWindow;
    QString FFolder;
    TDeferredCall FLater;
};

} // namespace

int TakePictures(TMainWindow& window, const QString& folder)
{
    QDir().mkpath(folder);
    TPictureRun run(window, folder);
    run.Designer();
    run.ContextMenuAndEditor();
    run.Packages();
    run.RunningForm();
    std::fflush(stdout);
    // Called on the designer and not on the window, whose NewForm would ask about unsaved changes.
    window.Designer()->NewForm();
    return 0;
}

} // namespace designer
