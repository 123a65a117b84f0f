/*
 * Runs the message loop through the active widget set and reports errors raised in event handlers.
 * Errors go to HandleException, which picks the assigned event or a message box. A single
 * application object lives in a function-local static that Application and FreeApplication share.
 */
#include "platform/Controls/TApplication.h"

#include "platform/Widgetset.h"

#include <memory>

namespace vcl {

TApplication::TApplication(TComponent* owner)
    : TComponent(owner)
{
}

void TApplication::ProcessMessages()
{
    Widgetset().ProcessMessages();
}

void TApplication::HandleMessage()
{
    Widgetset().HandleMessage();
}

void TApplication::Run()
{
    // The flag is checked only between messages, so Terminate takes effect once the current
    // HandleMessage returns.
    while (!FTerminated)
        HandleMessage();
}

// Rethrows the active error to find its type, so it must run inside a catch block. The result is a
// plain Exception copy, without the derived class.
static Exception CurrentException()
{
    try {
        throw;
    } catch (const Exception& error) {
        return error;
    } catch (const std::exception& error) {
        return Exception(error.what());
    } catch (...) {
        return Exception("Unknown exception");
    }
}

void TApplication::HandleException(TObject* sender)
{
    try {
        Exception error = CurrentException();
        if (FOnException.Assigned())
            FOnException(sender, error);
        else
            ShowException(error);
    } catch (...) {
        // A failing error handler has nobody left to report to; the loop must go on.
    }
}

void TApplication::ShowException(const Exception& error)
{
    Widgetset().MessageBox(error.Message(), mtError, { mbOK }, 0);
}

static std::unique_ptr<TApplication>& ApplicationObject()
{
    static std::unique_ptr<TApplication> application;
    return application;
}

TApplication* Application()
{
    auto& application = ApplicationObject();
    if (!application)
        application = std::make_unique<TApplication>(nullptr);
    return application.get();
}

void FreeApplication()
{
    // Pointers obtained earlier from Application() dangle after this.
    ApplicationObject().reset();
}

} // namespace vcl
