#pragma once

#include <cstdint>

namespace vcl {

class TBitmap;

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
    TBitmap* Bitmap() const { return FBitmap; }

private:
    TBitmap* FBitmap;
};

} // namespace vcl
