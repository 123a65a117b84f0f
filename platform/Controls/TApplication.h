#pragma once

#include "platform/Classes/Events.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TComponent.h"

namespace vcl {

using TExceptionEvent = TMethodEvent<TObject*, const Exception&>;

// The application: its message loop and the handling of errors raised in event handlers.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    std::string ClassName() const override { return "TApplication"; }

    // Handles every message pending now, then returns.
    void ProcessMessages();
    // Waits for at least one message and handles what is pending.
    void HandleMessage();
    // Handles messages until Terminate is called.
    void Run();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    // Called inside a catch block by the platform when an event handler (a timer event, a
    // control's painting) raised: the error goes to OnException when it is assigned, or is
    // shown in an error message box. Nothing leaves this function.
    void HandleException(TObject* sender);
    void ShowException(const Exception& error);
    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(const TExceptionEvent& handler) { FOnException = handler; }

private:
    bool FTerminated = false;
    TExceptionEvent FOnException;
};

// The application object, made when first asked for.
TApplication* Application();
// Frees the application object; the next Application() makes a fresh one.
void FreeApplication();

} // namespace vcl
