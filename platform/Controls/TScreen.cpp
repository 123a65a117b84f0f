#include "platform/Controls/TScreen.h"

#include "platform/Windows/Windows.h"

#include <memory>

namespace vcl {

TScreen::~TScreen()
{
    for (auto& [number, handle] : FCursors)
        DestroyCursor(handle);
}

void TScreen::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    FCursor = value;
    Show();
}

HCURSOR TScreen::Cursors(int number) const
{
    auto found = FCursors.find(number);
    return found == FCursors.end() ? nullptr : found->second;
}

void TScreen::SetCursors(int number, HCURSOR handle)
{
    auto found = FCursors.find(number);
    if (found == FCursors.end()) {
        try {
            FCursors.emplace(number, handle);
        } catch (...) {
            DestroyCursor(handle);
            throw;
        }
    } else if (found->second != handle) {
        DestroyCursor(found->second);
        found->second = handle;
    }
    // The backend may hold on to what it shows; it must never show a destroyed handle.
    if (number == FCursor)
        Show();
}

std::vector<int> TScreen::CursorNumbers() const
{
    std::vector<int> numbers;
    for (const auto& entry : FCursors)
        numbers.push_back(entry.first);
    return numbers;
}

// A number without a recorded handle shows the built-in cursor of that number, or the default
// cursor when it is one of the application's numbers.
void TScreen::Show()
{
    HCURSOR handle = Cursors(FCursor);
    if (handle != nullptr)
        Widgetset().ShowCursor(FCursor, handle);
    else
        Widgetset().ShowCursor(FCursor > 0 ? crDefault : FCursor, nullptr);
}

static std::unique_ptr<TScreen>& GlobalScreen()
{
    static std::unique_ptr<TScreen> screen;
    return screen;
}

TScreen* Screen()
{
    auto& screen = GlobalScreen();
    if (!screen)
        screen = std::make_unique<TScreen>();
    return screen.get();
}

void FreeScreen()
{
    GlobalScreen().reset();
}

} // namespace vcl
