/*
 * Converts between PNG bytes in memory and 0xAARRGGBB pixels through libpng. DecodePng checks the
 * signature, reads the header, checks the size limit and only then allocates the pixels and reads
 * the rows; EncodePng repacks and writes one row at a time into a growing byte vector. Both
 * callers own the source or sink that the libpng callbacks use. When a step fails, the error
 * callback leaves its message there and jumps back into the step, which returns false, and the
 * caller turns the message into EInvalidGraphic.
 */
#include "platform/Graphics/PngCodec.h"

#include "platform/Classes/SysUtils.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>

namespace vcl {

// libpng reports errors by longjmp. The functions that call setjmp below hold only trivially
// destructible locals, and everything with a destructor lives in their callers, so the jump
// never skips a destructor.
namespace {

// 1,048,576 bytes, the most that libpng may allocate for one chunk while decoding.
constexpr size_t MaxChunkBytes = 1 << 20;

// The input bytes are borrowed. Position never exceeds Size, which ReadBytes relies on.
struct TPngSource {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
    char Error[256] = {};
};

struct TPngSink {
    std::vector<uint8_t>* Bytes = nullptr;
    char Error[256] = {};
};

// libpng requires that an error callback not return. The text is copied, cut to 255 characters, so
// that it outlives the jump.
void ReadError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Error, sizeof source->Error, "%s", message);
    png_longjmp(png, 1);
}

void WriteError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->Error, sizeof sink->Error, "%s", message);
    png_longjmp(png, 1);
}

// Passing no callback would make libpng print warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp) { }

void ReadBytes(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    // Compared with the bytes left rather than as Position + count, which could wrap for a huge
    // count.
    if (count > source->Size - source->Position)
        png_error(png, "the data is cut short");
    std::memcpy(out, source->Data + source->Position, count);
    source->Position += count;
}

void WriteBytes(png_structp png, png_bytep data, size_t count)
{
    auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink->Bytes->insert(sink->Bytes->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    // Raised only after the catch block has ended, since png_error jumps and a jump out of the
    // handler would leave the exception unfinished.
    if (!stored)
        png_error(png, "out of memory");
}

// The bytes are already in the vector. A null callback would select libpng's stdio flush, which
// takes the sink for a FILE.
void FlushNothing(png_structp) { }

// Reads the header and sets the transformations that give 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // Palette and low-depth grey images become 8-bit channels, and a tRNS chunk becomes alpha. The
    // filler below adds 0xFF only to images still without alpha, so those come out opaque.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // B, G, R, A bytes: on a little-endian machine the 0xAARRGGBB words themselves.
    if constexpr (std::endian::native == std::endian::little)
        png_set_bgr(png);
    png_set_interlace_handling(png);
    // Must follow the transformations, so that the row size checked next is that of the converted
    // rows.
    png_read_update_info(png, info);
    // DecodePng spaces its rows width * 4 bytes apart, 12 for a width of 3; a longer row would
    // overrun its place.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(*width) * 4)
        png_error(png, "unexpected row size after conversion to RGBA");
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows)
{
    // Each step sets its own jump target, because the one set in ReadHeader died when that
    // function returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// One row of pixels as the PNG's bytes: R, G, B and, for RGBA, A.
void PngRow(const uint32_t* pixels, size_t width, TPngChannels channels, png_bytep row)
{
    // For Rgb the alpha is dropped without blending: 0x80112233 gives 11 22 33, and as RGBA 11 22
    // 33 80.
    if (channels == TPngChannels::Rgb) {
        for (size_t x = 0; x < width; ++x, row += 3) {
            row[0] = uint8_t(pixels[x] >> 16);
            row[1] = uint8_t(pixels[x] >> 8);
            row[2] = uint8_t(pixels[x]);
        }
        return;
    }
    for (size_t x = 0; x < width; ++x, row += 4) {
        row[0] = uint8_t(pixels[x] >> 16);
        row[1] = uint8_t(pixels[x] >> 8);
        row[2] = uint8_t(pixels[x]);
        row[3] = uint8_t(pixels[x] >> 24);
    }
}

// The row buffer comes from the caller, as a vector held here would be skipped by the jump.
bool WriteImage(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
    const uint32_t* pixels, TPngChannels channels, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8,
        channels == TPngChannels::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        PngRow(pixels + size_t(y) * width, width, channels, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

class TReadStruct {
public:
    explicit TReadStruct(TPngSource* source)
    {
        FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, source, ReadError, IgnoreWarning);
        if (FPng)
            FInfo = png_create_info_struct(FPng);
        if (!FPng || !FInfo)
            throw EOutOfMemory("Out of memory: cannot start the PNG decoder");
        png_set_read_fn(FPng, source, ReadBytes);
        png_set_chunk_malloc_max(FPng, MaxChunkBytes);
    }
    ~TReadStruct() { png_destroy_read_struct(&FPng, &FInfo, nullptr); }
    // A copy would destroy the same libpng structs twice.
    TReadStruct(const TReadStruct&) = delete;
    TReadStruct& operator=(const TReadStruct&) = delete;
    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }

private:
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
};

class TWriteStruct {
public:
    explicit TWriteStruct(TPngSink* sink)
    {
        FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, WriteError, IgnoreWarning);
        if (FPng)
            FInfo = png_create_info_struct(FPng);
        if (!FPng || !FInfo)
            throw EOutOfMemory("Out of memory: cannot start the PNG encoder");
        png_set_write_fn(FPng, sink, WriteBytes, FlushNothing);
    }
    ~TWriteStruct() { png_destroy_write_struct(&FPng, &FInfo); }
    TWriteStruct(const TWriteStruct&) = delete;
    TWriteStruct& operator=(const TWriteStruct&) = delete;
    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }

private:
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
};

[[noreturn]] void BadPng(const char* why)
{
    throw EInvalidGraphic(Format("bad PNG: %s", why));
}

} // namespace

TPngPixels DecodePng(const uint8_t* data, size_t size, int maxDimension)
{
    // The size test comes first, as the comparison reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        BadPng("no PNG signature");
    TPngSource source;
    source.Data = data;
    source.Size = size;
    // Declared after source, so destroyed before it; libpng keeps a pointer to source throughout.
    TReadStruct reader(&source);

    png_uint_32 width = 0, height = 0;
    if (!ReadHeader(reader.Png(), reader.Info(), &width, &height))
        BadPng(source.Error);
    // Tested before the allocation, so a header claiming a huge image costs no pixel memory.
    if (width > static_cast<png_uint_32>(maxDimension) || height > static_cast<png_uint_32>(maxDimension))
        throw EInvalidGraphic(Format("PNG image of %u x %u is larger than the limit of %d x %d",
            static_cast<unsigned>(width), static_cast<unsigned>(height), maxDimension, maxDimension));

    TPngPixels image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Argb.resize(static_cast<size_t>(width) * height);
    // These pointers lead into Argb, which must not be resized until ReadRows is done.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image.Argb.data() + static_cast<size_t>(y) * width);
    // Data that ends early fails the whole decode; rows already read are discarded with image.
    if (!ReadRows(reader.Png(), rows.data()))
        BadPng(source.Error);

    // Elsewhere the rows hold R, G, B, A bytes in place of each pixel: make them 0xAARRGGBB words.
    if constexpr (std::endian::native != std::endian::little)
        for (uint32_t& pixel : image.Argb) {
            // Bytes 11 22 33 80 become 0x80112233.
            uint8_t rgba[4];
            std::memcpy(rgba, &pixel, 4);
            pixel
                = (uint32_t(rgba[3]) << 24) | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
        }
    return image;
}

std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* pixels, TPngChannels channels)
{
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(Format("cannot save an image of %d x %d as PNG", width, height));
    // Holds one packed row: for a width of 5, 15 bytes as RGB or 20 as RGBA.
    std::vector<png_byte> row(static_cast<size_t>(width) * (channels == TPngChannels::Rgb ? 3 : 4));
    std::vector<uint8_t> bytes;
    TPngSink sink;
    sink.Bytes = &bytes;
    TWriteStruct writer(&sink);
    if (!WriteImage(writer.Png(), writer.Info(), static_cast<png_uint_32>(width),
            static_cast<png_uint_32>(height), pixels, channels, row.data()))
        throw EInvalidGraphic(Format("cannot encode PNG: %s", sink.Error));
    return bytes;
}

} // namespace vcl
