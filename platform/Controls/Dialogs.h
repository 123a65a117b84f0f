#pragma once

#include "platform/Controls/TOpenDialog.h"
#include "platform/Widgetset.h"

#include <string>

namespace vcl {

// A modal message box through the active backend; returns the modal result of the button.
int MessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx);

} // namespace vcl
