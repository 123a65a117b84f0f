#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWindow.h"

#include <algorithm>

namespace vcl {

THeadlessWidgetset::THeadlessWidgetset() = default;

THeadlessWidgetset::~THeadlessWidgetset() = default;

THeadlessWindow* THeadlessWidgetset::Find(HWND window) const
{
    for (const auto& record : FWindows)
        if (record.get() == window)
            return record.get();
    return nullptr;
}

THeadlessWindow& THeadlessWidgetset::Get(HWND window, const char* operation) const
{
    THeadlessWindow* record = Find(window);
    if (record == nullptr)
        throw EInvalidOperation(std::string("headless: ") + operation + ": not a window handle");
    return *record;
}

HWND THeadlessWidgetset::CreateWindowHandle(
    IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("headless: CreateWindowHandle: a window needs a client");
    THeadlessWindow* parentRecord = parent != nullptr ? &Get(parent, "CreateWindowHandle") : nullptr;
    auto record = std::make_unique<THeadlessWindow>();
    record->Client = client;
    record->Parent = parentRecord;
    record->Left = left;
    record->Top = top;
    record->Surface.SetSize(std::max(width, 0), std::max(height, 0));
    FWindows.push_back(std::move(record));
    return FWindows.back().get();
}

void THeadlessWidgetset::Forget(THeadlessWindow* window)
{
    std::erase(FModalWindows, window);
    std::erase(FTabOrder, window);
    if (FFocused == window)
        FFocused = nullptr;
    std::erase_if(FBorrowed, [window](const TBorrowedDC& borrowed) { return borrowed.Window == window; });
    std::erase_if(FWindows,
        [window](const std::unique_ptr<THeadlessWindow>& record) { return record.get() == window; });
}

void THeadlessWidgetset::DestroyWindowHandle(HWND window)
{
    // Objects may outlive the backend that made their windows; freeing them must still work.
    THeadlessWindow* record = Find(window);
    if (record == nullptr)
        return;
    for (;;) {
        auto child = std::find_if(FWindows.begin(), FWindows.end(),
            [record](const std::unique_ptr<THeadlessWindow>& other) { return other->Parent == record; });
        if (child == FWindows.end())
            break;
        DestroyWindowHandle(child->get());
    }
    Forget(record);
}

void THeadlessWidgetset::SetWindowBounds(HWND window, int left, int top, int width, int height)
{
    THeadlessWindow& record = Get(window, "SetWindowBounds");
    record.Left = left;
    record.Top = top;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != record.Surface.Width() || height != record.Surface.Height()) {
        record.Surface.SetSize(width, height);
        record.Invalid = true;
    }
}

void THeadlessWidgetset::ShowWindowHandle(HWND window, bool visible)
{
    THeadlessWindow& record = Get(window, "ShowWindowHandle");
    // A window that appears is painted anew, as an uncovered window is.
    if (visible && !record.Visible)
        record.Invalid = true;
    record.Visible = visible;
}

void THeadlessWidgetset::InvalidateWindow(HWND window)
{
    THeadlessWindow& record = Get(window, "InvalidateWindow");
    record.Invalid = true;
    ++record.Counts.Invalidations;
    ++FTotals.Invalidations;
}

void THeadlessWidgetset::Paint(THeadlessWindow& window)
{
    window.Invalid = false;
    ++window.Counts.Paints;
    ++FTotals.Paints;
    TBitmapDC dc(&window.Surface);
    window.Client->PaintClient(&dc);
}

void THeadlessWidgetset::UpdateWindow(HWND window)
{
    THeadlessWindow& record = Get(window, "UpdateWindow");
    if (record.Invalid)
        Paint(record);
}

bool THeadlessWidgetset::PaintPending(std::vector<const THeadlessWindow*>& painted)
{
    // A client may destroy or make windows while it paints, so look for the next one afresh.
    // A window is painted once per processing, so that one invalidating itself in its own
    // painting waits for the next round instead of holding the loop.
    bool any = false;
    for (;;) {
        auto next = std::find_if(
            FWindows.begin(), FWindows.end(), [&](const std::unique_ptr<THeadlessWindow>& record) {
                return record->Invalid && IsWindowVisible(record.get())
                    && std::find(painted.begin(), painted.end(), record.get()) == painted.end();
            });
        if (next == FWindows.end())
            return any;
        painted.push_back(next->get());
        Paint(**next);
        any = true;
    }
}

bool THeadlessWidgetset::PaintWaiting() const
{
    return std::any_of(
        FWindows.begin(), FWindows.end(), [this](const std::unique_ptr<THeadlessWindow>& record) {
            return record->Invalid && IsWindowVisible(record.get());
        });
}

HDC THeadlessWidgetset::GetDC(HWND window)
{
    THeadlessWindow& record = Get(window, "GetDC");
    FBorrowed.push_back({ &record, std::make_unique<TBitmapDC>(&record.Surface) });
    ++record.Counts.GetDCs;
    ++FTotals.GetDCs;
    return FBorrowed.back().DC.get();
}

int THeadlessWidgetset::ReleaseDC(HWND window, HDC dc)
{
    THeadlessWindow* record = Find(window);
    auto borrowed = std::find_if(FBorrowed.begin(), FBorrowed.end(), [record, dc](const TBorrowedDC& entry) {
        return record != nullptr && entry.Window == record && entry.DC.get() == dc;
    });
    if (borrowed == FBorrowed.end())
        return 0;
    FBorrowed.erase(borrowed);
    ++record->Counts.ReleaseDCs;
    ++FTotals.ReleaseDCs;
    return 1;
}

THeadlessWidgetset::WindowCounts THeadlessWidgetset::Counts(HWND window) const
{
    return Get(window, "Counts").Counts;
}

bool THeadlessWidgetset::IsWindow(HWND window) const
{
    return Find(window) != nullptr;
}

bool THeadlessWidgetset::IsWindowVisible(HWND window) const
{
    for (const THeadlessWindow* record = &Get(window, "IsWindowVisible"); record != nullptr;
         record = record->Parent)
        if (!record->Visible)
            return false;
    return true;
}

HWND THeadlessWidgetset::WindowParent(HWND window) const
{
    return Get(window, "WindowParent").Parent;
}

THeadlessWidgetset::WindowBounds THeadlessWidgetset::Bounds(HWND window) const
{
    const THeadlessWindow& record = Get(window, "Bounds");
    return { record.Left, record.Top, record.Surface.Width(), record.Surface.Height() };
}

bool THeadlessWidgetset::NeedsPaint(HWND window) const
{
    return Get(window, "NeedsPaint").Invalid;
}

const TBitmap& THeadlessWidgetset::Surface(HWND window) const
{
    return Get(window, "Surface").Surface;
}

uint32_t THeadlessWidgetset::SurfacePixel(HWND window, int x, int y) const
{
    const TBitmap& surface = Surface(window);
    if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height())
        throw EInvalidOperation(Format("headless: pixel (%d, %d) is outside the %d x %d surface", x, y,
            surface.Width(), surface.Height()));
    return surface.Pixel(x, y);
}

} // namespace vcl
