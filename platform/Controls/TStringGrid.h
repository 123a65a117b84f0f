#pragma once

#include "platform/Classes/Events.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TCanvas.h"

#include <cstdint>

namespace vcl {

class TClassInfo;

enum class TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
using enum TGridOption;
enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;
using enum TGridDrawStateItem;
using TDrawCellEvent = TMethodEvent<TObject*, int, int, TRect, TGridDrawState>;

// A grid of cells whose content its owner draws (OnDrawCell); it keeps no cell texts. It
// selects one cell, or with goRowSelect the whole row, by mouse or key, and raises OnClick
// when the user did so (setting Row from code raises nothing). Cells cannot be edited and
// rows and columns are not sized or moved by the user.
//
// The grid keeps at least one row: a RowCount below 1 gives 1, shown blank to an owner that
// draws nothing past its own data. A selected row past a shrunk end moves to the new last row.
//
// A grid may have any count of rows and columns up to the largest int: what it keeps and the
// time it takes to answer or paint depend on the rows and columns in sight and those whose size
// was set, never on the counts.
//
// Each cell is painted with the selection colour (the selected row, or cell) or the grid's
// Color, the canvas's font colour set to match, and then OnDrawCell with the cell's rectangle
// in the grid's client area; grid lines (1 pixel) follow each column and row.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;
    std::string ClassName() const override { return "TStringGrid"; }

    int ColCount() const { return FColWidths.Count(); }
    void SetColCount(int value);
    int RowCount() const { return FRowHeights.Count(); }
    void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }

    // Out-of-range indexes raise EInvalidOperation "Grid index out of range".
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);

    int Row() const { return FRow; }
    void SetRow(int value);
    int Col() const { return FCol; }
    void SetCol(int value);
    // The first row shown.
    int TopRow() const;
    void SetTopRow(int value);
    // The rows shown whole in the client area, from TopRow.
    int VisibleRowCount() const;
    // A cell's rectangle in the client area, from the first column and TopRow.
    TRect CellRect(int col, int row) const;
    // The grid's client area within its outer bounds: the border and, when the rows do not
    // fit, the vertical scroll bar left out.
    TRect ClientArea() const;

    // Paints the grid at once.
    void Refresh();
    // The surface cells are drawn on, valid while a cell is painted.
    TCanvas* Canvas() { return &FCanvas; }

    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }
    const TDrawCellEvent& OnDrawCell() const { return FOnDrawCell; }
    void SetOnDrawCell(const TDrawCellEvent& handler) { FOnDrawCell = handler; }

    bool CanFocus() const override { return true; }
    void Paint(TCanvas* canvas) override;
    void MouseClicked(int x, int y) override;
    void KeyPressed(int key) override;
    void CellSelected(int col, int row) override;
    void PaintCell(
        HDC dc, int col, int row, int left, int top, int right, int bottom, bool selected) override;

protected:
    std::optional<TControlKind> ControlKind() const override { return ckStringGrid; }
    void InitializeHandle() override;

private:
    void ShapeChanged();
    void MoveTo(int row, bool byUser);
    void CheckIndex(int index, int count) const;
    void DrawCell(HDC dc, int col, int row, const TRect& rect);
    int64_t RowsHeight() const;

    // Only the sizes set apart from the defaults are kept, so any count costs the same.
    TGridSizes FColWidths;
    TGridSizes FRowHeights;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    TGridOptions FOptions { goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect };
    bool FDefaultDrawing = true;
    int FRow = 1;
    int FCol = 1;
    int FTopRow = 1;
    TCanvas FCanvas;
    TNotifyEvent FOnClick;
    TDrawCellEvent FOnDrawCell;
};

const TClassInfo& TStringGridClass();

} // namespace vcl
