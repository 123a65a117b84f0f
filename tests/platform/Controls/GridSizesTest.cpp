// A grid's rows and columns cost what is in sight and what was sized, never what their counts
// say; and a window larger than the headless backend's surfaces is refused as a vcl error.
#include "platform/Classes/SysUtils.h"
#include "platform/Controls/Grids.h"
#include "platform/Controls/TForm.h"
#include "tests/support/TestPlatform.h"

#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The sizes laid out one by one, as a grid of a few rows would be.
struct Naive {
    std::vector<int> Sizes;
    int64_t Span(int first, int last, int extra) const
    {
        int64_t sum = 0;
        for (int i = first; i < last; ++i)
            sum += Sizes[static_cast<size_t>(i)] + extra;
        return sum;
    }
    int Fit(int first, int64_t room, int extra) const
    {
        int count = 0;
        for (int i = first; i < static_cast<int>(Sizes.size()); ++i) {
            room -= Sizes[static_cast<size_t>(i)] + extra;
            if (room < 0)
                break;
            ++count;
        }
        return count;
    }
};

TEST(GridSizes, SumsAndFitsAgreeWithTheSizesOneByOne)
{
    struct Case {
        int Count, Default;
        std::vector<std::pair<int, int>> Apart;
    };
    const std::vector<Case> cases = {
        { 5, 24, {} },
        { 9, 20, { { 0, 40 }, { 3, 1 }, { 8, 100 } } },
        { 7, 0, { { 2, 5 } } },
        { 6, 3, { { 1, 0 }, { 2, 0 }, { 5, 3 } } },
        { 8, -2, { { 4, 10 } } },
        { 1, 64, { { 0, 7 } } },
    };
    for (const Case& c : cases) {
        vcl::TGridSizes sizes(c.Count, c.Default);
        Naive naive { std::vector<int>(static_cast<size_t>(c.Count), c.Default) };
        for (auto [index, size] : c.Apart) {
            sizes.Set(index, size);
            naive.Sizes[static_cast<size_t>(index)] = size;
        }
        for (int extra : { 0, 1 })
            for (int first = 0; first <= c.Count; ++first) {
                for (int last = first; last <= c.Count; ++last)
                    EXPECT_EQ(sizes.Span(first, last, extra), naive.Span(first, last, extra))
                        << c.Count << " from " << first << " to " << last << " extra " << extra;
                for (int64_t room : { 0, 1, 19, 20, 21, 45, 60, 200, 1000 })
                    EXPECT_EQ(sizes.Fit(first, room, extra), naive.Fit(first, room, extra))
                        << c.Count << " from " << first << " room " << room << " extra " << extra;
            }
        for (int i = 0; i < c.Count; ++i)
            EXPECT_EQ(sizes[static_cast<size_t>(i)], naive.Sizes[static_cast<size_t>(i)]);
    }
}

TEST(GridSizes, ASmallerCountDropsTheSizesPastItAndANewDefaultResetsAll)
{
    vcl::TGridSizes sizes(10, 24);
    sizes.Set(2, 30);
    sizes.Set(8, 40);
    sizes.SetCount(5);
    sizes.SetCount(10);
    EXPECT_EQ(sizes.At(2), 30);
    EXPECT_EQ(sizes.At(8), 24) << "a row that came back has the default";
    sizes.SetDefault(18);
    EXPECT_EQ(sizes.At(2), 18);
    EXPECT_TRUE(sizes.Apart().empty());
    sizes.Set(3, 18);
    EXPECT_TRUE(sizes.Apart().empty()) << "a size equal to the default is kept as none";
}

// Counts the cells the grid has its owner draw.
class CellCounter : public vcl::TObject {
public:
    void Draw(vcl::TObject*, int, int, vcl::TRect, vcl::TGridDrawState) { ++Drawn; }
    int64_t Drawn = 0;
};

class GridOfAllRows : public testing::Test {
protected:
    void SetUp() override
    {
        Form.SetBounds(0, 0, 400, 300);
        Grid = new vcl::TStringGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 300, 200);
        Grid->SetOnDrawCell(vcl::TDrawCellEvent::Bind(&Counter, &CellCounter::Draw));
    }

    CellCounter Counter;
    int64_t& Drawn = Counter.Drawn;
    vcl::TForm Form { nullptr };
    vcl::TStringGrid* Grid = nullptr;
};

// 2^31 - 1 rows and columns: made, sized, measured, shown, clicked and scrolled at once.
TEST_F(GridOfAllRows, TheLargestCountsAreAnsweredAtOnce)
{
    auto start = std::chrono::steady_clock::now();
    Grid->SetRowCount(INT_MAX);
    Grid->SetColCount(INT_MAX);
    Grid->SetRowHeights(3, 40);
    Grid->SetColWidths(1, 10);
    EXPECT_EQ(Grid->RowCount(), INT_MAX);
    EXPECT_EQ(Grid->ColCount(), INT_MAX);
    EXPECT_EQ(Grid->RowHeights(INT_MAX - 1), 24);
    EXPECT_EQ(Grid->RowHeights(3), 40);
    EXPECT_THROW(Grid->RowHeights(-1), vcl::EInvalidOperation);

    // Rows and columns of 24 and 64 pixels and a line each, row 3 of 40, column 1 of 10, from TopRow 1.
    EXPECT_EQ(Grid->TopRow(), 1);
    EXPECT_EQ(Grid->CellRect(2, 4), (vcl::TRect { 65 + 11, 25 + 25 + 41, 65 + 11 + 64, 25 + 25 + 41 + 24 }));
    EXPECT_EQ(Grid->CellRect(0, 0), (vcl::TRect { 0, -25, 64, -1 }));
    vcl::TRect far = Grid->CellRect(INT_MAX - 1, INT_MAX - 1);
    EXPECT_GT(far.Top, 1 << 28) << "far below, though the sum does not fit an int";
    EXPECT_GT(far.Left, 1 << 28);
    EXPECT_LT(Grid->ClientArea().Right, 300 - 2) << "the rows do not fit: a scroll bar is shown";
    EXPECT_EQ(Grid->VisibleRowCount(), 7) << "196 pixels hold rows 1 (25), 2 (25), 3 (41) and 4-7 (25 each)";

    Form.Show();
    anitest::Headless().ProcessMessages();
    EXPECT_GT(Drawn, 0);
    EXPECT_LT(Drawn, 100) << "only the cells in sight are painted";

    vcl::TRect area = Grid->ClientArea();
    anitest::Headless().SimulateClickAt(Grid->Handle(), area.Left + 70, area.Top + 25 + 25 + 5);
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Grid->Col(), 1);
    anitest::Headless().SimulateKey(Grid->Handle(), vcl::VK_END);
    EXPECT_EQ(Grid->Row(), INT_MAX - 1);
    EXPECT_GT(Grid->TopRow(), INT_MAX - 10) << "the last row was scrolled into view";
    Drawn = 0;
    anitest::Headless().ProcessMessages();
    EXPECT_GT(Drawn, 0);
    EXPECT_LT(Drawn, 100);
    EXPECT_EQ(anitest::Headless().Control(Grid->Handle()).Grid.RowHeights.Count(), INT_MAX);

    // Rows of no height and no lines add no pixels: the painting still stops within the area.
    Grid->SetOptions({});
    Grid->SetDefaultRowHeight(0);
    Grid->SetDefaultColWidth(0);
    Grid->SetTopRow(0);
    EXPECT_EQ(Grid->VisibleRowCount(), INT_MAX);
    Drawn = 0;
    anitest::Headless().ProcessMessages();
    EXPECT_LT(Drawn, int64_t(400) * 400);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The backend's surfaces are bounded: a window past them is refused before any memory is taken,
// and what a refused or destroyed window had is free for others.
TEST(HeadlessSurfaces, AWindowLargerThanTheSurfacesHoldIsRefused)
{
    vcl::TForm huge(nullptr);
    huge.SetBounds(0, 0, INT_MAX, INT_MAX);
    EXPECT_THROW(huge.Show(), vcl::EOutOfMemory);
    EXPECT_FALSE(huge.HandleAllocated());

    vcl::TForm wide(nullptr);
    wide.SetBounds(0, 0, 40000, 10);
    EXPECT_THROW(wide.Show(), vcl::EOutOfMemory) << "a side is within 16 bits";

    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    try {
        form.SetBounds(0, 0, 300, INT_MAX);
        ADD_FAILURE() << "a window sized past the surfaces was taken";
    } catch (const vcl::EOutOfMemory& error) {
        EXPECT_NE(std::string(error.what()).find("300 x 2147483647"), std::string::npos) << error.what();
    }
    EXPECT_EQ(anitest::Headless().Bounds(form.Handle()).Width, 300) << "the surface is left as it was";

    // Two windows of 5000 x 5000 do not fit together (2^25 pixels in all), one after the other do.
    {
        vcl::TForm first(nullptr);
        first.SetBounds(0, 0, 5000, 5000);
        first.Show();
        vcl::TForm second(nullptr);
        second.SetBounds(0, 0, 5000, 5000);
        EXPECT_THROW(second.Show(), vcl::EOutOfMemory);
    }
    vcl::TForm again(nullptr);
    again.SetBounds(0, 0, 5000, 5000);
    EXPECT_NO_THROW(again.Show());
}

} // namespace
