#pragma once

// What the designer's main runs: the designer on a display, or the listing of packages without
// one.

#include "designer/CommandLine.h"

#include <string>
#include <vector>

namespace designer {

// Whether there is a display (or Qt's offscreen platform) to open windows on.
bool HaveDisplay();
// Lists the packages on the headless backend, opening no window; the status of the listing.
int ListPackagesWithoutDisplay(const std::vector<std::string>& packages);
// Loads the packages, opens the main window with the form, and designs until the user quits;
// or takes the pictures, or ends at the first paint, as the options say. The status of the run.
// The program's Qt session is to be running.
int Design(const TOptions& options);

} // namespace designer
