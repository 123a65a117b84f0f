#pragma once

// The designer's picture run: the designer, its context menu, the component editor, the
// packages dialog and the running form, each pictured once it is shown.

#include <QString>

namespace designer {

class TMainWindow;

// Shows the window, pictures each of those into folder (made when missing) as NAME.png, printing
// each file's name, and leaves a new form behind so that nothing is asked on the way out. Under
// a window system (xcb) each picture also has one of the whole screen, screen-NAME.png. Returns
// the run's status: 0, as a picture that could not be taken is reported on stderr.
int TakePictures(TMainWindow& window, const QString& folder);

} // namespace designer
