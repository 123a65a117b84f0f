/*
 * Drives the Qt backend's ShowCursor and reads the outcome back from QGuiApplication's override
 * cursor, the application-wide state that the fixture and the backend share. Built-in numbers are
 * checked by shape. A handle made from an animated cursor built in memory is checked by the
 * hotspot and the first pixel of the frame on show. The backend's timer fires only while events
 * are processed, so the animation test has to pump the event loop itself.
 */
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"
#include "platform/qt/QtWidgetset.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Each test runs on a fresh Qt backend.
class QtScreenCursor : public testing::Test {
protected:
    void SetUp() override
    {
        Backend = dynamic_cast<vcl::TQtWidgetset*>(&vcl::Widgetset());
        ASSERT_NE(Backend, nullptr);
    }
    void TearDown() override { vcl::DestroyCursor(Cursor); }

    // Two frames of 2 x 2, red with hotspot (1, 0) and blue with hotspot (0, 1), shown for a
    // jiffy each.
    void LoadTwoFrames()
    {
        // All four pixels have one colour, so pixel (0, 0) alone tells which frame is showing.
        auto frame = [](int x, int y, uint32_t argb) {
            return anitest::Ico().Cursor(x, y).Bmp32(2, 2, { argb, argb, argb, argb }).Bytes();
        };
        auto bytes = anitest::Ani()
                         .Anih(2, 1, 2, 1)
                         .List("fram")
                         .Icon(frame(1, 0, 0xFFFF0000))
                         .Icon(frame(0, 1, 0xFF0000FF))
                         .End()
                         .Bytes();
        Cursor = vcl::LoadCursorFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(Cursor, nullptr);
    }

    // Qt returns null when no override is set, so a test must know that one is there before it
    // calls this or Pixel().
    static QPoint Hotspot() { return QGuiApplication::overrideCursor()->hotSpot(); }
    static QRgb Pixel() { return QGuiApplication::overrideCursor()->pixmap().toImage().pixel(0, 0); }

    vcl::TQtWidgetset* Backend = nullptr;
    vcl::HCURSOR Cursor = nullptr;
};

} // namespace

TEST_F(QtScreenCursor, BuiltInNumbersAreQtShapesAndTheDefaultIsNoOverride)
{
    Backend->ShowCursor(vcl::crHourGlass, nullptr);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Backend->ShowCursor(vcl::crIBeam, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    // Qt stacks override cursors. One call for the default must leave none, though two shapes were
    // shown before it.
    Backend->ShowCursor(vcl::crDefault, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Backend->ShowCursor(vcl::crDefault, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The frames swap by the timer while messages are processed, each with its own hotspot.
TEST_F(QtScreenCursor, AnAnimatedCursorSwapsItsFramesOnATimer)
{
    LoadTwoFrames();
    Backend->ShowCursor(1, Cursor);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Hotspot(), QPoint(1, 0));
    EXPECT_EQ(Pixel(), 0xFFFF0000u);
    // The screen may destroy the handle once it is shown: the backend keeps its own frames.
    vcl::DestroyCursor(Cursor);
    // Keeps TearDown from destroying the same handle again.
    Cursor = nullptr;
    QElapsedTimer waited;
    waited.start();
    // Stops at the first change of hotspot or after five seconds. No events run after the loop, so
    // the second frame cannot swap away before it is checked.
    while (Hotspot() == QPoint(1, 0) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(Hotspot(), QPoint(0, 1));
    EXPECT_EQ(Pixel(), 0xFF0000FFu);
    Backend->ShowCursor(vcl::crDefault, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtScreenCursor, TheBackendTakesItsOverrideAwayWhenItGoes)
{
    LoadTwoFrames();
    Backend->ShowCursor(1, Cursor);
    // The old backend is destroyed within this statement, so Backend must not be used after it.
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
