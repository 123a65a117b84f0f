/*
 * Keeps the column widths, row heights, selection and scroll position of a grid, and paints it and
 * handles its input. Setters that alter the layout end in ShapeChanged, which sends everything to
 * the backend again if there is a handle. Mouse, keyboard and backend selections end in MoveTo,
 * which scrolls the row into view and fires OnClick. Painting goes cell by cell through DrawCell,
 * where the OnDrawCell handler supplies the contents. Painting and hit testing must agree with
 * CellRect on where a cell lies.
 */
#include "platform/Controls/TStringGrid.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TApplication.h"
#include "platform/Graphics/TClippedDC.h"

#include <algorithm>

namespace vcl {

namespace {

// The sunken border and the scroll bar of the platform's own look.
constexpr int Border = 2;
constexpr int ScrollBarWidth = 16;
constexpr TColor LineColor = clSilver;

} // namespace

TStringGrid::TStringGrid(TComponent* owner)
    : TWinControl(owner)
    , FColWidths(5, 64)
    , FRowHeights(5, 24)
{
    FColor = clWindow;
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EInvalidOperation("Grid index out of range");
}

void TStringGrid::SetColCount(int value)
{
    // Existing columns keep their widths and new ones get the default. At least one column
    // remains, so the highest index is never negative.
    FColWidths.resize(static_cast<size_t>(std::max(value, 1)), FDefaultColWidth);
    FCol = std::min(FCol, ColCount() - 1);
    ShapeChanged();
}

void TStringGrid::SetRowCount(int value)
{
    FRowHeights.resize(static_cast<size_t>(std::max(value, 1)), FDefaultRowHeight);
    // After shrinking from 10 rows to 4, a selection on row 9 moves to row 3, and so does a top
    // row beyond the end.
    FRow = std::min(FRow, RowCount() - 1);
    FTopRow = std::min(FTopRow, RowCount() - 1);
    ShapeChanged();
}

void TStringGrid::SetFixedCols(int value)
{
    // At least one column stays unfixed: with 5 columns a value of 7 becomes 4.
    FFixedCols = std::clamp(value, 0, ColCount() - 1);
    FCol = std::max(FCol, FFixedCols);
    ShapeChanged();
}

void TStringGrid::SetFixedRows(int value)
{
    FFixedRows = std::clamp(value, 0, RowCount() - 1);
    // The selection and the top row both return to the first row after the fixed ones, wherever
    // they were. SetFixedCols, by contrast, moves FCol only if it would fall in a fixed column.
    FRow = FFixedRows;
    FTopRow = FFixedRows;
    ShapeChanged();
}

void TStringGrid::SetDefaultColWidth(int value)
{
    FDefaultColWidth = value;
    // This overwrites widths set one by one, so set the default first and single columns
    // afterwards.
    std::fill(FColWidths.begin(), FColWidths.end(), value);
    ShapeChanged();
}

void TStringGrid::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = value;
    std::fill(FRowHeights.begin(), FRowHeights.end(), value);
    ShapeChanged();
}

void TStringGrid::SetOptions(TGridOptions value)
{
    FOptions = value;
    ShapeChanged();
}

int TStringGrid::ColWidths(int index) const
{
    CheckIndex(index, ColCount());
    return FColWidths[static_cast<size_t>(index)];
}

void TStringGrid::SetColWidths(int index, int value)
{
    CheckIndex(index, ColCount());
    FColWidths[static_cast<size_t>(index)] = value;
    ShapeChanged();
}

int TStringGrid::RowHeights(int index) const
{
    CheckIndex(index, RowCount());
    return FRowHeights[static_cast<size_t>(index)];
}

void TStringGrid::SetRowHeights(int index, int value)
{
    CheckIndex(index, RowCount());
    FRowHeights[static_cast<size_t>(index)] = value;
    ShapeChanged();
}

void TStringGrid::SetRow(int value)
{
    CheckIndex(value, RowCount());
    // A move made by code does not fire OnClick.
    MoveTo(value, false);
}

void TStringGrid::SetCol(int value)
{
    CheckIndex(value, ColCount());
    FCol = value;
    Invalidate();
}

int TStringGrid::TopRow() const
{
    // Once there is a handle the backend's value is the one that counts, and FTopRow is just the
    // last value stored here. Read the position through this method, not the field.
    if (HandleAllocated())
        return Widgetset().GridTopRow(const_cast<TStringGrid*>(this)->Handle());
    return FTopRow;
}

void TStringGrid::SetTopRow(int value)
{
    CheckIndex(value, RowCount());
    FTopRow = value;
    if (HandleAllocated())
        Widgetset().SetGridTopRow(Handle(), value);
    Invalidate();
}

int TStringGrid::RowsHeight() const
{
    int line = FOptions.Contains(goHorzLine) ? 1 : 0;
    int total = 0;
    // Each row counts with the line below it: 5 rows of 24 with horizontal lines make 125.
    for (int height : FRowHeights)
        total += height + line;
    return total;
}

TRect TStringGrid::ClientArea() const
{
    // In a grid 200 by 100 the area runs from 2 to 198 across and 2 to 98 down. Rows totalling 125
    // exceed its height of 96, so the scroll bar takes 16 and the right edge becomes 182. The max
    // calls keep a very small grid from giving an inverted rectangle.
    TRect area { Border, Border, std::max(Width() - Border, Border), std::max(Height() - Border, Border) };
    if (RowsHeight() > area.Height())
        area.Right = std::max(area.Right - ScrollBarWidth, area.Left);
    return area;
}

int TStringGrid::VisibleRowCount() const
{
    int line = FOptions.Contains(goHorzLine) ? 1 : 0;
    int height = ClientArea().Height();
    int count = 0;
    for (int row = TopRow(); row < RowCount(); ++row) {
        // Only rows that fit whole are counted. A height of 96 with rows of 25, line included,
        // leaves 71, 46, 21 and then -4, so the count is 3.
        height -= FRowHeights[static_cast<size_t>(row)] + line;
        if (height < 0)
            break;
        ++count;
    }
    // At least 1 is reported even if no row fits, so the page keys still move and the divisions
    // and scrolling sums have a usable count.
    return std::max(count, 1);
}

// The result is relative to the client area's top left corner, not the control's. Columns start at
// 0 since there is no sideways scrolling, while rows are measured from the top row.
TRect TStringGrid::CellRect(int col, int row) const
{
    CheckIndex(col, ColCount());
    CheckIndex(row, RowCount());
    int vertical = FOptions.Contains(goVertLine) ? 1 : 0;
    int horizontal = FOptions.Contains(goHorzLine) ? 1 : 0;
    int x = 0;
    for (int i = 0; i < col; ++i)
        x += FColWidths[static_cast<size_t>(i)] + vertical;
    int y = 0;
    int top = TopRow();
    for (int i = top; i < row; ++i)
        y += FRowHeights[static_cast<size_t>(i)] + horizontal;
    // At most one of the two row loops runs. A row above the top row gets a negative position:
    // with top row 2 and rows of 24 plus a line, row 0 starts at -50.
    for (int i = row; i < top; ++i)
        y -= FRowHeights[static_cast<size_t>(i)] + horizontal;
    return { x, y, x + FColWidths[static_cast<size_t>(col)], y + FRowHeights[static_cast<size_t>(row)] };
}

// Every change of the selected row comes through here except the adjustments made by the layout
// setters. The caller checks that row is in range. Set FCol before calling, so that an OnClick
// handler sees the new column too.
void TStringGrid::MoveTo(int row, bool byUser)
{
    FRow = row;
    // The selection stays in view.
    int top = TopRow();
    // The grid scrolls no further than needed. With equal rows, top row 0 and 3 visible, a move to
    // row 5 makes row 3 the top, which shows rows 3 to 5.
    if (row < top)
        SetTopRow(row);
    else if (row >= top + VisibleRowCount())
        SetTopRow(std::max(row - VisibleRowCount() + 1, 0));
    if (HandleAllocated())
        Widgetset().SetGridRow(Handle(), row);
    Invalidate();
    if (byUser)
        FOnClick(this);
}

void TStringGrid::Refresh()
{
    Invalidate();
    if (HandleAllocated())
        Widgetset().UpdateWindow(Handle());
}

void TStringGrid::ShapeChanged()
{
    // InitializeHandle serves here to bring an existing handle up to date, so it must bear being
    // run repeatedly.
    if (HandleAllocated())
        InitializeHandle();
    Invalidate();
}

void TStringGrid::InitializeHandle()
{
    TWinControl::InitializeHandle();
    TGridShape shape;
    shape.ColWidths = FColWidths;
    shape.RowHeights = FRowHeights;
    shape.HorzLines = FOptions.Contains(goHorzLine);
    shape.VertLines = FOptions.Contains(goVertLine);
    shape.RowSelect = FOptions.Contains(goRowSelect);
    TWidgetset& widgetset = Widgetset();
    // The shape goes first, so that the row numbers after it refer to rows the backend has already
    // been told about.
    widgetset.SetGridShape(Handle(), shape);
    widgetset.SetGridRow(Handle(), FRow);
    widgetset.SetGridTopRow(Handle(), FTopRow);
}

// Prepares the canvas and, with default drawing on, fills the background. No text is drawn here:
// the contents are left to the OnDrawCell handler.
void TStringGrid::DrawCell(HDC dc, int col, int row, const TRect& rect)
{
    // With goRowSelect every cell of the current row is selected, otherwise just the one where row
    // and column meet.
    bool selected = FOptions.Contains(goRowSelect) ? row == FRow : row == FRow && col == FCol;
    FCanvas.SetHandle(dc);
    FCanvas.Font()->Assign(DrawingFont());
    FCanvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    TGridDrawState state;
    if (selected)
        state.Include(gdSelected);
    // With default drawing off, the handler gets the grid's font and a solid brush but must fill
    // the cell and show the selection itself.
    if (FDefaultDrawing) {
        FCanvas.Brush()->SetColor(selected ? clHighlight : FColor);
        if (selected)
            FCanvas.Font()->SetColor(clHighlightText);
        FCanvas.FillRect(rect);
    }
    try {
        FOnDrawCell(this, col, row, rect, state);
    } catch (...) {
        // The canvas outlives this call but the device context belongs to the caller, so it is let
        // go on failure as well as on success.
        FCanvas.SetHandle(nullptr);
        throw;
    }
    FCanvas.SetHandle(nullptr);
}

// The unnamed flag is ignored, because DrawCell works out the selection from FRow and FCol.
void TStringGrid::PaintCell(HDC dc, int col, int row, int left, int top, int right, int bottom, bool)
{
    // The window system calls in here; an error goes to the platform's handling of errors.
    try {
        DrawCell(dc, col, row, { left, top, right, bottom });
    } catch (...) {
        Application()->HandleException(this);
    }
}

void TStringGrid::Paint(TCanvas* canvas)
{
    HDC dc = canvas->Handle();
    TRect outer = ClientRect();
    auto fill = [&](int left, int top, int right, int bottom, TColor color) {
        canvas->Brush()->SetColor(color);
        canvas->FillRect({ left, top, right, bottom });
    };
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    // Order matters at the shared corners: the highlight strips come last and so take the
    // bottom-left and top-right pixels.
    fill(0, 0, outer.Right, 1, clBtnShadow);
    fill(0, 0, 1, outer.Bottom, clBtnShadow);
    fill(1, 1, outer.Right - 1, 2, cl3DDkShadow);
    fill(1, 1, 2, outer.Bottom - 1, cl3DDkShadow);
    fill(0, outer.Bottom - 1, outer.Right, outer.Bottom, clBtnHighlight);
    fill(outer.Right - 1, 0, outer.Right, outer.Bottom, clBtnHighlight);

    TRect area = ClientArea();
    // A client area narrower than the space inside the border means that ClientArea set room aside
    // for the scroll bar.
    if (area.Right < outer.Right - Border) {
        fill(area.Right, Border, outer.Right - Border, outer.Bottom - Border, clBtnFace);
        int track = area.Height();
        // The thumb's share of the track is that of the visible rows, but at least 8 pixels. With
        // a track of 96 and 3 of 5 rows visible it is 57 long. At top row 2 it starts at 2 + 39 *
        // 2 / 2 = 41 and ends at 98, the foot of the track.
        int thumb = std::max(track * VisibleRowCount() / std::max(RowCount(), 1), 8);
        int thumbTop = Border + (track - thumb) * TopRow() / std::max(RowCount() - VisibleRowCount(), 1);
        thumbTop = std::min(thumbTop, Border + track - thumb);
        fill(area.Right + 1, thumbTop, outer.Right - Border - 1, thumbTop + thumb, clBtnShadow);
    }

    // From here on positions are relative to the client area, as in CellRect, and drawing is
    // clipped to it.
    TClippedDC client(dc, area.Left, area.Top, area.Width(), area.Height());
    int vertical = FOptions.Contains(goVertLine) ? 1 : 0;
    int horizontal = FOptions.Contains(goHorzLine) ? 1 : 0;
    // The cells cover the rest; only what lies right of and below them is the grid's colour.
    int cellsRight = 0, cellsBottom = 0;
    for (int width : FColWidths)
        cellsRight += width + vertical;
    for (int row = TopRow(); row < RowCount() && cellsBottom < area.Height(); ++row)
        cellsBottom += FRowHeights[static_cast<size_t>(row)] + horizontal;
    uint32_t background = ColorToPixel(FColor);
    client.FillRect(cellsRight, 0, area.Width() - cellsRight, area.Height(), background);
    client.FillRect(0, cellsBottom, area.Width(), area.Height() - cellsBottom, background);
    uint32_t line = ColorToPixel(LineColor);
    // The cells from the top row down, each placed where CellRect places it.
    for (int row = TopRow(), top = 0; row < RowCount() && top < area.Height(); ++row) {
        int bottom = top + FRowHeights[static_cast<size_t>(row)];
        for (int col = 0, left = 0; col < ColCount() && left < area.Width(); ++col) {
            TRect rect { left, top, left + FColWidths[static_cast<size_t>(col)], bottom };
            DrawCell(&client, col, row, rect);
            // Each line reaches over the corner pixel where the two meet. For a first cell of 64
            // by 24 the vertical line is 25 high and the horizontal one 65 wide, so no gap is left
            // at (64, 24).
            if (vertical)
                client.FillRect(rect.Right, rect.Top, 1, rect.Height() + horizontal, line);
            if (horizontal)
                client.FillRect(rect.Left, rect.Bottom, rect.Width() + vertical, 1, line);
            left = rect.Right + vertical;
        }
        top = bottom + horizontal;
    }
}

void TStringGrid::MouseClicked(int x, int y)
{
    if (!FEnabled)
        return;
    // The position arrives relative to the control. Clicks on the border or the scroll bar are
    // dropped here.
    TRect area = ClientArea();
    if (x < area.Left || y < area.Top || x >= area.Right || y >= area.Bottom)
        return;
    for (int row = TopRow(); row < RowCount(); ++row) {
        TRect rect = CellRect(0, row);
        if (rect.Top > y - area.Top)
            break;
        // The line below a row belongs to that row. With rows of 24 plus a line, a click at y = 30
        // is 28 within the area, which is past 25 and before 50, so it selects row 1.
        if (y - area.Top < rect.Bottom + (FOptions.Contains(goHorzLine) ? 1 : 0)) {
            for (int col = 0; col < ColCount(); ++col) {
                TRect cell = CellRect(col, row);
                // The right edge is included so that a click on a vertical line counts for the
                // column to its left. Without lines that pixel is also the next column's first,
                // and the later column wins because the loop runs on. Right of the last column
                // nothing matches: FCol stays, but the row still changes.
                if (x - area.Left >= cell.Left && x - area.Left <= cell.Right)
                    FCol = col;
            }
            MoveTo(row, true);
            return;
        }
    }
}

void TStringGrid::KeyPressed(int key)
{
    if (!FEnabled)
        return;
    int last = RowCount() - 1;
    int row = 0;
    // The keys keep the row between the first unfixed row and the last. With 3 visible rows and
    // last row 4, page down from row 1 gives 4, and page up from there returns to 1 if one row is
    // fixed.
    switch (key) {
    case VK_UP:
        row = std::max(FRow - 1, FFixedRows);
        break;
    case VK_DOWN:
        row = std::min(FRow + 1, last);
        break;
    case VK_HOME:
        row = FFixedRows;
        break;
    case VK_END:
        row = last;
        break;
    case VK_PRIOR:
        row = std::max(FRow - VisibleRowCount(), FFixedRows);
        break;
    case VK_NEXT:
        row = std::min(FRow + VisibleRowCount(), last);
        break;
    default:
        return;
    }
    // A key pressed at the end of its range changes nothing and fires no OnClick, whereas a click
    // on the current row does fire it.
    if (row != FRow)
        MoveTo(row, true);
}

void TStringGrid::CellSelected(int col, int row)
{
    // A row out of range is ignored, but a column out of range is moved to the nearest one.
    if (row < 0 || row >= RowCount() || !FEnabled)
        return;
    FCol = std::clamp(col, 0, ColCount() - 1);
    MoveTo(row, true);
}

const TClassInfo& TStringGridClass()
{
    static const TClassInfo info(
        "TStringGrid", &TWinControlClass(), [](TComponent* owner) { return new TStringGrid(owner); },
        [](TClassInfo& c) {
            // The defaults for counts and sizes, 5 by 5 cells of 64 by 24, match what the
            // constructor builds. Change both together.
            c.Integer<TStringGrid>("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount, 5);
            c.Integer<TStringGrid>(
                "DefaultColWidth", &TStringGrid::DefaultColWidth, &TStringGrid::SetDefaultColWidth, 64);
            c.Boolean<TStringGrid>(
                "DefaultDrawing", &TStringGrid::DefaultDrawing, &TStringGrid::SetDefaultDrawing, true);
            c.Integer<TStringGrid>(
                "DefaultRowHeight", &TStringGrid::DefaultRowHeight, &TStringGrid::SetDefaultRowHeight, 24);
            c.Integer<TStringGrid>("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols, 1);
            c.Integer<TStringGrid>("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows, 1);
            c.Set<TStringGrid, TGridOption>("Options",
                { "goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                    "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
                    "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking" },
                &TStringGrid::Options, &TStringGrid::SetOptions,
                TGridOptions { goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect });
            c.Integer<TStringGrid>("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount, 5);
            c.Event<TStringGrid>("OnClick", &TStringGrid::OnClick, &TStringGrid::SetOnClick);
            c.Event<TStringGrid>("OnDrawCell", &TStringGrid::OnDrawCell, &TStringGrid::SetOnDrawCell);
        });
    return info;
}

// Runs during static initialisation. It is given the function rather than the class data, which is
// a local static and so is built at the first call.
static const TClassRegistrar Registrar(TStringGridClass);

} // namespace vcl
