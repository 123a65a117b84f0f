// The headless screen cursors are still being written; until then showing one raises.
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWidgetset.h"

namespace vcl {

void THeadlessWidgetset::ShowCursor(int, HCURSOR) { throw EInvalidOperation("headless: screen cursors are not available yet"); }

} // namespace vcl
