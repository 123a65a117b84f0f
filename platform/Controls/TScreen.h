#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Widgetset.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vcl {

// A screen cursor number: 0 the default, negative the built-in cursors, positive the
// application's own, registered in the screen's cursor table.
using TCursor = int16_t;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

// The application's screen: the cursor shown for the whole application and the table of
// cursors by number. The screen owns every handle recorded in its table and destroys a handle
// when another replaces it, and all of them when it goes.
class TScreen : public TObject {
public:
    TScreen() = default;
    ~TScreen() override;
    std::string ClassName() const override { return "TScreen"; }

    TCursor Cursor() const { return FCursor; }
    // Shows the cursor of that number for the whole application at once.
    void SetCursor(TCursor value);

    // The handle recorded under number, or null (a built-in cursor, or nothing recorded).
    HCURSOR Cursors(int number) const;
    // Records handle (null included) under number, taking it over; the one it replaces is
    // destroyed.
    void SetCursors(int number, HCURSOR handle);
    // The numbers under which something was recorded, in ascending order.
    std::vector<int> CursorNumbers() const;

private:
    void Show();

    TCursor FCursor = crDefault;
    std::map<int, HCURSOR> FCursors;
};

// The application's single screen.
TScreen* Screen();
// Frees the screen and its cursors; the next Screen() makes a fresh one.
void FreeScreen();

} // namespace vcl
