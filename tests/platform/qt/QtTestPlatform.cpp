// The Qt test program runs every test on a fresh Qt backend inside one QApplication.
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/qt/QtWidgetset.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace anitest {

static void ReleaseQtBackend()
{
    // The backend's widgets must go while the QApplication still exists.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
}

void StartPlatform(int argc, char** argv)
{
    static int count = argc;
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(count, argv);
    std::atexit(ReleaseQtBackend);
}

void ResetPlatform()
{
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    vcl::FreeScreen();
    vcl::FreeApplication();
}

} // namespace anitest
