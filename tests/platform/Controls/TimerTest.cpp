/*
 * Runs TTimer, the application's message loop and the headless platform against a simulated clock,
 * so due times can be checked as exact numbers. Recorder makes named timers, binds itself as their
 * handler and logs name and time of each event; its Action lets a test change or free timers from
 * inside an event. Failing throws from its handler instead, to follow the error to the
 * application. Advance and RunUntil move the clock, ProcessMessages does not, and HandleMessage
 * waits for the next event. Expected times count from 0, so each test needs a freshly reset
 * platform.
 */
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TTimer.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vcl::TTimer;

struct Fired {
    std::string Name;
    uint64_t Time;
    bool operator==(const Fired&) const = default;
};

// GoogleTest finds this overload by argument type and prints a failed comparison as "a@30" instead
// of raw bytes.
void PrintTo(const Fired& fired, std::ostream* out)
{
    *out << fired.Name << "@" << fired.Time;
}

// A handler object for TTimer's OnTimer that records who fired when, and can run an action.
class Recorder : public vcl::TObject {
public:
    std::vector<Fired> Log;
    // Keyed by the timer's address. Looking up a sender that Make did not register adds it with an
    // empty name.
    std::map<const vcl::TObject*, std::string> Names;
    std::function<void(TTimer*)> Action;

    // The event is logged before Action runs, so Action can count it in Log. Nothing touches the
    // sender after Action, which is what lets Action free it.
    void OnTimer(vcl::TObject* sender)
    {
        Log.push_back({ Names[sender], anitest::Headless().Now() });
        if (Action)
            Action(static_cast<TTimer*>(sender));
    }

    // The timer is switched off while interval and handler are set, so it is armed once, by the
    // last SetEnabled. Timers therefore stand in arming order as they were made. The handler is
    // bound to this Recorder, which must outlive the timer: declare the Recorder first.
    std::unique_ptr<TTimer> Make(const std::string& name, uint32_t interval, bool enabled = true)
    {
        auto timer = std::make_unique<TTimer>(nullptr);
        Names[timer.get()] = name;
        timer->SetEnabled(false);
        timer->SetInterval(interval);
        timer->SetOnTimer(vcl::TNotifyEvent::Bind(this, &Recorder::OnTimer));
        timer->SetEnabled(enabled);
        return timer;
    }
};

TEST(Timer, EventsComeInDueOrderWithTiesInArmingOrder)
{
    Recorder r;
    auto a = r.Make("a", 30);
    auto b = r.Make("b", 10);
    auto c = r.Make("c", 30);
    anitest::Headless().Advance(60);
    // All three are due at 30 and again at 60. Timer b keeps its place between a and c although it
    // fired at 10 and 20 in between, so firing does not send a timer to the back of a tie.
    std::vector<Fired> expected = { { "b", 10 }, { "b", 20 }, { "a", 30 }, { "b", 30 }, { "c", 30 },
        { "b", 40 }, { "b", 50 }, { "a", 60 }, { "b", 60 }, { "c", 60 } };
    EXPECT_EQ(r.Log, expected);
}

TEST(Timer, NothingArrivesUntilTheLoopRuns)
{
    Recorder r;
    auto a = r.Make("a", 10);
    anitest::Headless().ProcessMessages();
    EXPECT_TRUE(r.Log.empty()) << "the clock has not moved";
    // HandleMessage has no message ready, so it waits for the timer, which takes the clock to 10.
    vcl::Application()->HandleMessage();
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 10 } }));
}

TEST(Timer, OneEventPerIntervalAndNoCatchingUp)
{
    Recorder r;
    auto a = r.Make("a", 100);
    anitest::Headless().Advance(1000);
    ASSERT_EQ(r.Log.size(), 10u);
    for (size_t i = 0; i < r.Log.size(); ++i)
        EXPECT_EQ(r.Log[i].Time, 100 * (i + 1));
}

TEST(Timer, DisabledTimerDeliversNothing)
{
    Recorder r;
    auto a = r.Make("a", 10, false);
    anitest::Headless().Advance(100);
    EXPECT_TRUE(r.Log.empty());

    a->SetEnabled(true);
    // Enabled at time 100, the timer is due at 110, 120 and 130. The clock stops at 125, so the
    // third event is cancelled by the SetEnabled below.
    anitest::Headless().Advance(25);
    a->SetEnabled(false);
    anitest::Headless().Advance(100);
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 110 }, { "a", 120 } }));
}

TEST(Timer, TimerWithoutHandlerIsNotArmed)
{
    TTimer timer(nullptr);
    timer.SetInterval(10);
    anitest::Headless().Advance(100);
    // The platform was told about the timer, but with Enabled false, although the test itself did
    // not disable it.
    ASSERT_FALSE(anitest::Headless().TimerSettings().empty());
    EXPECT_FALSE(anitest::Headless().TimerSettings().back().Enabled);
}

TEST(Timer, DisabledOrDestroyedByAnEarlierHandlerAtTheSameTime)
{
    Recorder r;
    auto a = r.Make("a", 50);
    auto b = r.Make("b", 50);
    auto c = r.Make("c", 50);
    // All three are due at 50 and a, armed first, runs first. The events of b and c are already
    // due at that moment and still must not arrive, neither for a disabled timer nor for a freed
    // one.
    r.Action = [&](TTimer* sender) {
        if (sender == a.get()) {
            b->SetEnabled(false);
            c.reset();
        }
    };
    anitest::Headless().Advance(200);
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 50 }, { "a", 100 }, { "a", 150 }, { "a", 200 } }));
}

TEST(Timer, HandlerMayFreeItsOwnTimer)
{
    Recorder r;
    auto a = r.Make("a", 10);
    // The timer is destroyed while its own event is being delivered. The function lives in the
    // Recorder, not in the timer, so it outlasts the reset.
    r.Action = [&](TTimer*) { a.reset(); };
    anitest::Headless().Advance(100);
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 10 } }));
    EXPECT_EQ(anitest::Headless().TimerCount(), 0);
}

TEST(Timer, NewIntervalCountsFromWhenItIsSet)
{
    Recorder r;
    auto a = r.Make("a", 100);
    anitest::Headless().Advance(50);
    // Set at 50, the new interval gives 50 + 80 = 130, not 80 counted from the first arming. Then
    // come 210 and 290; 370 lies beyond the end at 350.
    a->SetInterval(80);
    anitest::Headless().Advance(300);
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 130 }, { "a", 210 }, { "a", 290 } }));
}

TEST(Timer, IntervalSetInsideTheHandlerCountsFromTheEvent)
{
    Recorder r;
    auto a = r.Make("a", 100);
    uint32_t next = 100;
    // The intervals become 150, 200 and 250, each counted from the event that set it: 100 + 150 =
    // 250, 250 + 200 = 450. The next would be 700, after the end at 600.
    r.Action = [&](TTimer* sender) {
        next += 50;
        sender->SetInterval(next);
    };
    anitest::Headless().Advance(600);
    EXPECT_EQ(r.Log, (std::vector<Fired> { { "a", 100 }, { "a", 250 }, { "a", 450 } }));
}

TEST(Timer, IntervalsBelowTheMinimumWaitTheMinimum)
{
    for (uint32_t interval : { 0u, 1u, vcl::TimerMinimumInterval - 1 }) {
        // Each pass needs a clock at 0 and an empty settings log. The timer of the previous pass
        // is gone by now, since it lived inside the loop body.
        anitest::ResetPlatform();
        Recorder r;
        auto a = r.Make("a", interval);
        anitest::Headless().Advance(3 * vcl::TimerMinimumInterval + 5);
        EXPECT_EQ(r.Log.size(), 3u) << "interval " << interval;
        // The minimum applies to the waiting alone: the property and the recorded setting keep the
        // number that was asked for.
        EXPECT_EQ(a->Interval(), interval);
        EXPECT_EQ(anitest::Headless().TimerSettings().back().Interval, interval);
    }
}

TEST(Timer, SettingsAreRecordedWithTheirTime)
{
    TTimer timer(nullptr);
    Recorder r;
    timer.SetOnTimer(vcl::TNotifyEvent::Bind(&r, &Recorder::OnTimer));
    auto& headless = anitest::Headless();
    // Drops what creating the timer and binding its handler may have recorded, so that entry 0 is
    // the SetInterval(140) below.
    headless.ClearTimerSettings();
    timer.SetInterval(140);
    // 420 is three times 140, and an event due exactly at the end is still delivered, hence three
    // in the Recorder's log.
    headless.Advance(420);
    timer.SetInterval(280);
    timer.SetEnabled(false);
    ASSERT_EQ(headless.TimerSettings().size(), 3u);
    const auto& s = headless.TimerSettings();
    EXPECT_TRUE(s[0].Enabled && s[0].Interval == 140 && s[0].Time == 0);
    EXPECT_TRUE(s[1].Enabled && s[1].Interval == 280 && s[1].Time == 420);
    EXPECT_TRUE(!s[2].Enabled && s[2].Interval == 280 && s[2].Time == 420);
    EXPECT_EQ(r.Log.size(), 3u);
}

class Failing : public vcl::TObject {
public:
    int Calls = 0;
    std::vector<std::string> Reported;
    // Counts before it throws, so the message carries the number of the tick that failed.
    void OnTimer(vcl::TObject*)
    {
        ++Calls;
        throw vcl::EInvalidOperation("tick " + std::to_string(Calls) + " failed");
    }
    void OnException(vcl::TObject* sender, const vcl::Exception& error)
    {
        Reported.push_back(sender->ClassName() + ": " + error.Message());
    }
};

TEST(Timer, ErrorInHandlerGoesToOnExceptionAndTheTimerGoesOn)
{
    Failing f;
    vcl::Application()->SetOnException(vcl::TExceptionEvent::Bind(&f, &Failing::OnException));
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(vcl::TNotifyEvent::Bind(&f, &Failing::OnTimer));
    anitest::Headless().Advance(20);
    // The sender passed on is the timer itself. The second entry shows that the timer stayed armed
    // after the first error.
    EXPECT_EQ(f.Reported, (std::vector<std::string> { "TTimer: tick 1 failed", "TTimer: tick 2 failed" }));
    EXPECT_TRUE(anitest::Headless().MessageBoxes().empty());
}

TEST(Timer, ErrorInHandlerWithoutOnExceptionIsShown)
{
    Failing f;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(vcl::TNotifyEvent::Bind(&f, &Failing::OnTimer));
    anitest::Headless().Advance(10);
    ASSERT_EQ(anitest::Headless().MessageBoxes().size(), 1u);
    const auto& box = anitest::Headless().MessageBoxes()[0];
    EXPECT_EQ(box.Text, "tick 1 failed");
    EXPECT_EQ(box.Type, vcl::mtError);
    EXPECT_EQ(box.Buttons, vcl::TMsgDlgButtons { vcl::mbOK });
}

TEST(Application, RunHandlesMessagesUntilTerminated)
{
    Recorder r;
    auto a = r.Make("a", 40);
    // The events come at 40, 80 and 120. Run returns after the third instead of waiting for a
    // fourth, so the clock stands at 120.
    r.Action = [&](TTimer*) {
        if (r.Log.size() == 3)
            vcl::Application()->Terminate();
    };
    vcl::Application()->Run();
    EXPECT_TRUE(vcl::Application()->Terminated());
    EXPECT_EQ(anitest::Headless().Now(), 120u);
    EXPECT_EQ(r.Log.size(), 3u);
}

TEST(Application, WaitingWithNothingToWaitForIsAnError)
{
    // With no timer armed and no message pending the wait could not end, so it throws instead of
    // hanging.
    EXPECT_THROW(vcl::Application()->HandleMessage(), vcl::EInvalidOperation);
    EXPECT_THROW(vcl::Application()->Run(), vcl::EInvalidOperation);
}

TEST(Headless, RunUntilStopsAtTheFirstDueTimeThatSatisfies)
{
    Recorder r;
    auto a = r.Make("a", 70);
    auto& headless = anitest::Headless();
    EXPECT_TRUE(headless.RunUntil([&] { return r.Log.size() == 2; }, 1000));
    EXPECT_EQ(headless.Now(), 140u);
    // The limit counts from the present time: 140 + 100 = 240. The event at 210 is delivered on
    // the way, which makes three, and the clock ends at the limit.
    EXPECT_FALSE(headless.RunUntil([&] { return r.Log.size() == 10; }, 100));
    EXPECT_EQ(headless.Now(), 240u);
    EXPECT_EQ(r.Log.size(), 3u);
}

} // namespace
