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
    Widgetset().DestroyTimer(FTimer);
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
    Widgetset().SetTimer(FTimer, FEnabled && FOnTimer.Assigned(), FInterval);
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
