/*
 * Logs the cursors shown, in order, instead of displaying them.
 */
#include "platform/headless/HeadlessWidgetset.h"

namespace vcl {

void THeadlessWidgetset::ShowCursor(int number, HCURSOR cursor)
{
    FShownCursors.push_back({ number, cursor });
}

} // namespace vcl
