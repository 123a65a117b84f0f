#pragma once

#include <QObject>
#include <QTimerEvent>

#include <functional>
#include <utility>

namespace designer {

// Runs a function once from the event loop after a delay, for work that has to wait until a
// modal loop about to start is running (a menu's, a dialog's). One call is pending at a time;
// starting another replaces it.
class TDeferredCall : public QObject {
public:
    void Start(int ms, std::function<void()> call)
    {
        if (FTimer != 0)
            killTimer(FTimer);
        FCall = std::move(call);
        FTimer = startTimer(ms);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != FTimer)
            return;
        killTimer(FTimer);
        FTimer = 0;
        std::function<void()> call = std::move(FCall);
        call();
    }

private:
    int FTimer = 0;
    std::function<void()> FCall;
};

} // namespace designer
