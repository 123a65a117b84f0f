#include "designer/Startup.h"

#include "designer/MainWindow.h"
#include "designer/PackageHost.h"
#include "designer/Pictures.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace designer {

namespace {

// The packages given, then those of the packages folder; one that cannot be loaded is said and
// left out.
void AddPackages(TPackageHost& packages, const TOptions& options)
{
    std::vector<std::string> files = options.Packages;
    if (options.PackagesFolder)
        for (const std::string& file : PackagesInFolder(DefaultPackagesFolder()))
            files.push_back(file);
    for (const std::string& file : files) {
        try {
            packages.Add(file);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "designer: %s\n", error.what());
        }
    }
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

int Show(TMainWindow& window, const TOptions& options)
{
    window.PackagesChanged();
    bool opened = options.Form.isEmpty() || window.OpenForm(options.Form);
    if (!opened && options.Unattended())
        return 1;
    if (!options.Screenshots.isEmpty())
        return TakePictures(window, options.Screenshots);
    TQuitWhenPainted quit;
    if (options.ExitWhenPainted)
        window.installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}

} // namespace

bool HaveDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr
        || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int ListPackagesWithoutDisplay(const std::vector<std::string>& packages)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    int status = ListPackages(packages, stdout, stderr);
    vcl::FreeScreen();
    vcl::FreeApplication();
    return status;
}

int Design(const TOptions& options)
{
    // The form's components are the packages' code: the window goes before the packages.
    TPackageHost packages;
    AddPackages(packages, options);
    TMainWindow window(&packages);
    return Show(window, options);
}

} // namespace designer
