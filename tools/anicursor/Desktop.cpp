/*
 * Switches the program from the headless backend to Qt and back. OpenDesktop looks for a display
 * in the environment, tries the X server where Qt would use X, and only then loads the backend;
 * each failure comes back as text for the user. CloseDesktop undoes it.
 */
#include "tools/anicursor/Desktop.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"

#ifdef ANI_HAVE_QT
#include "platform/qt/QtModule.h"

#include <X11/Xlib.h>
#endif

#include <cstdlib>
#include <memory>

namespace anicursor {

namespace {

// An unset variable and an empty one give the same result.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

[[maybe_unused]] std::string NoDisplay(const TDesktopHints& hints)
{
    return hints.Command + ": no display to open a window on (set DISPLAY"
        + (hints.Instead.empty() ? "" : ", or " + hints.Instead) + ")";
}

// Qt ends the program when it cannot reach the display it was told to use; this asks the X
// server first, where Qt would go to X, so that a display that is not there is an error.
[[maybe_unused]] std::string UnreachableDisplay(const TDesktopHints& hints)
{
    std::string platform = Variable("QT_QPA_PLATFORM");
    bool wayland = platform.empty() && !Variable("WAYLAND_DISPLAY").empty();
    // QT_QPA_PLATFORM may carry options after the name, hence the prefix test. With no platform
    // named, WAYLAND_DISPLAY wins over DISPLAY and X is not tried.
    bool x11 = platform.starts_with("xcb") || (platform.empty() && !wayland);
    if (!x11)
        return {};
    std::string name = Variable("DISPLAY");
    if (name.empty())
        return NoDisplay(hints);
#ifdef ANI_HAVE_QT
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return hints.Command + ": cannot open display '" + name + "' (is an X server running there?"
            + (hints.InsteadNote.empty() ? "" : " " + hints.InsteadNote) + ")";
    // The connection was only a test.
    XCloseDisplay(display);
#endif
    return {};
}

} // namespace

std::string OpenDesktop(const TDesktopHints& hints)
{
#ifdef ANI_HAVE_QT
    if (Variable("QT_QPA_PLATFORM").empty() && Variable("DISPLAY").empty()
        && Variable("WAYLAND_DISPLAY").empty())
        return NoDisplay(hints);
    if (std::string problem = UnreachableDisplay(hints); !problem.empty())
        return problem;
    try {
        // When loading throws, SetWidgetset is not reached and the headless backend stays.
        vcl::SetWidgetset(vcl::LoadWidgetset(vcl::QtModuleLibrary, vcl::QtModuleEntry, "anicursor"));
    } catch (const std::exception& error) {
        return hints.Command + ": " + error.what();
    }
    return {};
#else
    return hints.Command + ": this anicursor was built without the Qt backend"
        + (hints.Instead.empty() ? "" : "; " + hints.Instead);
#endif
}

void CloseDesktop()
{
    // The application and screen go while the backend they were made on is still installed.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
}

} // namespace anicursor
