#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TCanvas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TClassInfo;
class TStream;

// Our raster: Width x Height opaque pixels 0xFFRRGGBB, rows top to bottom, and a canvas
// whose device context draws into them. A new or enlarged bitmap is white.
// In a form stream a bitmap is the property "Data": a 32-bit length and a bitmap file of that
// length.
class TBitmap : public TPersistent {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    std::string ClassName() const override { return "TBitmap"; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int width, int height);
    uint32_t* ScanLine(int y)
    {
        return FPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    }
    const uint32_t* ScanLine(int y) const
    {
        return FPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    }
    uint32_t Pixel(int x, int y) const { return ScanLine(y)[x]; }
    const std::vector<uint32_t>& Pixels() const { return FPixels; }
    TCanvas* Canvas();

    // PNG, 8-bit RGB; raises EInvalidGraphic or EFCreateError on failure.
    void SaveToPngFile(const std::string& fileName) const;
    void SaveToPngStream(TStream* stream) const;
    void LoadFromPngFile(const std::string& fileName);
    // A bitmap file ("BM") from the stream's position to its end; raises EInvalidGraphic.
    void LoadFromStream(TStream* stream);
    // As a 24-bit bitmap file.
    void SaveToStream(TStream* stream) const;
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    void DefineProperties(TFiler* filer) override;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t> FPixels;
    std::unique_ptr<TBitmapDC> FDC;
    std::unique_ptr<TCanvas> FCanvas;
};

// The class reference of TBitmap, for bitmaps nested in components ("Glyph.Data").
const TClassInfo& TBitmapClass();

} // namespace vcl
