// The string grid's rows and selection, its click event and the order of its cell painting.
#include "platform/Classes/SysUtils.h"
#include "platform/Controls/Grids.h"
#include "platform/Controls/TForm.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

// Records what the grid reports to it: how often it was clicked, and how each row looked when its
// first cell was drawn.
class GridOwner : public vcl::TObject {
public:
    void Clicked(vcl::TObject*) { ++Clicks; }
    // One cell per row is enough, so columns other than 0 are skipped. The colours are read from
    // the grid's canvas during the event, so they show what the grid had set before it called the
    // handler.
    void Draw(vcl::TObject* sender, int col, int row, vcl::TRect, vcl::TGridDrawState state)
    {
        auto* grid = static_cast<vcl::TStringGrid*>(sender);
        if (col == 0)
            Seen.push_back({ row, grid->Canvas()->Brush()->Color(), grid->Canvas()->Font()->Color(),
                state.Contains(vcl::gdSelected) });
    }
    struct Cell {
        int Row;
        vcl::TColor Brush, Text;
        bool Selected;
        bool operator==(const Cell&) const = default;
    };
    int Clicks = 0;
    std::vector<Cell> Seen;
};

class StringGrid : public testing::Test {
protected:
    void SetUp() override
    {
        Form.SetBounds(0, 0, 300, 200);
        Grid = new vcl::TStringGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 200, 150);
        Grid->SetFixedRows(0);
        Grid->SetFixedCols(0);
        Grid->SetOptions({ vcl::goVertLine, vcl::goHorzLine, vcl::goRowSelect });
        Grid->SetOnClick(vcl::TNotifyEvent::Bind(&Owner, &GridOwner::Clicked));
        Grid->SetOnDrawCell(vcl::TDrawCellEvent::Bind(&Owner, &GridOwner::Draw));
    }
    vcl::TForm Form { nullptr };
    // The form owns the grid and frees it, so the tests do not delete this pointer.
    vcl::TStringGrid* Grid = nullptr;
    GridOwner Owner;
};

TEST_F(StringGrid, KeepsOneRowAndTheSelectionWithinTheRows)
{
    Grid->SetRowCount(5);
    Grid->SetRow(4);
    // Row 4 no longer exists among two rows, so the selection moves to the last one, 1.
    Grid->SetRowCount(2);
    EXPECT_EQ(Grid->Row(), 1);
    // A count of 0 is taken as 1, which leaves row 0 as the sole valid selection and makes
    // SetRow(1) below fail.
    Grid->SetRowCount(0);
    EXPECT_EQ(Grid->RowCount(), 1);
    EXPECT_EQ(Grid->Row(), 0);
    EXPECT_THROW(Grid->SetRow(1), vcl::EInvalidOperation);
    EXPECT_THROW(Grid->ColWidths(5), vcl::EInvalidOperation);
    EXPECT_EQ(Owner.Clicks, 0) << "setting Row from code is no click";
}

TEST_F(StringGrid, TheUsersSelectionByMouseAndKeyIsAClick)
{
    Grid->SetRowCount(10);
    Grid->SetDefaultRowHeight(20);
    Form.Show();
    auto& headless = anitest::Headless();
    vcl::TRect area = Grid->ClientArea();
    // A row takes its height of 20 plus a grid line of 1. Row 2 thus starts at 2 * 21 = 42, and
    // the click at 47 falls inside it.
    headless.SimulateClickAt(Grid->Handle(), area.Left + 5, area.Top + 2 * 21 + 5);
    EXPECT_EQ(Grid->Row(), 2);
    headless.SimulateKey(Grid->Handle(), vcl::VK_UP);
    EXPECT_EQ(Grid->Row(), 1);
    // Ten rows need about 210 pixels and the grid is 150 high, so reaching row 9 has to scroll.
    headless.SimulateKey(Grid->Handle(), vcl::VK_END);
    EXPECT_EQ(Grid->Row(), 9);
    headless.SimulateKey(Grid->Handle(), vcl::VK_DOWN);
    EXPECT_EQ(Grid->Row(), 9);
    // The mouse click, VK_UP and VK_END moved the selection; VK_DOWN on the last row did not.
    EXPECT_EQ(Owner.Clicks, 3) << "a key that moves nothing is no click";
    // The selection was scrolled into view.
    EXPECT_GT(Grid->TopRow(), 0);
}

TEST_F(StringGrid, CellsAreDrawnAfterTheirBackgroundAndTextColourWereSet)
{
    Grid->SetRowCount(2);
    Grid->SetRow(1);
    Form.Show();
    anitest::Headless().ProcessMessages();
    using Cell = GridOwner::Cell;
    // The whole list is compared, so a row painted twice or out of order would fail as well as a
    // wrong colour.
    EXPECT_EQ(Owner.Seen,
        (std::vector<Cell> { { 0, vcl::clWindow, vcl::clWindowText, false },
            { 1, vcl::clHighlight, vcl::clHighlightText, true } }));
}

} // namespace
