/*
 * Holds a raster of opaque 32-bit pixels, moves it to and from PNG and BMP data, and gives a
 * canvas a device context that draws into it. Loading and resizing replace the pixel vector
 * together with the width and height, and the device context asks the bitmap for all three on each
 * call, so it keeps no copy that could go stale. Blocks written through the context are cut to the
 * bitmap first, while a block read back must lie wholly inside it. In form streams the picture
 * travels as a length followed by a BMP file.
 */
#include "platform/Graphics/TBitmap.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TFiler.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/BmpCodec.h"
#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/PngCodec.h"

#include <algorithm>
#include <new>

namespace vcl {

namespace {

// Bitmaps loaded from PNG files are references and screenshots, not icons; the limit only
// keeps a hostile file from asking for more than 256 MB of pixels.
constexpr int MaxPngFileDimension = 8192;
constexpr uint32_t White = 0xFFFFFFFFu;

} // namespace

TBitmap::TBitmap()
    : FDC(std::make_unique<TBitmapDC>(this))
    , FCanvas(std::make_unique<TCanvas>())
{
    // The canvas borrows the raw pointer; FDC is declared before FCanvas, so the context outlives
    // the canvas at destruction.
    FCanvas->SetHandle(FDC.get());
}

TBitmap::TBitmap(int width, int height)
    : TBitmap()
{
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

// Negative sizes count as 0. The new pixels are built aside and the members change last, so
// running out of memory leaves the old picture intact.
void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight)
        return;
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(size_t(width) * size_t(height), White);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(Format("Out of memory: cannot make a bitmap of %d x %d", width, height));
    }
    // Only the common top-left part survives: going from 4 x 4 to 6 x 2 keeps 4 pixels of 2 rows
    // and leaves the other 2 of each row white.
    int keepWidth = std::min(width, FWidth);
    int keepHeight = std::min(height, FHeight);
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(ScanLine(y), keepWidth, pixels.data() + size_t(y) * size_t(width));
    // ScanLine computes rows from FWidth, so the copy above must finish before the vector and the
    // width change.
    FPixels = std::move(pixels);
    FWidth = width;
    FHeight = height;
}

TCanvas* TBitmap::Canvas()
{
    return FCanvas.get();
}

void TBitmap::SaveToPngFile(const std::string& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToPngStream(&file);
}

void TBitmap::SaveToPngStream(TStream* stream) const
{
    std::vector<uint8_t> bytes = EncodePng(FWidth, FHeight, FPixels.data(), TPngChannels::Rgb);
    stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TBitmap::LoadFromPngFile(const std::string& fileName)
{
    TMemoryStream file;
    file.LoadFromFile(fileName);
    TPngPixels png;
    try {
        png = DecodePng(file.Memory(), size_t(file.Size()), MaxPngFileDimension);
    } catch (const EInvalidGraphic& error) {
        throw EInvalidGraphic(Format("Cannot load \"%s\": %s", fileName.c_str(), error.Message().c_str()));
    }
    // Reached only once decoding has succeeded, so a bad file leaves the previous picture in
    // place.
    FPixels.resize(png.Argb.size());
    pixel::CopyOpaque(FPixels.data(), png.Argb.data(), png.Argb.size());
    FWidth = png.Width;
    FHeight = png.Height;
}

void TBitmap::LoadFromStream(TStream* stream)
{
    TMemoryStream file;
    file.LoadFromStream(stream);
    TBmpPixels bmp = DecodeBmp(file.Memory(), size_t(file.Size()));
    FPixels = std::move(bmp.Pixels);
    FWidth = bmp.Width;
    FHeight = bmp.Height;
}

void TBitmap::SaveToStream(TStream* stream) const
{
    std::vector<uint8_t> bytes = EncodeBmp24(FWidth, FHeight, FPixels.data());
    stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TBitmap::DefineProperties(TFiler* filer)
{
    // The platform stores the file's length before the file itself.
    filer->DefineBinaryProperty(
        "Data",
        [this](TStream* stream) {
            int32_t length = 0;
            stream->ReadBuffer(&length, 4);
            // Checked before anything is copied: a stored length of 100 with 60 bytes left raises
            // here.
            if (length < 0 || length > stream->Size() - stream->Position())
                throw EInvalidGraphic("bad bitmap: the stored length is larger than the data");
            TMemoryStream file;
            if (length > 0)
                file.CopyFrom(stream, length);
            // Copying leaves the position at the end, and LoadFromStream reads from the current
            // position.
            file.SetPosition(0);
            LoadFromStream(&file);
        },
        [this](TStream* stream) {
            // Written to memory first, because the length has to precede the file and is known
            // only afterwards.
            TMemoryStream file;
            SaveToStream(&file);
            auto length = static_cast<int32_t>(file.Size());
            stream->WriteBuffer(&length, 4);
            stream->WriteBuffer(file.Memory(), length);
        },
        !Empty());
}

const TClassInfo& TBitmapClass()
{
    static const TClassInfo info("TBitmap", &TPersistentClass());
    return info;
}

static const TClassRegistrar Registrar(TBitmapClass);

// The stride is in pixels, not bytes. The pointer goes stale once SetSize or a load replaces the
// pixels.
TDeviceContext::TSurface TBitmapDC::Surface()
{
    if (FBitmap->Width() == 0 || FBitmap->Height() == 0)
        return {};
    return { FBitmap->ScanLine(0), size_t(FBitmap->Width()) };
}

int TBitmapDC::Width() const
{
    return FBitmap->Width();
}
int TBitmapDC::Height() const
{
    return FBitmap->Height();
}

namespace {

// The part of a w x h block at (x, y) that lies inside a surface, and where it starts in the
// block; false when nothing of it does.
struct TClip {
    int X = 0, Y = 0, W = 0, H = 0;
    int SourceX = 0, SourceY = 0;
};

// Sums are taken in 64 bits so that x + w cannot overflow. With x = -3, w = 10 and a surface 8
// wide, left is 0 and right 7, giving X 0, W 7 and SourceX 3. A zero or negative w or h yields
// false.
bool ClipBlock(int x, int y, int w, int h, int surfaceWidth, int surfaceHeight, TClip& clip)
{
    int64_t left = std::max<int64_t>(x, 0);
    int64_t top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + w, surfaceWidth);
    int64_t bottom = std::min<int64_t>(int64_t(y) + h, surfaceHeight);
    if (left >= right || top >= bottom)
        return false;
    clip = { int(left), int(top), int(right - left), int(bottom - top), int(left - x), int(top - y) };
    return true;
}

} // namespace

void TBitmapDC::PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride)
{
    TClip clip;
    if (!ClipBlock(x, y, w, h, FBitmap->Width(), FBitmap->Height(), clip))
        return;
    // Whole rows of both sides lie one after the other: one copy for all of them.
    if (clip.X == 0 && clip.SourceX == 0 && clip.W == FBitmap->Width() && stride == clip.W) {
        pixel::CopyOpaque(FBitmap->ScanLine(clip.Y), pixels + int64_t(clip.SourceY) * stride,
            size_t(clip.W) * size_t(clip.H));
        return;
    }
    for (int row = 0; row < clip.H; ++row) {
        // SourceY and SourceX skip the part of the block cut off above and to the left; the 64-bit
        // product keeps large offsets from overflowing.
        const uint32_t* from = pixels + int64_t(clip.SourceY + row) * stride + clip.SourceX;
        pixel::CopyOpaque(FBitmap->ScanLine(clip.Y + row) + clip.X, from, size_t(clip.W));
    }
}

void TBitmapDC::FillRect(int x, int y, int w, int h, uint32_t pixel)
{
    TClip clip;
    if (!ClipBlock(x, y, w, h, FBitmap->Width(), FBitmap->Height(), clip))
        return;
    // The top byte is forced to 0xFF, since the bitmap's pixels are opaque whatever the caller
    // passes.
    for (int row = 0; row < clip.H; ++row)
        std::fill_n(FBitmap->ScanLine(clip.Y + row) + clip.X, clip.W, pixel | 0xFF000000u);
}

// Unlike the drawing calls this does not clip: a block partly outside raises, so the caller's
// buffer is never left half filled. An empty block within the bounds copies nothing.
bool TBitmapDC::GetPixels(int x, int y, int w, int h, uint32_t* pixels, int stride) const
{
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > FBitmap->Width()
        || int64_t(y) + h > FBitmap->Height())
        throw EInvalidOperation(
            Format("GetPixels: the block %d x %d at (%d, %d) lies outside the %d x %d bitmap", w, h, x, y,
                FBitmap->Width(), FBitmap->Height()));
    const TBitmap* bitmap = FBitmap;
    for (int row = 0; row < h; ++row)
        std::copy_n(bitmap->ScanLine(y + row) + x, w, pixels + int64_t(row) * stride);
    return true;
}

} // namespace vcl
