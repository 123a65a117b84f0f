// The active backend: chosen by the program, an error without one, and objects that outlive
// the backend that made their timers and windows.
#include "platform/Widgetset.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Ticks : public vcl::TObject {
public:
    int Count = 0;
    void OnTimer(vcl::TObject*) { ++Count; }
};

TEST(Widgetset, WithoutABackendTheFirstCallRaises)
{
    // The replaced backend is kept here and put back at the end; otherwise later tests in the same
    // process would have none.
    std::unique_ptr<vcl::TWidgetset> previous = vcl::SetWidgetset(nullptr);
    EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
    try {
        vcl::Widgetset();
        ADD_FAILURE() << "no error without a backend";
    } catch (const vcl::EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "no window-system backend installed");
    }
    EXPECT_THROW(vcl::TTimer timer(nullptr), vcl::EInvalidOperation);
    // Constructing a control needs no backend, unlike a timer; the error waits until Handle has to
    // create the window.
    vcl::TWinControl control(nullptr);
    EXPECT_THROW(control.Handle(), vcl::EInvalidOperation);
    // The null result shows that the failed calls above installed nothing on their own.
    EXPECT_EQ(vcl::SetWidgetset(std::move(previous)), nullptr);
}

TEST(Widgetset, InstallingGivesBackTheBackendReplaced)
{
    vcl::TWidgetset* installed = &vcl::Widgetset();
    auto fresh = std::make_unique<vcl::THeadlessWidgetset>();
    // The address is taken before the move, which leaves fresh empty. Afterwards the old backend
    // belongs to previous and is destroyed at the end of the test, while the new one stays
    // installed.
    vcl::TWidgetset* next = fresh.get();
    std::unique_ptr<vcl::TWidgetset> previous = vcl::SetWidgetset(std::move(fresh));
    EXPECT_EQ(previous.get(), installed);
    EXPECT_EQ(&vcl::Widgetset(), next);
    EXPECT_EQ(vcl::InstalledWidgetset(), next);
}

TEST(Widgetset, TimersAndWindowsMayOutliveTheirBackend)
{
    // Declared before the timer, and so destroyed after it, because the timer's event refers to
    // this object.
    Ticks ticks;
    auto timer = std::make_unique<vcl::TTimer>(nullptr);
    timer->SetInterval(20);
    timer->SetOnTimer(vcl::TNotifyEvent::Bind(&ticks, &Ticks::OnTimer));
    auto control = std::make_unique<vcl::TWinControl>(nullptr);
    control->SetBounds(0, 0, 10, 10);
    // Creates the window now, while the first backend is still installed, so that there is a
    // window to outlive it.
    control->HandleNeeded();

    anitest::ResetPlatform();
    // The new backend knows neither; asking it about them does nothing.
    EXPECT_FALSE(anitest::Headless().SetTimer(1u << 30, true, 20));
    EXPECT_NO_THROW(control->Invalidate());
    EXPECT_TRUE(anitest::Headless().TimerSettings().empty());
    EXPECT_EQ(anitest::Headless().WindowCount(), 0);

    // Armed again, the timer runs on the backend installed now.
    timer->SetEnabled(false);
    timer->SetEnabled(true);
    anitest::Headless().Advance(100);
    EXPECT_EQ(ticks.Count, 5);

    // Both objects are now destroyed with no backend at all, which must not raise either. The
    // reset afterwards gives the following tests a backend again.
    vcl::SetWidgetset(nullptr);
    EXPECT_NO_THROW(timer.reset());
    EXPECT_NO_THROW(control.reset());
    anitest::ResetPlatform();
}

} // namespace

namespace {

TEST(Widgetset, TheHeadlessBackendKeepsEachWindowsCaption)
{
    auto control = std::make_unique<vcl::TWinControl>(nullptr);
    control->SetBounds(0, 0, 10, 10);
    // The caption has bytes that are not valid UTF-8; they must come back unchanged.
    vcl::Widgetset().SetWindowCaption(control->Handle(), "anicursor play \xE9t\xE9.ani");
    EXPECT_EQ(anitest::Headless().WindowCaption(control->Handle()), "anicursor play \xE9t\xE9.ani");
    // The handle is copied while the control exists, since destroying the control takes the window
    // with it and the stale value is what the next call needs.
    vcl::HWND gone = control->Handle();
    control.reset();
    EXPECT_THROW(vcl::Widgetset().SetWindowCaption(gone, "x"), vcl::EInvalidOperation);
}

} // namespace
