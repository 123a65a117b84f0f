/*
 * Encodes pictures and animations into complete byte vectors through libpng, giflib and libwebp.
 * The PNG and GIF paths hand their library a write callback that appends to the result vector,
 * while the WebP path lets the library assemble its own buffer and copies it out at the end.
 * Pixels arrive as 0xAARRGGBB words: PNG reorders them to bytes, GIF maps them to a palette for
 * each frame, WebP copies them row by row. Library objects are released before the failure is
 * raised as vcl::EInvalidGraphic, so an encoder returns finished bytes or throws.
 */
#include "tools/anicursor/ImageFiles.h"

#include "platform/Classes/SysUtils.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace anicursor {

namespace {

// The io pointer is the vector that WritePngRows registered; libpng calls this many times with
// pieces of the stream, in file order.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector. The function must still exist, as libpng would otherwise
// use its default flush, which takes the io pointer for a FILE.
void PngFlush(png_structp) { }

// libpng leaves by longjmp; its message is kept for the exception raised afterwards.
struct TPngMessage {
    // A fixed array needs no destructor when longjmp leaves. Text that is still empty after a
    // failure means libpng reported nothing, and the caller then speaks of memory.
    char Text[200] = "";
};

// Must not return to libpng: the jump lands at the setjmp in WritePngRows. A message longer than
// 199 characters is cut.
void PngError(png_structp png, png_const_charp message)
{
    auto* kept = static_cast<TPngMessage*>(png_get_error_ptr(png));
    std::snprintf(kept->Text, sizeof kept->Text, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) { }

// Only trivially destructible locals here, as longjmp skips destructors.
bool WritePngRows(
    png_structp png, png_infop info, std::vector<uint8_t>* out, const uint8_t* rows, int width, int height)
{
    // Control comes back here with a nonzero value when PngError jumps, so every libpng call that
    // may fail has to follow this line.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding, so row y starts at y * width * 4: with a width of 32, row 2
    // starts at byte 256.
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> EncodePngRgba(const TPicture& picture)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> rows(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height) * 4);
    for (size_t i = 0; i < picture.Argb.size(); ++i) {
        uint32_t p = picture.Argb[i];
        // Shifts give the byte order R, G, B, A whatever the machine's own order: 0x80FF4000
        // becomes FF 40 00 80.
        rows[4 * i] = static_cast<uint8_t>(p >> 16);
        rows[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        rows[4 * i + 2] = static_cast<uint8_t>(p);
        rows[4 * i + 3] = static_cast<uint8_t>(p >> 24);
    }
    TPngMessage message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
    if (png == nullptr)
        throw vcl::EInvalidGraphic("cannot write PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    bool written
        = info != nullptr && WritePngRows(png, info, &out, rows.data(), picture.Width, picture.Height);
    // Comes before the throw, so that success and failure both release libpng's structures; a null
    // info is accepted here.
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw vcl::EInvalidGraphic(
            std::string("cannot write PNG: ") + (message.Text[0] ? message.Text : "out of memory"));
    return out;
}

namespace {

// giflib takes a returned count other than length as a failed write; the vector takes everything,
// so length is returned.
int GifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

[[noreturn]] void GifFailed(int error)
{
    const char* text = GifErrorString(error);
    throw vcl::EInvalidGraphic(std::string("cannot write GIF: ") + (text ? text : "unknown error"));
}

// The last of 256 entries, which leaves indexes 0 to 254 for colours.
constexpr int TransparentIndex = 255;

// The frame's pixels as palette indexes, TransparentIndex where clear, and its palette.
void Palettize(const TPicture& picture, std::vector<GifByteType>& indexes, std::vector<GifColorType>& palette)
{
    size_t count = picture.Argb.size();
    // Every pixel starts as transparent, so the loop below has only the opaque ones to set.
    indexes.assign(count, TransparentIndex);
    palette.clear();
    std::unordered_map<uint32_t, int> exact;
    bool tooMany = false;
    for (size_t i = 0; i < count && !tooMany; ++i) {
        uint32_t p = picture.Argb[i];
        // Alpha 127 is clear and 128 is opaque, since GIF has no partial transparency.
        if ((p >> 24) < 128)
            continue;
        uint32_t rgb = p & 0xFFFFFFu;
        auto found = exact.find(rgb);
        if (found == exact.end()) {
            // Tested only for a colour not seen before, so a frame of exactly 255 colours keeps
            // them all and the 256th sends it to the quantizer.
            if (exact.size() == TransparentIndex) {
                tooMany = true;
                break;
            }
            // The map's size before the insertion is the new index, which keeps it in step with
            // the palette: the first colour gets 0, the second 1.
            found = exact.emplace(rgb, static_cast<int>(exact.size())).first;
            palette.push_back({ static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                static_cast<GifByteType>(rgb) });
        }
        indexes[i] = static_cast<GifByteType>(found->second);
    }
    if (!tooMany)
        return;
    std::vector<GifByteType> red(count), green(count), blue(count), quantized(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = picture.Argb[i];
        red[i] = static_cast<GifByteType>(p >> 16);
        green[i] = static_cast<GifByteType>(p >> 8);
        blue[i] = static_cast<GifByteType>(p);
    }
    // Goes in as the number of colours wanted and comes back as the number made, so no quantized
    // index reaches 255.
    int size = TransparentIndex;
    palette.assign(256, GifColorType {});
    if (GifQuantizeBuffer(static_cast<unsigned>(picture.Width), static_cast<unsigned>(picture.Height), &size,
            red.data(), green.data(), blue.data(), quantized.data(), palette.data())
        != GIF_OK)
        throw vcl::EInvalidGraphic("cannot write GIF: the colours cannot be reduced");
    palette.resize(static_cast<size_t>(size));
    // The quantizer knows no alpha, so clear pixels get the transparent index back here.
    for (size_t i = 0; i < count; ++i)
        indexes[i] = (picture.Argb[i] >> 24) < 128 ? GifByteType { TransparentIndex } : quantized[i];
}

} // namespace

std::vector<uint8_t> EncodeGif(const std::vector<TAnimationFrame>& frames)
{
    if (frames.empty())
        throw vcl::EInvalidGraphic("cannot write GIF: no frames");
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (gif == nullptr)
        GifFailed(error);
    // The error code is read before EGifCloseFile frees gif. Does not return, as GifFailed throws.
    auto fail = [&]() {
        int code = gif->Error;
        EGifCloseFile(gif, &error);
        GifFailed(code);
    };
    // Must come before the screen descriptor, which writes the file's signature; the extensions
    // used below belong to GIF89a.
    EGifSetGifVersion(gif, true);
    const TPicture& first = frames.front().Picture;
    // The first frame sets the canvas size. There is no global colour table, as each frame brings
    // its own.
    if (EGifPutScreenDesc(gif, first.Width, first.Height, 8, 0, nullptr) != GIF_OK)
        fail();
    // Loop forever (the NETSCAPE2.0 application extension).
    const GifByteType loop[3] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK
        || EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
        fail();
    std::vector<GifByteType> indexes;
    std::vector<GifColorType> palette;
    for (const TAnimationFrame& frame : frames) {
        Palettize(frame.Picture, indexes, palette);
        // A local colour table of 256 entries, index 255 transparent.
        palette.resize(256, GifColorType {});
        ColorMapObject* map = GifMakeMapObject(256, palette.data());
        if (map == nullptr)
            fail();
        // Rounds to the nearest hundredth: 15 ms gives 2, while 4 ms gives 0 and is raised to 1.
        // The upper bound is what the two delay bytes hold.
        uint32_t hundredths = std::clamp<uint32_t>((frame.DelayMs + 5) / 10, 1, 65535);
        // Disposal 2 (back to the background) so that clear pixels stay clear.
        const GifByteType control[4]
            = { static_cast<GifByteType>((2 << 2) | 1), static_cast<GifByteType>(hundredths & 0xFF),
                  static_cast<GifByteType>(hundredths >> 8), TransparentIndex };
        // The control block applies to the image that follows it, so it goes first. Its leading
        // byte is 9: disposal 2 in bits 2 to 4 and the transparency flag in bit 0.
        bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
            && EGifPutImageDesc(gif, 0, 0, frame.Picture.Width, frame.Picture.Height, false, map) == GIF_OK;
        // giflib keeps its own copy of the colour table, so the map is freed here, ahead of any
        // failure exit.
        GifFreeMapObject(map);
        for (int y = 0; ok && y < frame.Picture.Height; ++y)
            ok = EGifPutLine(gif,
                     indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.Picture.Width),
                     frame.Picture.Width)
                == GIF_OK;
        if (!ok)
            fail();
    }
    // Closing writes the trailer byte, so the GIF is complete only after this succeeds.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        GifFailed(error);
    return out;
}

std::vector<uint8_t> EncodeWebp(const std::vector<TAnimationFrame>& frames)
{
    if (frames.empty())
        throw vcl::EInvalidGraphic("cannot write WebP: no frames");
    const int width = frames.front().Picture.Width, height = frames.front().Picture.Height;
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        throw vcl::EInvalidGraphic("cannot write WebP: the library does not match its headers");
    options.anim_params.loop_count = 0;
    config.lossless = 1;
    // Keeps the colour values under fully transparent pixels, which the encoder could otherwise
    // change.
    config.exact = 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder == nullptr)
        throw vcl::EInvalidGraphic("cannot write WebP: out of memory");
    std::string problem;
    int timestamp = 0;
    for (const TAnimationFrame& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the allocation, which then makes an ARGB plane instead of YUV planes.
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        if (!WebPPictureAlloc(&picture)) {
            problem = "out of memory";
            break;
        }
        // Copied by rows because libwebp's stride, counted in pixels, may be wider than the
        // picture.
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.argb + static_cast<size_t>(y) * static_cast<size_t>(picture.argb_stride),
                frame.Picture.Argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                static_cast<size_t>(width) * 4);
        bool added = WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        if (!added) {
            problem = WebPAnimEncoderGetError(encoder);
            break;
        }
        // Timestamps are start times: delays of 100 and 50 start frames at 0 and 100 and end at
        // 150. A delay of 0 counts as 1 so that times keep rising.
        timestamp += static_cast<int>(std::max<uint32_t>(frame.DelayMs, 1));
    }
    WebPData data;
    WebPDataInit(&data);
    // The null frame marks the end time, which gives the last frame its duration; assembling has
    // to wait for it.
    if (problem.empty()
        && (!WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr)
            || !WebPAnimEncoderAssemble(encoder, &data)))
        problem = WebPAnimEncoderGetError(encoder);
    // The error text was copied into problem before this, as it belongs to the encoder.
    WebPAnimEncoderDelete(encoder);
    if (!problem.empty()) {
        WebPDataClear(&data);
        throw vcl::EInvalidGraphic("cannot write WebP: " + problem);
    }
    std::vector<uint8_t> out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

} // namespace anicursor
