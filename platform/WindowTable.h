#pragma once

#include "platform/Classes/SysUtils.h"
#include "platform/Widgetset.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

// The windows a backend made and the device contexts borrowed from them, as both backends keep
// them: a handle is looked up among the windows, destroying a window destroys its children
// first and takes back what was borrowed from it, and a device context goes back only to the
// window it came from. Window is the backend's record (a TWindowRecord with a Window* Parent),
// DC its device context for a window.
template <typename Window, typename DC> class TWindowTable {
public:
    // backend names the backend in the errors ("qt: GetDC: not a window handle").
    explicit TWindowTable(std::string backend)
        : FBackend(std::move(backend))
    {
    }

    Window& Add(std::unique_ptr<Window> window)
    {
        FWindows.push_back(std::move(window));
        return *FWindows.back();
    }

    // Null for a handle that is not one of these windows.
    Window* Find(HWND handle) const
    {
        for (const auto& window : FWindows)
            if (window.get() == handle)
                return window.get();
        return nullptr;
    }

    // Raises EInvalidOperation for a handle that is not one of these windows.
    Window& Get(HWND handle, const char* operation) const
    {
        Window* window = Find(handle);
        if (window == nullptr)
            throw EInvalidOperation(FBackend + ": " + operation + ": not a window handle");
        return *window;
    }

    // The first window, in the order they were made, for which match holds; null for none.
    template <typename Match> Window* FindIf(Match match) const
    {
        auto found = std::find_if(FWindows.begin(), FWindows.end(),
            [&match](const std::unique_ptr<Window>& window) { return match(*window); });
        return found != FWindows.end() ? found->get() : nullptr;
    }

    int Count() const { return static_cast<int>(FWindows.size()); }
    // The windows in the order they were made, as unique_ptr<Window>.
    auto begin() const { return FWindows.begin(); }
    auto end() const { return FWindows.end(); }
    Window* First() const { return FWindows.empty() ? nullptr : FWindows.front().get(); }

    // Destroys the window and its children, children first: for each, what was borrowed from it
    // goes, then destroying(window) frees what the backend made for it, then the record goes. An
    // unknown handle does nothing: objects may outlive the backend that made their windows.
    template <typename Destroying> void Destroy(HWND handle, Destroying destroying)
    {
        Window* window = Find(handle);
        if (window == nullptr)
            return;
        while (Window* child = FindIf([window](const Window& other) { return other.Parent == window; }))
            Destroy(child, destroying);
        std::erase_if(FBorrowed, [window](const TBorrowed& borrowed) { return borrowed.Owner == window; });
        destroying(*window);
        std::erase_if(
            FWindows, [window](const std::unique_ptr<Window>& other) { return other.get() == window; });
    }

    // Lends dc, which paints into window, until it is taken back.
    DC* Lend(Window& window, std::unique_ptr<DC> dc)
    {
        FBorrowed.push_back({ &window, std::move(dc) });
        return FBorrowed.back().Context.get();
    }

    // The device context borrowed from the window, now returned; null when dc was not
    // borrowed from that window (or the window is gone).
    std::unique_ptr<DC> TakeBack(HWND handle, HDC dc)
    {
        Window* window = Find(handle);
        auto borrowed
            = std::find_if(FBorrowed.begin(), FBorrowed.end(), [window, dc](const TBorrowed& entry) {
                  return window != nullptr && entry.Owner == window && entry.Context.get() == dc;
              });
        if (borrowed == FBorrowed.end())
            return nullptr;
        std::unique_ptr<DC> context = std::move(borrowed->Context);
        FBorrowed.erase(borrowed);
        return context;
    }

    int BorrowedCount() const { return static_cast<int>(FBorrowed.size()); }

private:
    struct TBorrowed {
        Window* Owner;
        std::unique_ptr<DC> Context;
    };

    std::string FBackend;
    std::vector<std::unique_ptr<Window>> FWindows;
    std::vector<TBorrowed> FBorrowed;
};

} // namespace vcl
