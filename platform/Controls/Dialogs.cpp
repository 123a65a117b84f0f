/*
 * Passes message box requests straight on to the active widget set.
 */
#include "platform/Controls/Dialogs.h"

namespace vcl {

int MessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx)
{
    return Widgetset().MessageBox(msg, dlgType, buttons, helpCtx);
}

} // namespace vcl
