/*
 * Sends cursor numbers and handles through the shared Screen() object and reads back what the
 * headless platform was told to show. SetCursors() ties a handle to a number, SetCursor() chooses
 * the number on show, and each resulting change lands in a log in call order. The tests compare
 * that log by exact size and content, so they count on starting with an empty log and a screen at
 * its default cursor.
 */
#include "builders/IcoBuilder.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

using vcl::Screen;

namespace {

// Builds a 2 x 2 opaque black cursor in memory. Callers vary the hotspot to get distinct images. A
// failed load is reported but does not stop the test, so null can come back.
vcl::HCURSOR NewCursor(int hotspotX)
{
    auto bytes = anitest::Ico()
                     .Cursor(hotspotX, 0)
                     .Bmp32(2, 2, { 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000 })
                     .Bytes();
    vcl::HCURSOR cursor = vcl::LoadCursorFromMemory(bytes.data(), bytes.size());
    EXPECT_NE(cursor, nullptr);
    return cursor;
}

} // namespace

TEST(TScreen, ShowsEachNewCursorOnce)
{
    EXPECT_EQ(Screen()->Cursor(), vcl::crDefault);
    // The second crHourGlass changes nothing, so four calls leave three entries in the log.
    for (vcl::TCursor value : { vcl::crHourGlass, vcl::crHourGlass, vcl::crDefault, vcl::crIBeam })
        Screen()->SetCursor(value);
    EXPECT_EQ(Screen()->Cursor(), vcl::crIBeam);
    EXPECT_EQ(
        anitest::ShownCursorNumbers(), (std::vector<int> { vcl::crHourGlass, vcl::crDefault, vcl::crIBeam }));
    for (const auto& shown : anitest::Headless().ShownCursors())
        EXPECT_EQ(shown.Cursor, nullptr);
}

TEST(TScreen, ShowsARegisteredCursorByItsHandleAndAnUnknownNumberAsTheDefault)
{
    vcl::HCURSOR cursor = NewCursor(1);
    Screen()->SetCursors(5, cursor);
    Screen()->SetCursor(5);
    // No handle stands behind 6, so the platform is told crDefault with a null handle, yet
    // Cursor() goes on reporting the 6 that was asked for.
    Screen()->SetCursor(6);
    const auto& shown = anitest::Headless().ShownCursors();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Number, 5);
    EXPECT_EQ(shown[0].Cursor, cursor);
    EXPECT_EQ(shown[1].Number, vcl::crDefault);
    EXPECT_EQ(shown[1].Cursor, nullptr);
    EXPECT_EQ(Screen()->Cursor(), 6);
}

// The screen owns what it records: a replaced handle goes (the sanitizers see a leak or a
// double free otherwise), and the cursor on show is shown again with its new handle.
TEST(TScreen, ReplacesHandlesAndShowsTheNewOneAtOnce)
{
    Screen()->SetCursors(1, NewCursor(0));
    Screen()->SetCursor(1);
    vcl::HCURSOR replacement = NewCursor(1);
    Screen()->SetCursors(1, replacement);
    EXPECT_EQ(Screen()->Cursors(1), replacement);
    EXPECT_EQ(anitest::Headless().ShownCursors().back().Cursor, replacement);
    // Recording the handle already held must not free it, or the screen would keep a dead one.
    Screen()->SetCursors(1, replacement);
    Screen()->SetCursors(1, nullptr);
    EXPECT_EQ(Screen()->Cursors(1), nullptr);
    EXPECT_EQ(anitest::Headless().ShownCursors().back().Number, vcl::crDefault);
    Screen()->SetCursors(2, NewCursor(0));
    // Number 1 stays listed although its handle is now null.
    EXPECT_EQ(Screen()->CursorNumbers(), (std::vector<int> { 1, 2 }));
    // The next Screen() call after this gives a screen with no recorded cursors.
    vcl::FreeScreen();
    EXPECT_TRUE(Screen()->CursorNumbers().empty());
    EXPECT_EQ(Screen()->Cursor(), vcl::crDefault);
}
