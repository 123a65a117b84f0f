// The headless backend's string grid: its shape, selected row and top row recorded.
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWindow.h"

namespace vcl {

void THeadlessWidgetset::SetGridShape(HWND grid, const TGridShape& shape)
{
    ControlState& state = ControlOf(FWindows.Get(grid, "SetGridShape"), "SetGridShape", { ckStringGrid });
    state.Grid = shape;
    // A new shape marks the window invalid. The selected row and top row stay as they were, even
    // if the new shape is smaller.
    FWindows.Get(grid, "SetGridShape").Invalid = true;
}

void THeadlessWidgetset::SetGridRow(HWND grid, int row)
{
    // The row is stored as given, with no comparison to the shape, and the window is not marked
    // invalid.
    ControlOf(FWindows.Get(grid, "SetGridRow"), "SetGridRow", { ckStringGrid }).GridRow = row;
}

void THeadlessWidgetset::SetGridTopRow(HWND grid, int row)
{
    ControlOf(FWindows.Get(grid, "SetGridTopRow"), "SetGridTopRow", { ckStringGrid }).GridTopRow = row;
}

int THeadlessWidgetset::GridTopRow(HWND grid)
{
    return ControlOf(FWindows.Get(grid, "GridTopRow"), "GridTopRow", { ckStringGrid }).GridTopRow;
}

} // namespace vcl
