#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWindow.h"

#include <algorithm>

namespace vcl {

namespace {

// A window's side is within 16 bits, as on X11 (whose sides are 16-bit and positions signed).
constexpr int MaxSurfaceSide = 32767;
// All windows' surfaces together: 128 MB of pixels, some fifty screens of 1024 x 768.
constexpr int64_t MaxSurfacePixels = int64_t(1) << 25;

} // namespace

void THeadlessWidgetset::SizeSurface(THeadlessWindow& record, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    int64_t own = int64_t(record.Surface.Width()) * record.Surface.Height();
    int64_t wanted = int64_t(width) * height;
    // A surface that cannot be had is refused before any memory is taken.
    if (width > MaxSurfaceSide || height > MaxSurfaceSide || FSurfacePixels - own + wanted > MaxSurfacePixels)
        throw EOutOfMemory(Format("headless: a window of %d x %d is more than the surfaces hold (at most "
                                  "%d a side and %lld pixels in all windows)",
            width, height, MaxSurfaceSide, static_cast<long long>(MaxSurfacePixels)));
    record.Surface.SetSize(width, height);
    FSurfacePixels += wanted - own;
}

THeadlessWidgetset::THeadlessWidgetset()
    : FWindows("headless")
{
}

THeadlessWidgetset::~THeadlessWidgetset() = default;

HWND THeadlessWidgetset::CreateWindowHandle(
    IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("headless: CreateWindowHandle: a window needs a client");
    THeadlessWindow* parentRecord = parent != nullptr ? &FWindows.Get(parent, "CreateWindowHandle") : nullptr;
    auto record = std::make_unique<THeadlessWindow>();
    record->Client = client;
    record->Parent = parentRecord;
    record->Left = left;
    record->Top = top;
    SizeSurface(*record, width, height);
    return &FWindows.Add(std::move(record));
}

void THeadlessWidgetset::DestroyWindowHandle(HWND window)
{
    // What the modal loop, the tab order and the focus knew of the window goes with it.
    FWindows.Destroy(window, [this](THeadlessWindow& record) {
        FSurfacePixels -= int64_t(record.Surface.Width()) * record.Surface.Height();
        std::erase(FModalWindows, &record);
        std::erase(FTabOrder, &record);
        if (FFocused == &record)
            FFocused = nullptr;
    });
}

void THeadlessWidgetset::SetWindowBounds(HWND window, int left, int top, int width, int height)
{
    THeadlessWindow& record = FWindows.Get(window, "SetWindowBounds");
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != record.Surface.Width() || height != record.Surface.Height()) {
        SizeSurface(record, width, height);
        record.Invalid = true;
    }
    record.Left = left;
    record.Top = top;
}

void THeadlessWidgetset::ShowWindowHandle(HWND window, bool visible)
{
    THeadlessWindow& record = FWindows.Get(window, "ShowWindowHandle");
    // A window that appears is painted anew, as an uncovered window is.
    if (visible && !record.Visible)
        record.Invalid = true;
    // Stored after the test above, which needs the old state to tell an appearing window from one
    // already shown. Hiding leaves the Invalid flag as it is.
    record.Visible = visible;
}

void THeadlessWidgetset::InvalidateWindow(HWND window)
{
    // A control freed after the backend that made its window may still ask for a repaint.
    THeadlessWindow* record = FWindows.Find(window);
    if (record == nullptr)
        return;
    record->Invalid = true;
    // Only these explicit requests are counted; a resize or a showing sets the flag without adding
    // to Invalidations.
    ++record->Counts.Invalidations;
    ++FTotals.Invalidations;
}

void THeadlessWidgetset::Paint(THeadlessWindow& window)
{
    // Cleared before the client paints, so that an InvalidateWindow call made during the painting
    // stays in force afterwards.
    window.Invalid = false;
    ++window.Counts.Paints;
    ++FTotals.Paints;
    TBitmapDC dc(&window.Surface);
    window.Client->PaintClient(&dc);
}

// Paints at once, even a hidden window, and does not enter it in the list ProcessMessages keeps,
// so a window invalidated again can still be painted there.
void THeadlessWidgetset::UpdateWindow(HWND window)
{
    THeadlessWindow& record = FWindows.Get(window, "UpdateWindow");
    if (record.Invalid)
        Paint(record);
}

bool THeadlessWidgetset::PaintPending(std::vector<const THeadlessWindow*>& painted)
{
    // A client may destroy or make windows while it paints, so look for the next one afresh.
    // A window is painted once per processing, so that one invalidating itself in its own
    // painting waits for the next round instead of holding the loop.
    bool any = false;
    while (THeadlessWindow* next = FWindows.FindIf([&](THeadlessWindow& record) {
        // A window that is hidden, or has a hidden parent, is passed over but stays invalid, and
        // so is painted once all of them show.
        return record.Invalid && IsWindowVisible(&record)
            && std::find(painted.begin(), painted.end(), &record) == painted.end();
    })) {
        // Listed before the painting, since the client may destroy the window in it.
        painted.push_back(next);
        Paint(*next);
        any = true;
    }
    return any;
}

// Unlike PaintPending, this has no list of painted windows. One that invalidated itself while
// painting therefore counts as waiting, and HandleMessage paints it again before it runs a posted
// call or moves the clock.
bool THeadlessWidgetset::PaintWaiting() const
{
    return FWindows.FindIf([this](THeadlessWindow& record) {
        return record.Invalid && IsWindowVisible(&record);
    }) != nullptr;
}

void THeadlessWidgetset::SetWindowCaption(HWND window, const std::string& caption)
{
    FWindows.Get(window, "SetWindowCaption").Caption = caption;
}

const std::string& THeadlessWidgetset::WindowCaption(HWND window) const
{
    return FWindows.Get(window, "WindowCaption").Caption;
}

HDC THeadlessWidgetset::GetDC(HWND window)
{
    THeadlessWindow& record = FWindows.Get(window, "GetDC");
    // FWindows takes over the context, which draws straight into the surface. The Invalid flag is
    // untouched, so drawing this way neither causes nor cancels a painting.
    HDC dc = FWindows.Lend(record, std::make_unique<TBitmapDC>(&record.Surface));
    ++record.Counts.GetDCs;
    ++FTotals.GetDCs;
    return dc;
}

int THeadlessWidgetset::ReleaseDC(HWND window, HDC dc)
{
    // A context that is not taken back gives 0 and is not counted.
    if (FWindows.TakeBack(window, dc) == nullptr)
        return 0;
    THeadlessWindow& record = FWindows.Get(window, "ReleaseDC");
    ++record.Counts.ReleaseDCs;
    ++FTotals.ReleaseDCs;
    return 1;
}

// Returns a copy, so a test can hold the counts from before an action and compare them with those
// after it.
THeadlessWidgetset::WindowCounts THeadlessWidgetset::Counts(HWND window) const
{
    return FWindows.Get(window, "Counts").Counts;
}

bool THeadlessWidgetset::IsWindow(HWND window) const
{
    return FWindows.Find(window) != nullptr;
}

bool THeadlessWidgetset::IsWindowVisible(HWND window) const
{
    // Climbs from the window to its topmost parent and stops at the first hidden one.
    for (const THeadlessWindow* record = &FWindows.Get(window, "IsWindowVisible"); record != nullptr;
         record = record->Parent)
        if (!record->Visible)
            return false;
    return true;
}

HWND THeadlessWidgetset::WindowParent(HWND window) const
{
    return FWindows.Get(window, "WindowParent").Parent;
}

THeadlessWidgetset::WindowBounds THeadlessWidgetset::Bounds(HWND window) const
{
    const THeadlessWindow& record = FWindows.Get(window, "Bounds");
    // The size comes from the surface, so it is the clamped one: a window made with height -3
    // reports 0.
    return { record.Left, record.Top, record.Surface.Width(), record.Surface.Height() };
}

bool THeadlessWidgetset::NeedsPaint(HWND window) const
{
    return FWindows.Get(window, "NeedsPaint").Invalid;
}

const TBitmap& THeadlessWidgetset::Surface(HWND window) const
{
    return FWindows.Get(window, "Surface").Surface;
}

uint32_t THeadlessWidgetset::SurfacePixel(HWND window, int x, int y) const
{
    const TBitmap& surface = Surface(window);
    // On a 10 x 10 surface 0 to 9 are accepted both ways; an empty surface has no valid pixel.
    if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height())
        throw EInvalidOperation(Format("headless: pixel (%d, %d) is outside the %d x %d surface", x, y,
            surface.Width(), surface.Height()));
    return surface.Pixel(x, y);
}

} // namespace vcl
