#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Graphics/TColor.h"

namespace vcl {

class TBrush;
using HBRUSH = const TBrush*;

enum class TBrushStyle { bsSolid, bsClear };

// A solid brush; a new brush is white, as the platform's is.
class TBrush : public TObject {
public:
    std::string ClassName() const override { return "TBrush"; }
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style) { FStyle = style; }
    HBRUSH Handle() const { return this; }
    uint32_t Pixel() const { return ColorToPixel(FColor); }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

} // namespace vcl
