#include "platform/Controls/TTimer.h"

#include "platform/Controls/TApplication.h"

namespace vcl {

TTimer::TTimer(TComponent* owner)
    : TComponent(owner)
{
    FTimer = Widgetset().CreateTimer([this] { Fire(); });
}

TTimer::~TTimer()
{
    if (TWidgetset* widgetset = InstalledWidgetset())
        widgetset->DestroyTimer(FTimer);
}

void TTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    Update();
}

void TTimer::SetInterval(uint32_t value)
{
    if (value == FInterval)
        return;
    FInterval = value;
    Update();
}

void TTimer::SetOnTimer(const TNotifyEvent& handler)
{
    FOnTimer = handler;
    Update();
}

void TTimer::Update()
{
    TWidgetset& widgetset = Widgetset();
    bool armed = FEnabled && FOnTimer.Assigned();
    if (widgetset.SetTimer(FTimer, armed, FInterval) || !armed)
        return;
    // The timer was made by a backend that was replaced since (a program that opens a window
    // after reading its files on the headless one): it runs on the one installed now.
    FTimer = widgetset.CreateTimer([this] { Fire(); });
    widgetset.SetTimer(FTimer, armed, FInterval);
}

void TTimer::Fire()
{
    if (!FEnabled)
        return;
    // The event comes from the message loop, which must not see the handler's errors.
    try {
        FOnTimer(this);
    } catch (...) {
        Application()->HandleException(this);
    }
}

} // namespace vcl
