// The Qt test program runs every test on a fresh Qt backend inside one QApplication.
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/qt/QtWidgetset.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace anitest {

namespace {

// Owns the QApplication for the whole run. It goes when the tests are done, before main
// returns: Qt's own globals do not survive into the program's exit, and the backend's
// widgets must go before the application.
class QtEnvironment : public testing::Environment {
public:
    QtEnvironment(int argc, char** argv)
        : FArgc(argc)
        , FApplication(std::make_unique<QApplication>(FArgc, argv))
    {
    }
    void TearDown() override
    {
        vcl::FreeApplication();
        vcl::FreeScreen();
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
        FApplication.reset();
    }

private:
    int FArgc;
    std::unique_ptr<QApplication> FApplication;
};

} // namespace

void StartPlatform(int argc, char** argv)
{
    testing::AddGlobalTestEnvironment(new QtEnvironment(argc, argv));
}

void ResetPlatform()
{
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    vcl::FreeScreen();
    vcl::FreeApplication();
}

} // namespace anitest
