// DrawTextA over the headless backend's fixed metrics (characters 6 pixels wide, lines 13
// high for an 11-pixel font): breaking between words, clipping, prefixes.
#include "platform/Graphics/TBitmap.h"
#include "platform/Windows/Windows.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

using vcl::TRect;

// The characters of each line that DrawTextA drew, read back from the blocks of the headless
// font: '#' for a drawn character, ' ' for none, '_' under an underlined one.
std::vector<std::string> Drawn(
    const std::string& text, TRect rect, unsigned format, int lines = 4, int columns = 12)
{
    vcl::TBitmap bitmap(100, 80);
    vcl::TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    vcl::DrawTextA(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &rect, format);
    std::vector<std::string> out;
    for (int line = 0; line < lines; ++line) {
        std::string row;
        for (int c = 0; c < columns; ++c) {
            int x = rect.Left + c * 6 + 2, y = rect.Top + line * 13 + 5;
            bool ink = x < 100 && y < 80 && bitmap.Pixel(x, y) == 0xFF000000u;
            bool under = x < 100 && y + 7 < 80 && bitmap.Pixel(x, y + 7) == 0xFF000000u;
            row += under ? '_' : ink ? '#' : ' ';
        }
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        out.push_back(row);
    }
    return out;
}

TEST(DrawTextA, BreaksBetweenWordsWhereALineWouldPassTheRightEdge)
{
    struct Case {
        const char* Text;
        int Width;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        { "aa bb cc", 60, { "## ## ##", "", "", "" } },
        { "aa bb cc", 30, { "## ##", "##", "", "" } },
        { "aa bb cc", 12, { "##", "##", "##", "" } },
        // A word wider than the rectangle keeps a line of its own, cut at the edge.
        { "aaaaaaaa b", 24, { "####", "#", "", "" } },
        { "aa\nbb", 60, { "##", "##", "", "" } },
        { "aa\r\n\nbb", 60, { "##", "", "##", "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Drawn(c.Text, { 0, 0, c.Width, 80 }, vcl::DT_WORDBREAK), c.Lines);
    }
}

TEST(DrawTextA, ClipsToTheRectangleUnlessAskedNotTo)
{
    EXPECT_EQ(Drawn("aa bb cc", { 0, 0, 30, 13 }, vcl::DT_WORDBREAK),
        (std::vector<std::string> { "## ##", "", "", "" }));
    EXPECT_EQ(Drawn("aa bb cc", { 0, 0, 30, 13 }, vcl::DT_WORDBREAK | vcl::DT_NOCLIP),
        (std::vector<std::string> { "## ##", "##", "", "" }));
    // A line partly below the bottom edge shows its top part.
    EXPECT_EQ(Drawn("aa bb cc", { 0, 0, 30, 20 }, vcl::DT_WORDBREAK),
        (std::vector<std::string> { "## ##", "##", "", "" }));
    // Without word breaking the line runs on, cut at the right edge.
    EXPECT_EQ(Drawn("aa bb cc", { 0, 0, 26, 13 }, 0), (std::vector<std::string> { "## #", "", "", "" }));
}

TEST(DrawTextA, AnAmpersandUnderlinesTheNextCharacterAndTwoShowOne)
{
    EXPECT_EQ(Drawn("a&bc", { 0, 0, 90, 20 }, 0)[0], "#_#");
    EXPECT_EQ(Drawn("a&&b", { 0, 0, 90, 20 }, 0)[0], "###");
    EXPECT_EQ(Drawn("ab&", { 0, 0, 90, 20 }, 0)[0], "##");
    EXPECT_EQ(Drawn("a&bc", { 0, 0, 90, 20 }, vcl::DT_NOPREFIX)[0], "####");
}

TEST(DrawTextA, CalcRectGivesTheSizeAndDrawsNothing)
{
    vcl::TBitmap bitmap(100, 80);
    TRect rect { 5, 5, 35, 80 };
    std::string text = "aa bb cc";
    int height = vcl::DrawTextA(
        bitmap.Canvas()->Handle(), text.c_str(), -1, &rect, vcl::DT_WORDBREAK | vcl::DT_CALCRECT);
    EXPECT_EQ(height, 26);
    EXPECT_EQ(rect, (TRect { 5, 5, 35, 31 }));
    for (uint32_t pixel : bitmap.Pixels())
        ASSERT_EQ(pixel, 0xFFFFFFFFu);
    EXPECT_EQ(vcl::DrawTextA(nullptr, "x", 1, &rect, 0), 0);
}

} // namespace
