// designer: the host form designer. It loads design packages (from the command line and from the
// packages folder beside the program), shows their palette, and designs, saves, opens and runs
// forms.
//
//   designer [--package FILE]... [--no-packages-folder] [--screenshots DIR] [FORM.dfm]
//   designer --list-packages PACKAGE...
#include "designer/ComponentPalette.h"
#include "designer/DeferredCall.h"
#include "designer/DesignSurface.h"
#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"
#include "designer/MainWindow.h"
#include "designer/PackageHost.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage
    = "usage: designer [--package FILE]... [--no-packages-folder] [--screenshots DIR] [--exit-when-painted] "
      "[FORM.dfm]\n       designer --list-packages PACKAGE...\n";

struct TOptions {
    std::vector<std::string> Packages;
    bool PackagesFolder = true;
    // Ends the designer once its window has first been painted (for measuring its start).
    bool ExitWhenPainted = false;
    QString Screenshots;
    QString Form;
};

bool HaveDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr
        || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Lets the window system show and paint what was asked for.
void Settle(int ms)
{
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
        QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
        std::printf("%s\n", screen.toLocal8Bit().constData());
    }
}

// The window that a modal loop about to start shows: pictured once it is up, then closed.
void PictureWhenShown(const QString& folder, const QString& name)
{
    static designer::TDeferredCall later;
    later.Start(500, [folder, name] {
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
        shown->close();
    });
}

int Pictures(designer::TMainWindow& window, const QString& folder)
{
    QDir().mkpath(folder);
    window.show();
    designer::TFormDesigner* designer = window.Designer();
    vcl::TComponent* component = designer->Components().empty() ? nullptr : designer->Components().front();
    if (component != nullptr)
        designer->Select(component);
    Settle(500);
    Picture(&window, folder, QStringLiteral("designer"));
    if (component != nullptr) {
        PictureWhenShown(folder, QStringLiteral("context-menu"));
        std::unique_ptr<QMenu> menu(window.Surface()->ContextMenuFor(component));
        menu->exec(window.Surface()->mapToGlobal(window.Surface()->TileCentre(component)));
        PictureWhenShown(folder, QStringLiteral("editor"));
        try {
            designer->EditorFor(component)->Edit();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "designer: the editor could not be opened: %s\n", error.what());
            // Its picture's time passes before the next window opens.
            Settle(700);
        }
    }
    PictureWhenShown(folder, QStringLiteral("packages"));
    window.ShowPackages();
    window.RunnerArguments = { QStringLiteral("--screenshot"), folder + QStringLiteral("/running.png") };
    if (QProcess* run = window.RunForm()) {
        // The designer keeps painting meanwhile, so that the screen shows it whole behind the form.
        QElapsedTimer clock;
        clock.start();
        while (run->state() != QProcess::NotRunning && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::fputs(run->readAllStandardOutput().constData(), stdout);
        if (run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0)
            std::fprintf(stderr, "designer: the running form could not be pictured\n");
    }
    std::fflush(stdout);
    return 0;
}

// Quits the application at the first paint of the window it watches, once that has been drawn.
class TQuitWhenPainted : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FQuitting) {
            FQuitting = true;
            QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool FQuitting = false;
};

int RunDesigner(int argc, char** argv, const TOptions& options)
{
    QApplication application(argc, argv);
    auto backend = std::make_unique<vcl::TQtWidgetset>();
    vcl::TQtWidgetset* qt = backend.get();
    vcl::SetWidgetset(std::move(backend));
    int status = 0;
    // Measuring the start and taking pictures have nobody to answer a message box: its text
    // goes to stderr and the designer fails.
    bool reported = false;
    const bool unattended = options.ExitWhenPainted || !options.Screenshots.isEmpty();
    if (unattended) {
        designer::SetErrorReporter([&reported](const QString& text) {
            reported = true;
            std::fprintf(stderr, "designer: %s\n", text.toLocal8Bit().constData());
        });
        qt->SetUnattended([](const std::string& text) {
            std::fprintf(stderr, "designer: %s\n", vcl::AnsiToQString(text).toLocal8Bit().constData());
        });
    }
    {
        designer::TPackageHost packages;
        std::vector<std::string> files = options.Packages;
        if (options.PackagesFolder)
            for (const std::string& file : designer::PackagesInFolder(designer::DefaultPackagesFolder()))
                files.push_back(file);
        for (const std::string& file : files) {
            try {
                packages.Add(file);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "designer: %s\n", error.what());
            }
        }
        designer::TMainWindow window(&packages);
        window.PackagesChanged();
        bool opened = options.Form.isEmpty() || window.OpenForm(options.Form);
        if (!options.Screenshots.isEmpty()) {
            status = opened ? Pictures(window, options.Screenshots) : 1;
            // Nothing is asked on the way out of a picture run.
            window.Designer()->NewForm();
        } else if (options.ExitWhenPainted && !opened) {
            status = 1;
        } else {
            TQuitWhenPainted quit;
            if (options.ExitWhenPainted)
                window.installEventFilter(&quit);
            window.show();
            status = application.exec();
        }
        if (unattended && (reported || qt->UnattendedMessages() > 0))
            status = 1;
    }
    designer::SetErrorReporter(nullptr);
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--list-packages") {
        if (args.size() < 2) {
            std::fputs("designer: --list-packages needs at least one package\n", stderr);
            std::fputs(Usage, stderr);
            return 2;
        }
        // Listing opens no window: components are made on the headless backend for their verbs.
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
        int status = designer::ListPackages({ args.begin() + 1, args.end() }, stdout, stderr);
        vcl::FreeScreen();
        vcl::FreeApplication();
        return status;
    }
    TOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--package" && i + 1 < args.size()) {
            options.Packages.push_back(args[++i]);
        } else if (args[i] == "--exit-when-painted") {
            options.ExitWhenPainted = true;
        } else if (args[i] == "--no-packages-folder") {
            options.PackagesFolder = false;
        } else if (args[i] == "--screenshots" && i + 1 < args.size()) {
            options.Screenshots = QString::fromLocal8Bit(args[++i].c_str());
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "designer: unknown option %s\n%s", args[i].c_str(), Usage);
            return 2;
        } else if (options.Form.isEmpty()) {
            options.Form = QString::fromLocal8Bit(args[i].c_str());
        } else {
            std::fprintf(stderr, "designer: more than one form given\n%s", Usage);
            return 2;
        }
    }
    if (!HaveDisplay()) {
        std::fputs(
            "designer: no display to open a window on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n", stderr);
        return 1;
    }
    return RunDesigner(argc, argv, options);
}
