#pragma once

// The desktop for the commands that open windows (play, pointer): the Qt backend, loaded at
// run time so that the other commands load no GUI library, once it is known that a window can
// be opened at all.

#include <string>

namespace anicursor {

// What to tell a user who has no display: the command's name, and how the command does
// without one, if it can: "use --timeline MS" and "--timeline MS plays without one".
struct TDesktopHints {
    std::string Command;
    std::string Instead;
    std::string InsteadNote;
};

// Installs the Qt backend and returns "", or returns why no window can be opened (no display,
// a display that cannot be reached, a program built without Qt, a backend that did not load),
// leaving the headless backend in place.
std::string OpenDesktop(const TDesktopHints& hints);

// Ends the Qt backend's application and screen and puts the headless backend back. Every window
// and timer of the command must be gone before.
void CloseDesktop();

} // namespace anicursor
