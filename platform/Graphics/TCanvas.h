#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TBrush.h"
#include "platform/Graphics/TFont.h"

#include <string>

namespace vcl {

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// A canvas draws on a device context. A new canvas has no handle, a white solid brush and
// the default font; the handle is set by its owner (a bitmap) or by whoever borrowed a device
// context. Asking for the handle selects the canvas's font and colours into it, so that
// system calls made on the handle (DrawTextA) draw as the canvas would.
class TCanvas : public TObject {
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    std::string ClassName() const override { return "TCanvas"; }

    HDC Handle() const;
    void SetHandle(HDC handle) { FHandle = handle; }
    TBrush* Brush() { return &FBrush; }
    TFont* Font() { return &FFont; }
    void FillRect(const TRect& rect);
    // One line of text with its top-left corner at (x, y) in the font's colour, over the
    // brush (when solid) for the text's extent.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

private:
    HDC RequireHandle(const char* operation) const;
    HDC FHandle = nullptr;
    TBrush FBrush;
    TFont FFont;
};

} // namespace vcl
