#pragma once

// A window of the headless backend, as its parts share it.
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWidgetset.h"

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

} // namespace vcl
