// On Qt, a grid of many rows and a window of the largest sizes are shown without a record per
// row or a surface of their claimed size (a window is kept within what screens show); a grid of more rows
// than a table holds is refused.
#include "platform/Classes/SysUtils.h"
#include "platform/Controls/Grids.h"
#include "platform/Controls/TForm.h"
#include "platform/Graphics/TBitmap.h"
#include "tests/support/TestPlatform.h"

#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

long PeakKilobytes()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(QtGridSizes, ManyRowsShowAndTooManyAreRefusedNamingThem)
{
    auto start = std::chrono::steady_clock::now();
    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, 320, 240);
    auto* grid = new vcl::TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(8, 8, 300, 200);
    grid->SetRowCount(1 << 20);
    grid->SetColCount(1000);
    grid->SetRowHeights(2, 40);
    grid->SetColWidths(1, 10);
    form.Show();
    vcl::Widgetset().ProcessMessages();
    grid->SetRow((1 << 20) - 1);
    vcl::Widgetset().ProcessMessages();
    vcl::TBitmap picture;
    vcl::Widgetset().CaptureWindow(form.Handle(), picture);
    EXPECT_EQ(picture.Width(), 320);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    try {
        grid->SetRowCount(INT_MAX);
        ADD_FAILURE() << "a table of 2^31 - 1 rows was made";
    } catch (const vcl::EInvalidOperation& error) {
        EXPECT_NE(std::string(error.what()).find("2147483647 rows"), std::string::npos) << error.what();
    }
    // Rows whose positions would not fit the table's ints are refused too.
    grid->SetRowCount(100000);
    try {
        grid->SetDefaultRowHeight(100000);
        ADD_FAILURE() << "a table 10^10 pixels high was made";
    } catch (const vcl::EInvalidOperation& error) {
        EXPECT_NE(std::string(error.what()).find("rows are 10000100000 pixels long"), std::string::npos)
            << error.what();
    }
}

TEST(QtGridSizes, AWindowOfTheLargestSizeTakesNoSurfaceOfThatSize)
{
    long before = PeakKilobytes();
    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, INT_MAX, INT_MAX);
    auto* grid = new vcl::TStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, INT_MAX, INT_MAX);
    form.Show();
    vcl::Widgetset().ProcessMessages();
    EXPECT_LT(PeakKilobytes() - before, 200 * 1024) << "kilobytes taken by showing it";
    // As a window system does, the toolkit keeps the window within what screens show (on the
    // offscreen platform's small screen, 4096 a side).
    vcl::TBitmap picture;
    vcl::Widgetset().CaptureWindow(form.Handle(), picture);
    EXPECT_EQ(picture.Width(), 4096);
    EXPECT_EQ(picture.Height(), 4096);
}

} // namespace
