#pragma once

// A window of the headless backend, as its parts share it.
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace vcl {

struct THeadlessWindow : TWindowRecord {
    IWindowClient* Client = nullptr;
    THeadlessWindow* Parent = nullptr;
    int Left = 0;
    int Top = 0;
    bool Visible = false;
    bool Invalid = true;
    std::string Caption;
    TBitmap Surface;
    THeadlessWidgetset::WindowCounts Counts;
    THeadlessWidgetset::ControlState Control;
};

// The control state of a window that is a control of one of the kinds (of any kind for none);
// EInvalidOperation otherwise.
inline THeadlessWidgetset::ControlState& ControlOf(
    THeadlessWindow& window, const char* operation, std::initializer_list<TControlKind> kinds)
{
    THeadlessWidgetset::ControlState& state = window.Control;
    if (!state.Kind
        || (kinds.size() > 0 && std::find(kinds.begin(), kinds.end(), *state.Kind) == kinds.end()))
        throw EInvalidOperation(std::string("headless: ") + operation + ": not a control of that kind");
    return state;
}

} // namespace vcl
