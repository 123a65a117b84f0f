// Playback and windows on the Qt backend, looked at through QWidget::grab().
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Windows/Windows.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "tests/support/TestPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using ANICursorList::TANICursor;

constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
// Converted to the same opaque ARGB layout as the two above, so that it compares directly with
// what At returns.
constexpr uint32_t Silver = vcl::ColorToPixel(vcl::clSilver);

// Throws std::bad_cast while a headless backend is installed, so call it only when Qt is current.
vcl::TQtWidgetset& QtBackend()
{
    return dynamic_cast<vcl::TQtWidgetset&>(vcl::Widgetset());
}

// The caller owns the window, which has no owner of its own. A child is placed at 10, 10 in its
// parent, which the pixel checks on children rely on.
std::unique_ptr<vcl::TWinControl> MakeWindow(
    vcl::TColor color, int width, int height, vcl::TWinControl* parent = nullptr)
{
    auto control = std::make_unique<vcl::TWinControl>(nullptr);
    control->SetColor(color);
    control->SetBounds(parent != nullptr ? 10 : 0, parent != nullptr ? 10 : 0, width, height);
    control->SetParent(parent);
    return control;
}

// Returns a copy of the pixels, so each later change needs a new grab. The null check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
QImage Grab(vcl::TWinControl& control)
{
    QWidget* widget = QtBackend().WindowWidget(control.Handle());
    EXPECT_NE(widget, nullptr);
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Forces the alpha byte to FF, so a pixel equals the opaque constants whatever the image keeps
// there.
uint32_t At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// The data goes in first, because SetFields works on it.
std::unique_ptr<TANICursor> ReadCursor(const anitest::Bytes& bytes)
{
    auto cursor = std::make_unique<TANICursor>();
    anitest::SetData(*cursor, bytes);
    cursor->SetFields();
    return cursor;
}

// Step 0 is red and step 1 green. Rates in .ani files count sixtieths of a second, so the default
// 10 holds red for about 167 ms, enough to look at it, and 1 moves on after about 17 ms.
std::unique_ptr<TANICursor> RedGreen(int rate = 10)
{
    return ReadCursor(
        anitest::Ani().Anih(2, rate, 2).List("fram").Frame(8, 8, Red).Frame(8, 8, Green).End().Bytes());
}

// Handles messages until done() holds; gives up after a few seconds so a failure cannot hang.
bool LoopUntil(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 5000)
        vcl::Application()->ProcessMessages();
    // Asked once more so that a condition met by the last pass still counts; done() must therefore
    // give the same answer when repeated.
    return done();
}

TEST(QtPlayback, StepZeroShowsAtOnceAndTheBackgroundReturnsAfterHide)
{
    auto window = MakeWindow(vcl::clSilver, 64, 48);
    auto cursor = RedGreen();
    // The 8 by 8 frame is stretched to 16 by 16 and covers x 10 to 25 and y 12 to 27. The checks
    // take its first and last pixel and one just outside each.
    cursor->Animate(window.get(), 10, 12, 16, 16, nullptr, true);
    vcl::Application()->ProcessMessages();
    QImage shown = Grab(*window);
    EXPECT_EQ(At(shown, 10, 12), Red);
    EXPECT_EQ(At(shown, 25, 27), Red);
    EXPECT_EQ(At(shown, 9, 12), Silver);
    EXPECT_EQ(At(shown, 26, 28), Silver);

    cursor->HideAnimation();
    vcl::Application()->ProcessMessages();
    QImage hidden = Grab(*window);
    EXPECT_EQ(At(hidden, 10, 12), Silver);
    EXPECT_EQ(At(hidden, 25, 27), Silver);
}

TEST(QtPlayback, StepsArriveThroughQtsLoop)
{
    auto window = MakeWindow(vcl::clSilver, 32, 32);
    auto cursor = RedGreen(1);
    cursor->Animate(window.get(), 0, 0, -1, -1, nullptr, true);
    EXPECT_EQ(cursor->CurrentStep(), 0) << "nothing happens outside the loop";
    ASSERT_TRUE(LoopUntil([&] { return cursor->CurrentStep() == 1; }));
    EXPECT_EQ(At(Grab(*window), 0, 0), Green);
    cursor->HideAnimation();
}

// As the play command does: the cursor is read on the headless backend and plays on Qt; the
// Qt backend then goes while it still plays, and freeing the cursor and its window raises
// nothing.
TEST(QtPlayback, CursorReadOnHeadlessPlaysOnQtAndOutlivesIt)
{
    // SetWidgetset returns the backend it replaces. Keeping it here is what lets the same Qt
    // backend be put back after the cursor is read.
    std::unique_ptr<vcl::TWidgetset> qt = vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    auto cursor = RedGreen();
    vcl::SetWidgetset(std::move(qt));
    auto window = MakeWindow(vcl::clSilver, 32, 32);
    cursor->Animate(window.get(), 0, 0, 8, 8, nullptr, true);
    // Waits for the colour and not for the step number, so it also proves that the step was
    // painted.
    EXPECT_TRUE(LoopUntil([&] { return At(Grab(*window), 2, 2) == Green; }));

    vcl::HWND gone = window->Handle();
    // The returned old backend is not kept, so it is destroyed at the end of this statement, with
    // the cursor still playing and its handle now stale. The new one stays installed for the tests
    // that follow.
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    // The new backend has given out no such timer, so the call reports failure.
    EXPECT_FALSE(QtBackend().SetTimer(1u << 30, true, 10));
    EXPECT_NO_THROW(QtBackend().InvalidateWindow(gone));
    EXPECT_NO_THROW(cursor.reset());
    EXPECT_NO_THROW(window.reset());
}

TEST(QtPlayback, SampleCursorStepZeroMatchesItsDrawing)
{
    std::filesystem::path sample = std::filesystem::path(ANI_BINARY_DIR) / "samples" / "spinner.ani";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "the sample cursors are not built (" << sample << ")";
    auto cursor = ReadCursor(anitest::ReadFileBytes(sample));
    int width = cursor->Frame(0)->Width();
    int height = cursor->Frame(0)->Height();

    // What step 0 looks like on a fresh canvas, drawn off-screen.
    vcl::TBitmap expected(width, height);
    // Drawn without a window, as the reference for the pixels that Animate puts on screen below.
    cursor->DrawIcon(expected.Canvas(), 0, 0, 0, -1, -1, nullptr);

    auto window = MakeWindow(vcl::clSilver, width + 40, height + 40);
    cursor->Animate(window.get(), 20, 30, -1, -1, nullptr, true);
    vcl::Application()->ProcessMessages();
    QImage shown = Grab(*window);
    // Counting gives one failure with a total instead of one message per wrong pixel.
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mismatches += At(shown, 20 + x, 30 + y) != expected.Pixel(x, y);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(At(shown, 19, 30), Silver);

    cursor->HideAnimation();
    vcl::Application()->ProcessMessages();
    QImage hidden = Grab(*window);
    EXPECT_EQ(At(hidden, 20, 30), Silver);
    EXPECT_EQ(At(hidden, 20 + width - 1, 30 + height - 1), Silver);
}

TEST(QtWindows, PaintingFromOutsideIsCoveredOnlyAfterInvalidate)
{
    auto window = MakeWindow(vcl::clWhite, 20, 20);
    vcl::HDC dc = vcl::GetDC(window->Handle());
    // The last two arguments are a width and height: from -5, ten pixels reach 4, so 4, 4 is red
    // and 5, 5 stays white.
    dc->FillRect(-5, -5, 10, 10, Red);
    EXPECT_EQ(vcl::ReleaseDC(window->Handle(), dc), 1);
    // The first release already gave the context up, so a second one returns 0.
    EXPECT_EQ(vcl::ReleaseDC(window->Handle(), dc), 0);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(At(Grab(*window), 4, 4), Red);
    EXPECT_EQ(At(Grab(*window), 5, 5), 0xFFFFFFFFu);
    // Changing the colour invalidates the window, and the repaint then covers the red that message
    // handling alone had left.
    window->SetColor(vcl::clSilver);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(At(Grab(*window), 4, 4), Silver);
}

TEST(QtWindows, ChildWindowSitsInItsParent)
{
    auto parent = MakeWindow(vcl::clWhite, 50, 50);
    auto child = MakeWindow(vcl::clSilver, 10, 10, parent.get());
    // Creating the parent's handle must create the child's as well, which the next check confirms.
    parent->HandleNeeded();
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(QtBackend().WindowWidget(child->Handle())->parentWidget(),
        QtBackend().WindowWidget(parent->Handle()));
    vcl::Application()->ProcessMessages();
    QImage image = Grab(*parent);
    EXPECT_EQ(At(image, 10, 10), Silver);
    EXPECT_EQ(At(image, 19, 19), Silver);
    EXPECT_EQ(At(image, 20, 20), 0xFFFFFFFFu);
    child.reset();
    // No messages are needed first, since grab() renders the widget afresh.
    EXPECT_EQ(At(Grab(*parent), 10, 10), 0xFFFFFFFFu);
}

TEST(QtWindows, TopLevelWindowIsShownAndClosingHidesIt)
{
    auto window = MakeWindow(vcl::clWhite, 30, 30);
    QWidget* widget = QtBackend().WindowWidget(window->Handle());
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->isVisible());
    // Closing the widget from Qt's side must reach the control, which then reports itself hidden.
    widget->close();
    EXPECT_FALSE(window->Visible());
}

class Ticker : public vcl::TObject {
public:
    int Ticks = 0;
    void OnTimer(vcl::TObject*) { ++Ticks; }
};

TEST(QtTimers, DisabledOrFreedTimerDeliversNothing)
{
    Ticker ticker;
    auto timer = std::make_unique<vcl::TTimer>(nullptr);
    timer->SetInterval(0);
    timer->SetOnTimer(vcl::TNotifyEvent::Bind(&ticker, &Ticker::OnTimer));
    // Two ticks are awaited because one would not show that an interval of 0 repeats.
    ASSERT_TRUE(LoopUntil([&] { return ticker.Ticks >= 2; }));
    timer->SetEnabled(false);
    int ticks = ticker.Ticks;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 50)
        vcl::Application()->ProcessMessages();
    EXPECT_EQ(ticker.Ticks, ticks);
    // Enabled again so that the timer is freed while running. No messages are handled in between,
    // so the count must still equal the one taken earlier.
    timer->SetEnabled(true);
    timer.reset();
    elapsed.restart();
    while (elapsed.elapsed() < 50)
        vcl::Application()->ProcessMessages();
    EXPECT_EQ(ticker.Ticks, ticks);
}

TEST(QtMessageBox, ButtonsIconAndTextReachTheBox)
{
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int buttonCount = 0;
    // MessageBox blocks, so this is queued beforehand and runs inside the box's own event loop.
    // Capturing by reference works because the call returns only after the click.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownIcon = box->icon();
        buttonCount = static_cast<int>(box->buttons().size());
        // Comes last because it closes the box; the values were copied out before.
        box->button(QMessageBox::No)->click();
    });
    int result = vcl::Widgetset().MessageBox(
        "Delete \x80 5?", vcl::mtConfirmation, { vcl::mbYes, vcl::mbNo, vcl::mbCancel }, 0);
    EXPECT_EQ(result, vcl::mrNo);
    // Byte 80 is the euro sign in Windows-1252, so the text must be converted and not passed on as
    // Latin-1.
    EXPECT_EQ(shownText, QString::fromUtf8("Delete \u20AC 5?"));
    EXPECT_EQ(shownIcon, QMessageBox::Question);
    EXPECT_EQ(buttonCount, 3);
}

TEST(QtText, Windows1252MeetsUnicode)
{
    struct Case {
        std::string Ansi;
        const char* Utf8;
    };
    // Bytes 81 and 8D have no character in Windows-1252; they map to the control codes of the same
    // value, so they too survive the way back. A hex escape takes in every hex digit after it,
    // which matters when adding cases.
    const Case cases[] = { { "plain", "plain" }, { "\x80\x8A\x9F", "\u20AC\u0160\u0178" },
        { "\xE9t\xE9", "\u00E9t\u00E9" }, { "\x81\x8D", "\u0081\u008D" } };
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::AnsiToQString(c.Ansi), QString::fromUtf8(c.Utf8));
        EXPECT_EQ(vcl::QStringToAnsi(QString::fromUtf8(c.Utf8)), c.Ansi);
    }
    // The second character is a surrogate pair in a QString, yet gives a single question mark, so
    // the conversion goes by whole characters and not by 16-bit units.
    EXPECT_EQ(vcl::QStringToAnsi(QString::fromUtf8("\u4E2D\U0001F600")), "??");
}

TEST(QtText, DialogFontIsSubstituted)
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
