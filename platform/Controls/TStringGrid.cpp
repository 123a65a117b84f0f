/*
 * Paints a grid of owner-drawn cells and keeps one selected row and column. Sizes, options and
 * selection live in the object; once a handle exists, shape changes are pushed to the backend,
 * which from then on also answers for the top row. Mouse, key and backend selections all end in
 * MoveTo, which scrolls the row into view before it raises the click event. Cells are drawn either
 * by the grid's own Paint or one at a time when the backend calls PaintCell, and both go through
 * DrawCell. Positions are summed in 64 bits because row and column counts may be huge.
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

// A position or size of the grid's 64-bit sums as a coordinate; far beyond any surface either way.
int Coordinate(int64_t value)
{
    // At 2^29 either way, the difference of two clamped coordinates is at most 2^30, so a
    // rectangle's width or height still fits an int.
    constexpr int64_t Far = int64_t(1) << 29;
    return static_cast<int>(std::clamp(value, -Far, Far));
}

} // namespace

// The five columns of 64 and five rows of 24 agree with the default size fields and with the
// defaults registered in TStringGridClass; change them together.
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
    // At least one column remains, so ColCount() - 1 is never negative and FCol stays a valid
    // index.
    FColWidths.SetCount(std::max(value, 1));
    FCol = std::min(FCol, ColCount() - 1);
    ShapeChanged();
}

// Shrinking pulls the selection and the top row back to the new last row: going from 10 rows to 3
// with row 7 selected selects row 2. No click is raised.
void TStringGrid::SetRowCount(int value)
{
    FRowHeights.SetCount(std::max(value, 1));
    FRow = std::min(FRow, RowCount() - 1);
    FTopRow = std::min(FTopRow, RowCount() - 1);
    ShapeChanged();
}

void TStringGrid::SetFixedCols(int value)
{
    // One column is always left unfixed: with 5 columns a value of 9 becomes 4. The selected
    // column moves only if it now lies among the fixed ones.
    FFixedCols = std::clamp(value, 0, ColCount() - 1);
    FCol = std::max(FCol, FFixedCols);
    ShapeChanged();
}

void TStringGrid::SetFixedRows(int value)
{
    FFixedRows = std::clamp(value, 0, RowCount() - 1);
    // Unlike SetFixedCols, this resets the selection and the scroll position to the first unfixed
    // row, wherever they were.
    FRow = FFixedRows;
    FTopRow = FFixedRows;
    ShapeChanged();
}

void TStringGrid::SetDefaultColWidth(int value)
{
    FDefaultColWidth = value;
    FColWidths.SetDefault(value);
    ShapeChanged();
}

void TStringGrid::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = value;
    FRowHeights.SetDefault(value);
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
    return FColWidths.At(index);
}

void TStringGrid::SetColWidths(int index, int value)
{
    CheckIndex(index, ColCount());
    FColWidths.Set(index, value);
    ShapeChanged();
}

int TStringGrid::RowHeights(int index) const
{
    CheckIndex(index, RowCount());
    return FRowHeights.At(index);
}

void TStringGrid::SetRowHeights(int index, int value)
{
    CheckIndex(index, RowCount());
    FRowHeights.Set(index, value);
    ShapeChanged();
}

void TStringGrid::SetRow(int value)
{
    CheckIndex(value, RowCount());
    MoveTo(value, false);
}

void TStringGrid::SetCol(int value)
{
    // Only a repaint follows: columns do not scroll, and the backend is told of the row alone.
    CheckIndex(value, ColCount());
    FCol = value;
    Invalidate();
}

// While a handle exists the backend's value counts and FTopRow may differ from it, so code here
// asks TopRow() instead of reading the field. The cast lets this const method call Handle().
int TStringGrid::TopRow() const
{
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

// The sum includes the line under each row and needs 64 bits: 100,000,000 rows of 24 plus 1 make
// 2,500,000,000, more than an int holds.
int64_t TStringGrid::RowsHeight() const
{
    return FRowHeights.Span(0, RowCount(), FOptions.Contains(goHorzLine) ? 1 : 0);
}

TRect TStringGrid::ClientArea() const
{
    TRect area { Border, Border, std::max(Width(), Border) - Border, std::max(Height(), Border) - Border };
    // A control smaller than its borders gets an empty area, not a negative one: width 0 gives
    // Right 0 above, raised here to 2, the same as Left.
    area.Right = std::max(area.Right, Border);
    area.Bottom = std::max(area.Bottom, Border);
    // All rows count here, not just those from the top row, so scrolling never makes the bar come
    // or go. At height 100 the area is 96 high; five rows of 25 need 125, so the bar takes 16
    // pixels.
    if (RowsHeight() > area.Height())
        area.Right = std::max(area.Right - ScrollBarWidth, area.Left);
    return area;
}

int TStringGrid::VisibleRowCount() const
{
    int line = FOptions.Contains(goHorzLine) ? 1 : 0;
    // In 96 pixels three rows of 24 plus a line fit whole (75) and the fourth does not. The
    // minimum of 1 keeps paging moving and the scroll sums meaningful when not even one row fits.
    return std::max(FRowHeights.Fit(TopRow(), ClientArea().Height(), line), 1);
}

TRect TStringGrid::CellRect(int col, int row) const
{
    CheckIndex(col, ColCount());
    CheckIndex(row, RowCount());
    int vertical = FOptions.Contains(goVertLine) ? 1 : 0;
    int horizontal = FOptions.Contains(goHorzLine) ? 1 : 0;
    int64_t x = FColWidths.Span(0, col, vertical);
    int top = TopRow();
    // Rows above the top row get negative positions: with rows of 24 plus a line and top row 3,
    // row 1 starts at -50.
    int64_t y = row >= top ? FRowHeights.Span(top, row, horizontal) : -FRowHeights.Span(row, top, horizontal);
    return { Coordinate(x), Coordinate(y), Coordinate(x + FColWidths.At(col)),
        Coordinate(y + FRowHeights.At(row)) };
}

// Expects a row already checked or clamped by the caller. The click comes last, so its handler
// sees the new selection and scroll position.
void TStringGrid::MoveTo(int row, bool byUser)
{
    FRow = row;
    // The selection stays in view.
    int top = TopRow();
    // Scrolls no further than needed: a row above becomes the top one, a row below the last whole
    // one. With top row 1 and three rows visible, going to row 5 makes 5 - 3 + 1 = 3 the top row.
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

// Without a handle the new values simply wait in the fields; with one, InitializeHandle runs again
// to send the whole shape, not just the part that changed.
void TStringGrid::ShapeChanged()
{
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
    // The shape goes first because the selected row and top row are indexes into it.
    widgetset.SetGridShape(Handle(), shape);
    widgetset.SetGridRow(Handle(), FRow);
    widgetset.SetGridTopRow(Handle(), FTopRow);
}

void TStringGrid::DrawCell(HDC dc, int col, int row, const TRect& rect)
{
    bool selected = FOptions.Contains(goRowSelect) ? row == FRow : row == FRow && col == FCol;
    FCanvas.SetHandle(dc);
    // The font is assigned afresh for each cell, so the highlight text colour of a selected cell,
    // or a change made by the handler, does not carry over to the next.
    FCanvas.Font()->Assign(DrawingFont());
    FCanvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    TGridDrawState state;
    if (selected)
        state.Include(gdSelected);
    // With DefaultDrawing off nothing is filled and the handler must cover the cell itself; it
    // still learns of the selection through the state.
    if (FDefaultDrawing) {
        FCanvas.Brush()->SetColor(selected ? clHighlight : FColor);
        if (selected)
            FCanvas.Font()->SetColor(clHighlightText);
        FCanvas.FillRect(rect);
    }
    try {
        FOnDrawCell(this, col, row, rect, state);
    } catch (...) {
        // The canvas lets go of the device on both ways out, since it may be used only while a
        // cell is painted.
        FCanvas.SetHandle(nullptr);
        throw;
    }
    FCanvas.SetHandle(nullptr);
}

// The backend's own selected flag is ignored; DrawCell works the selection out from FRow and FCol.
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
    // A grid of no (or a negative) size has nothing to paint but nothing to overflow either.
    TRect outer { 0, 0, std::max(Width(), 0), std::max(Height(), 0) };
    auto fill = [&](int left, int top, int right, int bottom, TColor color) {
        canvas->Brush()->SetColor(color);
        canvas->FillRect({ left, top, right, bottom });
    };
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    // The strips overlap at the corners, so their order matters: the light bottom and right edges
    // are drawn last and win there.
    fill(0, 0, outer.Right, 1, clBtnShadow);
    fill(0, 0, 1, outer.Bottom, clBtnShadow);
    fill(1, 1, outer.Right - 1, 2, cl3DDkShadow);
    fill(1, 1, 2, outer.Bottom - 1, cl3DDkShadow);
    fill(0, outer.Bottom - 1, outer.Right, outer.Bottom, clBtnHighlight);
    fill(outer.Right - 1, 0, outer.Right, outer.Bottom, clBtnHighlight);

    TRect area = ClientArea();
    // True just when ClientArea left room for the scroll bar.
    if (area.Right < outer.Right - Border) {
        fill(area.Right, Border, outer.Right - Border, outer.Bottom - Border, clBtnFace);
        int track = area.Height();
        // The thumb's share of the track is that of the visible rows: track 96 with 3 of 5 rows
        // gives 57, and never less than 8. The products are 64-bit because row counts can be near
        // the largest int.
        int thumb = static_cast<int>(
            std::max(int64_t(track) * VisibleRowCount() / std::max(RowCount(), 1), int64_t(8)));
        // The free travel is shared over the possible top rows: with 96 - 57 = 39 free and top row
        // 1 of 2, the thumb starts 19 pixels down the track.
        int thumbTop = Border
            + static_cast<int>(
                int64_t(track - thumb) * TopRow() / std::max(RowCount() - VisibleRowCount(), 1));
        thumbTop = std::min(thumbTop, Border + track - thumb);
        fill(area.Right + 1, thumbTop, outer.Right - Border - 1, thumbTop + thumb, clBtnShadow);
    }

    // From here on positions count from the client area's corner, the same origin CellRect uses,
    // and drawing is clipped to that area.
    TClippedDC client(dc, area.Left, area.Top, area.Width(), area.Height());
    int vertical = FOptions.Contains(goVertLine) ? 1 : 0;
    int horizontal = FOptions.Contains(goHorzLine) ? 1 : 0;
    // The cells cover the rest; only what lies right of and below them is the grid's colour.
    // Only the rows and columns in sight are painted: those from the top row (and the first
    // column) that start within the area, and never more than it has pixels, so that rows and
    // columns of no size (with no lines) do not make the painting walk all of them.
    int64_t cellsRight = FColWidths.Span(0, ColCount(), vertical);
    // What lies past the surface painted on is out of sight too.
    int seenWidth = std::clamp(dc->Width() - area.Left, 0, area.Width());
    int seenHeight = std::clamp(dc->Height() - area.Top, 0, area.Height());
    int firstRow = TopRow();
    int rows = 0;
    int64_t cellsBottom = 0;
    // A row cut off at the bottom still counts: with 96 pixels in sight and 25 per row, the sum
    // passes 25, 50 and 75 and stops at 100, after four rows.
    for (int row = firstRow; row < RowCount() && cellsBottom < seenHeight && rows <= seenHeight; ++row) {
        cellsBottom += int64_t(FRowHeights.At(row)) + horizontal;
        ++rows;
    }
    uint32_t background = ColorToPixel(FColor);
    client.FillRect(
        Coordinate(cellsRight), 0, Coordinate(area.Width() - cellsRight), area.Height(), background);
    client.FillRect(
        0, Coordinate(cellsBottom), area.Width(), Coordinate(area.Height() - cellsBottom), background);
    uint32_t line = ColorToPixel(LineColor);
    // The cells from the top row down, each placed where CellRect places it.
    int64_t top = 0;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        int64_t bottom = top + FRowHeights.At(row);
        int64_t left = 0;
        for (int col = 0; col < ColCount() && left < seenWidth && col <= seenWidth; ++col) {
            TRect rect { Coordinate(left), Coordinate(top), Coordinate(left + FColWidths.At(col)),
                Coordinate(bottom) };
            DrawCell(&client, col, row, rect);
            // Lines are drawn after the cell, over anything its handler left there. Each is
            // lengthened by the other's thickness so that the pixel where they cross is filled
            // too.
            if (vertical)
                client.FillRect(rect.Right, rect.Top, 1, rect.Height() + horizontal, line);
            if (horizontal)
                client.FillRect(rect.Left, rect.Bottom, rect.Width() + vertical, 1, line);
            left = int64_t(rect.Right) + vertical;
        }
        top = bottom + horizontal;
    }
}

void TStringGrid::MouseClicked(int x, int y)
{
    if (!FEnabled)
        return;
    TRect area = ClientArea();
    if (x < area.Left || y < area.Top || x >= area.Right || y >= area.Bottom)
        return;
    int horizontal = FOptions.Contains(goHorzLine) ? 1 : 0;
    int vertical = FOptions.Contains(goVertLine) ? 1 : 0;
    // The row whose cell (and line below) holds the point, and the column whose cell holds it
    // or whose line is at it; the last column also takes the point at its right edge.
    int top = TopRow();
    // A point 30 pixels down, with rows of 24 plus a line, has one whole row above it and so hits
    // the row after the top one.
    int row = top + FRowHeights.Fit(top, y - area.Top, horizontal);
    if (row >= RowCount())
        return;
    int col = FColWidths.Fit(0, x - area.Left, vertical);
    if (col == ColCount() && x - area.Left <= FColWidths.Span(0, ColCount(), vertical) - vertical)
        col = ColCount() - 1;
    // A click right of the last column keeps the old column but still selects the row.
    if (col < ColCount())
        FCol = col;
    MoveTo(row, true);
}

void TStringGrid::KeyPressed(int key)
{
    if (!FEnabled)
        return;
    int last = RowCount() - 1;
    int row = 0;
    switch (key) {
    case VK_UP:
        row = std::max(FRow - 1, FFixedRows);
        break;
    // Each target is kept within the unfixed rows' limit in its direction: paging down from row 2
    // by 3 in a grid of 5 stops at row 4.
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
    // A key that cannot move the selection, such as Down on the last row, raises no click; a mouse
    // click on the selected row does.
    if (row != FRow)
        MoveTo(row, true);
}

void TStringGrid::CellSelected(int col, int row)
{
    // A row outside the grid is ignored, while a column outside it is brought to the nearest valid
    // one.
    if (row < 0 || row >= RowCount() || !FEnabled)
        return;
    FCol = std::clamp(col, 0, ColCount() - 1);
    MoveTo(row, true);
}

const TClassInfo& TStringGridClass()
{
    // Built once, on the first call. The defaults listed here repeat the values a new grid starts
    // with.
    static const TClassInfo info(
        "TStringGrid", &TWinControlClass(), [](TComponent* owner) { return new TStringGrid(owner); },
        [](TClassInfo& c) {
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

// Runs during static initialisation, so the class is registered without a call from elsewhere in
// this code.
static const TClassRegistrar Registrar(TStringGridClass);

} // namespace vcl
