/*
 * Runs timers and the message loop on a virtual clock, FNow. SetTimer turns an interval into a due
 * time, and NextTimer finds the earliest one. The clock methods move FNow there and call
 * ProcessMessages, which alternates painting with DeliverDueTimers until neither finds work.
 * HandleMessage takes one step for a waiting loop, and posted calls get their turn before time
 * moves.
 */
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <algorithm>

namespace vcl {

// The minimum applies to scheduling only; the timer record and the settings log keep the interval
// as it was given.
static uint64_t EffectiveInterval(uint32_t interval)
{
    return std::max(interval, TimerMinimumInterval);
}

TTimerId THeadlessWidgetset::CreateTimer(std::function<void()> onTimer)
{
    TTimerId id = NewTimerId();
    // The new record is not armed, so the timer cannot fire until SetTimer enables it.
    FTimers[id].OnTimer = std::move(onTimer);
    return id;
}

bool THeadlessWidgetset::SetTimer(TTimerId timer, bool enabled, uint32_t interval)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end())
        return false;
    FTimerSettings.push_back({ timer, enabled, interval, FNow });
    TTimerRecord& record = found->second;
    record.Armed = enabled;
    record.Interval = interval;
    // Counted from now, so setting a timer again restarts its wait: with an effective interval of
    // 100, a call at 30 makes it due at 130, and another at 80 moves that to 180.
    record.Due = FNow + EffectiveInterval(interval);
    // A fresh number puts the timer behind those already armed for the same due time.
    record.Order = ++FArmings;
    return true;
}

void THeadlessWidgetset::DestroyTimer(TTimerId timer)
{
    FTimers.erase(timer);
}

bool THeadlessWidgetset::TimerArmed(TTimerId timer) const
{
    auto found = FTimers.find(timer);
    return found != FTimers.end() && found->second.Armed;
}

uint64_t THeadlessWidgetset::TimerDue(TTimerId timer) const
{
    if (!TimerArmed(timer))
        throw EInvalidOperation(
            Format("headless: TimerDue: timer %lu is not armed", static_cast<unsigned long>(timer)));
    return FTimers.at(timer).Due;
}

// The pointer leads into FTimers and dies with its timer, so callers fetch it again after handlers
// have run.
const THeadlessWidgetset::TTimerRecord* THeadlessWidgetset::NextTimer() const
{
    const TTimerRecord* next = nullptr;
    for (const auto& [id, record] : FTimers)
        if (record.Armed
            && (next == nullptr || record.Due < next->Due
                || (record.Due == next->Due && record.Order < next->Order)))
            next = &record;
    return next;
}

std::optional<uint64_t> THeadlessWidgetset::NextDue() const
{
    const TTimerRecord* next = NextTimer();
    return next != nullptr ? std::optional<uint64_t>(next->Due) : std::nullopt;
}

bool THeadlessWidgetset::DeliverDueTimers()
{
    // Each due timer fires once; it is rescheduled before its handler runs, so a handler that
    // sets the timer again (or disables or destroys it) has the last word.
    bool delivered = false;
    for (;;) {
        // Any due timer serves as the starting candidate; the loop below then looks for an earlier
        // one. The search restarts after every handler, since a handler may change FTimers.
        auto due = std::find_if(FTimers.begin(), FTimers.end(),
            [this](const auto& entry) { return entry.second.Armed && entry.second.Due <= FNow; });
        if (due == FTimers.end())
            return delivered;
        for (auto it = due; it != FTimers.end(); ++it) {
            const TTimerRecord& record = it->second;
            if (record.Armed && record.Due <= FNow
                && (record.Due < due->second.Due
                    || (record.Due == due->second.Due && record.Order < due->second.Order)))
                due = it;
        }
        TTimerRecord& record = due->second;
        // Added to the old due time, not to FNow, so that a late timer catches up: due at 100 with
        // an effective interval of 50 and the clock at 210, it fires for 100, 150 and 200, and is
        // next due at 250.
        record.Due += EffectiveInterval(record.Interval);
        // The handler may destroy the timer, and with it the function being called.
        std::function<void()> onTimer = record.OnTimer;
        delivered = true;
        if (onTimer)
            onTimer();
    }
}

void THeadlessWidgetset::ProcessMessages()
{
    // Kept across the rounds, which is what limits a window to one painting per call.
    std::vector<const THeadlessWindow*> paintedWindows;
    for (;;) {
        bool painted = PaintPending(paintedWindows);
        bool delivered = DeliverDueTimers();
        if (!painted && !delivered)
            return;
    }
}

void THeadlessWidgetset::HandleMessage()
{
    const TTimerRecord* next = NextTimer();
    bool pending = PaintWaiting() || (next != nullptr && next->Due <= FNow);
    if (!pending && !FPostedCalls.empty()) {
        // The user (a script) acts before time moves on, one act per message.
        std::function<void()> call = std::move(FPostedCalls.front());
        // Taken off the queue before it runs, so a call that enters HandleMessage itself meets the
        // next one, not itself again.
        FPostedCalls.pop_front();
        call();
    } else if (!pending && !AdvanceToNextTimer()) {
        throw EInvalidOperation(
            "headless: HandleMessage would wait for ever: nothing to paint, no call posted "
            "and no timer armed");
    }
    ProcessMessages();
}

void THeadlessWidgetset::Advance(uint64_t ms)
{
    uint64_t target = FNow + ms;
    for (const TTimerRecord* next = NextTimer(); next != nullptr && next->Due <= target; next = NextTimer()) {
        // The clock stays put when a timer is already overdue. From 0, Advance(250) with a timer
        // due every 100 stops at 100 and 200 and ends at 250.
        FNow = std::max(FNow, next->Due);
        ProcessMessages();
    }
    FNow = target;
    ProcessMessages();
}

bool THeadlessWidgetset::AdvanceToNextTimer()
{
    const TTimerRecord* next = NextTimer();
    if (next == nullptr)
        return false;
    FNow = std::max(FNow, next->Due);
    ProcessMessages();
    return true;
}

bool THeadlessWidgetset::RunUntil(const std::function<bool()>& done, uint64_t limitMs)
{
    uint64_t limit = FNow + limitMs;
    ProcessMessages();
    while (!done()) {
        const TTimerRecord* next = NextTimer();
        // A timer due exactly at the limit still fires. With none left in range, Advance covers
        // the remaining time and done() is asked once more.
        if (next == nullptr || next->Due > limit) {
            Advance(limit - FNow);
            return done();
        }
        FNow = std::max(FNow, next->Due);
        ProcessMessages();
    }
    return true;
}

} // namespace vcl
