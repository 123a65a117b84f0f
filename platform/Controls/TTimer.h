#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Widgetset.h"

#include <cstdint>

namespace vcl {

// A timer of the backend's event loop. While Enabled and with an OnTimer handler, an event
// arrives every Interval milliseconds through the message loop (an interval below
// TimerMinimumInterval waits that minimum); setting Enabled or a new Interval restarts the
// count. A disabled or destroyed timer delivers nothing. An error raised by the handler goes
// to Application()->HandleException. The timer runs on the backend installed when it is armed,
// even if another made it.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    std::string ClassName() const override { return "TTimer"; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(const TNotifyEvent& handler);

private:
    void Update();
    void Fire();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    TTimerId FTimer = 0;
};

} // namespace vcl
