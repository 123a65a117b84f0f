#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

class TBitmap;

// A font as a backend draws it: the face name (as forms give it; the backend substitutes what
// it lacks), the character height in pixels (without internal leading) and the style.
struct TFontDescription {
    std::string Name = "MS Sans Serif";
    int PixelHeight = 11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontDescription&) const = default;
};
// A font's line height and the part of it above the base line, in pixels.
struct TTextMetric {
    int Height = 0;
    int Ascent = 0;
};

// A device context: a surface of opaque 0xFFRRGGBB pixels that drawing goes to, clipped to
// its own bounds. Bitmaps and backend windows provide their own.
class TDeviceContext {
public:
    virtual ~TDeviceContext() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Copies a w x h block of pixels (rows of stride pixels) to (x, y), clipped.
    virtual void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) = 0;
    virtual void FillRect(int x, int y, int w, int h, uint32_t pixel) = 0;
    // Copies the w x h block at (x, y), which must lie inside the surface, into pixels (rows
    // of stride pixels). Surfaces that cannot be read back (a window on screen) return false.
    virtual bool GetPixels([[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int w,
        [[maybe_unused]] int h, [[maybe_unused]] uint32_t* pixels, [[maybe_unused]] int stride) const
    {
        return false;
    }

    // What text drawing on the context uses, as a canvas selects it into its handle: the font,
    // the text colour and the background behind the text (opaque in BkColor, or none).
    TFontDescription Font;
    uint32_t TextColor = 0xFF000000u;
    uint32_t BkColor = 0xFFFFFFFFu;
    bool BkOpaque = true;

    // The surface's pixels, rows of Stride pixels from the top, for drawing straight into
    // them, when the surface lends them (a bitmap's does); Pixels is null otherwise. What is
    // written there must be opaque.
    struct TSurface {
        uint32_t* Pixels = nullptr;
        size_t Stride = 0;
    };
    virtual TSurface Surface() { return {}; }
};

using HDC = TDeviceContext*;

// The device context of a bitmap: drawing goes straight into the bitmap's pixels.
class TBitmapDC : public TDeviceContext {
public:
    explicit TBitmapDC(TBitmap* bitmap)
        : FBitmap(bitmap)
    {
    }
    int Width() const override;
    int Height() const override;
    void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) override;
    void FillRect(int x, int y, int w, int h, uint32_t pixel) override;
    bool GetPixels(int x, int y, int w, int h, uint32_t* pixels, int stride) const override;
    TSurface Surface() override;
    TBitmap* Bitmap() const { return FBitmap; }

private:
    TBitmap* FBitmap;
};

} // namespace vcl
