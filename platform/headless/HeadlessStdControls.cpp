// The headless backend's standard controls and what every control shares: its record made,
// texts, enabling, fonts, hints and glyphs kept, tab order and focus, capture, posted calls,
// simulated input, and text with fixed metrics. Forms and dialogs are in
// HeadlessFormControls.cpp, the grid in HeadlessGridControls.cpp.
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWindow.h"

#include <algorithm>

namespace vcl {

HWND THeadlessWidgetset::CreateControlHandle(
    TControlKind kind, IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    // Both checks come before the window is made, so a refused call leaves no window behind.
    if (kind == ckForm && parent != nullptr)
        throw EInvalidOperation("headless: CreateControlHandle: a form is a top-level window");
    if (kind != ckForm && parent == nullptr)
        throw EInvalidOperation("headless: CreateControlHandle: a control needs a parent window");
    // CreateWindowHandle is not told the kind, so it is written into the new record before the
    // handle is given out.
    HWND window = CreateWindowHandle(client, parent, left, top, width, height);
    FWindows.Get(window, "CreateControlHandle").Control.Kind = kind;
    return window;
}

const THeadlessWidgetset::ControlState& THeadlessWidgetset::Control(HWND window) const
{
    return FWindows.Get(window, "Control").Control;
}

void THeadlessWidgetset::SetControlText(HWND control, const std::string& text)
{
    ControlOf(FWindows.Get(control, "SetControlText"), "SetControlText", {}).Text = text;
}

void THeadlessWidgetset::SetControlEnabled(HWND control, bool enabled)
{
    ControlOf(FWindows.Get(control, "SetControlEnabled"), "SetControlEnabled", {}).Enabled = enabled;
}

void THeadlessWidgetset::SetControlFont(HWND control, const TFontDescription& font)
{
    ControlOf(FWindows.Get(control, "SetControlFont"), "SetControlFont", {}).Font = font;
}

void THeadlessWidgetset::SetControlHint(HWND control, const std::string& hint)
{
    ControlOf(FWindows.Get(control, "SetControlHint"), "SetControlHint", {}).Hint = hint;
}

void THeadlessWidgetset::SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs)
{
    // Only the measurements are kept, not the bitmap, so the glyph need not outlive the call. A
    // null glyph sets all three to 0, whatever numGlyphs says.
    ControlState& state
        = ControlOf(FWindows.Get(control, "SetControlGlyph"), "SetControlGlyph", { ckSpeedButton });
    state.GlyphWidth = glyph != nullptr ? glyph->Width() : 0;
    state.GlyphHeight = glyph != nullptr ? glyph->Height() : 0;
    state.NumGlyphs = glyph != nullptr ? numGlyphs : 0;
}

void THeadlessWidgetset::SetTabOrder(const std::vector<HWND>& windows)
{
    // Every handle is looked up before the order is touched, so a lookup that raises leaves the
    // old order whole.
    for (HWND window : windows)
        FWindows.Get(window, "SetTabOrder");
    // An empty list names no parent, so there is no order to replace and the existing ones stay.
    if (windows.empty())
        return;
    // One tab order per parent: the new one replaces that of the same windows' parent.
    HWND parent = WindowParent(windows.front());
    // The parent's old entries go and the new ones are appended as a block. With A1, A2, B1
    // stored, passing A2, A1 gives B1, A2, A1. Only the first window's parent is looked at, so the
    // windows passed must be siblings.
    std::erase_if(FTabOrder, [&](HWND window) { return WindowParent(window) == parent; });
    FTabOrder.insert(FTabOrder.end(), windows.begin(), windows.end());
}

void THeadlessWidgetset::SetFocus(HWND window)
{
    FFocused = &FWindows.Get(window, "SetFocus");
}

// Copies the window's surface row by row, then draws its visible children over it by recursion, in
// the order of FWindows. Positions add up on the way down: a child at (10, 5) holding a child at
// (2, 3) puts the latter at (12, 8). A hidden child is skipped together with everything inside it.
void THeadlessWidgetset::Capture(const THeadlessWindow& window, TBitmap& picture, int left, int top) const
{
    const TBitmap& surface = window.Surface;
    TBitmapDC dc(&picture);
    for (int y = 0; y < surface.Height(); ++y)
        dc.PutPixels(left, top + y, surface.Width(), 1, surface.ScanLine(y), surface.Width());
    for (const auto& child : FWindows)
        if (child->Parent == &window && child->Visible)
            Capture(*child, picture, left + child->Left, top + child->Top);
}

void THeadlessWidgetset::CaptureWindow(HWND window, TBitmap& picture)
{
    THeadlessWindow& record = FWindows.Get(window, "CaptureWindow");
    // Messages are processed before the surface is measured, so that what they change is in the
    // picture.
    ProcessMessages();
    picture.SetSize(record.Surface.Width(), record.Surface.Height());
    Capture(record, picture, 0, 0);
}

void THeadlessWidgetset::PostCall(std::function<void()> call)
{
    FPostedCalls.push_back(std::move(call));
}

// The gate that the simulated acts pass through: it raises where a user could not reach the
// window, because it is not shown or lies outside the current modal window.
THeadlessWindow& THeadlessWidgetset::UserTarget(HWND window, const char* operation)
{
    THeadlessWindow& record = FWindows.Get(window, operation);
    if (!IsWindowVisible(window))
        throw EInvalidOperation(std::string("headless: ") + operation + ": the window is not shown");
    if (HWND modal = ModalWindow()) {
        // Climbs from the window through its parents. A button on the modal form reaches that form
        // and passes; one on another form runs out of parents and raises. Only the latest modal
        // window counts, so an earlier modal form is refused as well.
        const THeadlessWindow* ancestor = &record;
        while (ancestor != nullptr && ancestor != modal)
            ancestor = ancestor->Parent;
        if (ancestor == nullptr)
            throw EInvalidOperation(std::string("headless: ") + operation + ": a modal window is shown");
    }
    return record;
}

// A disabled window takes no input, as on the platform: the user's act does nothing.
void THeadlessWidgetset::SimulateClick(HWND control)
{
    THeadlessWindow& record = UserTarget(control, "SimulateClick");
    if (record.Control.Enabled)
        record.Client->ControlClicked();
}

void THeadlessWidgetset::SimulateClickAt(HWND window, int x, int y)
{
    THeadlessWindow& record = UserTarget(window, "SimulateClickAt");
    // Coordinates are relative to the window's surface, with right and bottom edges excluded: in a
    // 100 x 20 window (99, 19) is accepted and (100, 19) raises. The check comes before the
    // enabled test, so a disabled window raises too.
    if (x < 0 || y < 0 || x >= record.Surface.Width() || y >= record.Surface.Height())
        throw EInvalidOperation(Format("headless: SimulateClickAt: (%d, %d) is outside the %d x %d window", x,
            y, record.Surface.Width(), record.Surface.Height()));
    if (record.Control.Enabled)
        record.Client->MouseClicked(x, y);
}

void THeadlessWidgetset::SimulateKey(HWND window, int key)
{
    THeadlessWindow& record = UserTarget(window, "SimulateKey");
    if (record.Control.Enabled)
        record.Client->KeyPressed(key);
}

void THeadlessWidgetset::SimulateCloseBox(HWND window)
{
    THeadlessWindow& record = UserTarget(window, "SimulateCloseBox");
    if (record.Parent != nullptr)
        throw EInvalidOperation("headless: SimulateCloseBox: only a top-level window has a close box");
    // Unlike the other simulated acts this does not ask whether the window is enabled, and what
    // becomes of the window is left to its client.
    record.Client->WindowClosed();
}

TTextMetric THeadlessWidgetset::TextMetric(const TFontDescription& font)
{
    // The two extra pixels make room for the underline that TextOut draws: at PixelHeight 13 the
    // first value is 15, and the underline takes row 14, the last one.
    return { font.PixelHeight + 2, font.PixelHeight };
}

int THeadlessWidgetset::TextWidth(const TFontDescription& font, const std::string& text)
{
    // Each byte advances by half the pixel height, rounded up: at 13 that is 7, so "abc" is 21
    // wide. A character encoded in several bytes counts once for each.
    return static_cast<int>(text.size()) * ((font.PixelHeight + 1) / 2);
}

void THeadlessWidgetset::TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color,
    const std::string& text, int clipLeft, int clipTop, int clipRight, int clipBottom)
{
    if (dc == nullptr)
        throw EInvalidOperation("headless: TextOut: no device context");
    // The same advance as in TextWidth; the two must change together, or measured and drawn text
    // would disagree.
    int advance = (font.PixelHeight + 1) / 2;
    // Cuts the rectangle to the clip area, right and bottom excluded, and draws nothing when no
    // pixel is left.
    auto fill = [&](int left, int top, int right, int bottom) {
        left = std::max(left, clipLeft);
        top = std::max(top, clipTop);
        right = std::min(right, clipRight);
        bottom = std::min(bottom, clipBottom);
        if (left < right && top < bottom)
            dc->FillRect(left, top, right - left, bottom - top, color);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        int left = x + static_cast<int>(i) * advance;
        // Each byte other than a space becomes a solid block with a one-pixel gap on either side.
        // At PixelHeight 13 the first block covers columns 1 to 5 and rows 2 to 12, counted from
        // (x, y).
        if (text[i] != ' ')
            fill(left + 1, y + 2, left + advance - 1, y + font.PixelHeight);
    }
    // The underline is one pixel high and runs the full advance width, under spaces too.
    if (font.Underline)
        fill(x, y + font.PixelHeight + 1, x + static_cast<int>(text.size()) * advance,
            y + font.PixelHeight + 2);
}

} // namespace vcl
