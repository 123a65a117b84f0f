#include "tools/anicursor/formats/ImageFiles.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PngCodec.h"

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace anicursor {

uint32_t FrameDelayMs(uint32_t delayMs)
{
    return std::min(delayMs, MaxFrameDelayMs);
}

std::vector<uint8_t> EncodePngRgba(const TPicture& picture)
{
    return vcl::EncodePng(picture.Width, picture.Height, picture.Argb.data(), vcl::TPngChannels::Rgba);
}

namespace {

// giflib writes a few bytes at a time (a colour table colour by colour): each piece is copied
// into room reserved ahead of it.
int GifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    const size_t used = out->size(), count = static_cast<size_t>(length);
    if (out->capacity() - used < count)
        out->reserve(std::max(2 * out->capacity(), used + count + 4096));
    out->resize(used + count);
    std::memcpy(out->data() + used, data, count);
    return length;
}

[[noreturn]] void GifFailed(int error)
{
    const char* text = GifErrorString(error);
    throw vcl::EInvalidGraphic(std::string("cannot write GIF: ") + (text ? text : "unknown error"));
}

constexpr int TransparentIndex = 255;

// The frame's pixels as palette indexes, TransparentIndex where clear, and its palette.
void Palettize(const TPicture& picture, std::vector<GifByteType>& indexes, std::vector<GifColorType>& palette)
{
    size_t count = picture.Argb.size();
    indexes.assign(count, TransparentIndex);
    palette.clear();
    std::unordered_map<uint32_t, int> exact;
    bool tooMany = false;
    for (size_t i = 0; i < count && !tooMany; ++i) {
        uint32_t p = picture.Argb[i];
        if ((p >> 24) < 128)
            continue;
        uint32_t rgb = p & 0xFFFFFFu;
        auto found = exact.find(rgb);
        if (found == exact.end()) {
            if (exact.size() == TransparentIndex) {
                tooMany = true;
                break;
            }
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
    int size = TransparentIndex;
    palette.assign(256, GifColorType {});
    if (GifQuantizeBuffer(static_cast<unsigned>(picture.Width), static_cast<unsigned>(picture.Height), &size,
            red.data(), green.data(), blue.data(), quantized.data(), palette.data())
        != GIF_OK)
        throw vcl::EInvalidGraphic("cannot write GIF: the colours cannot be reduced");
    palette.resize(static_cast<size_t>(size));
    for (size_t i = 0; i < count; ++i)
        indexes[i] = (picture.Argb[i] >> 24) < 128 ? GifByteType { TransparentIndex } : quantized[i];
}

} // namespace

TGifFrame PaletteFrame(const TPicture& picture)
{
    std::vector<GifByteType> indexes;
    std::vector<GifColorType> palette;
    Palettize(picture, indexes, palette);
    palette.resize(256, GifColorType {});
    TGifFrame frame { picture.Width, picture.Height, std::move(indexes), {} };
    frame.Palette.reserve(3 * palette.size());
    for (const GifColorType& color : palette)
        frame.Palette.insert(frame.Palette.end(), { color.Red, color.Green, color.Blue });
    return frame;
}

struct TGifWriter::TState {
    std::vector<uint8_t> Out;
    GifFileType* Gif = nullptr;
    int Width = 0;
    int Height = 0;

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState()
    {
        if (Gif != nullptr) {
            int error = 0;
            EGifCloseFile(Gif, &error);
        }
    }

    [[noreturn]] void Fail()
    {
        int code = Gif->Error;
        int error = 0;
        EGifCloseFile(Gif, &error);
        Gif = nullptr;
        GifFailed(code);
    }
};

TGifWriter::TGifWriter(int width, int height)
    : FState(std::make_unique<TState>())
{
    FState->Width = width;
    FState->Height = height;
    int error = 0;
    FState->Gif = EGifOpen(&FState->Out, GifWrite, &error);
    if (FState->Gif == nullptr)
        GifFailed(error);
    GifFileType* gif = FState->Gif;
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK)
        FState->Fail();
    // Loop forever (the NETSCAPE2.0 application extension).
    const GifByteType loop[3] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK
        || EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
        FState->Fail();
}

TGifWriter::~TGifWriter() = default;

void TGifWriter::Add(const TGifFrame& frame, uint32_t delayMs)
{
    if (FState->Gif == nullptr)
        throw vcl::EInvalidGraphic("cannot write GIF: the file is finished");
    if (frame.Width != FState->Width || frame.Height != FState->Height
        || frame.Indexes.size() != static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height)
        || frame.Palette.size() != size_t { 3 } * 256)
        throw vcl::EInvalidGraphic("cannot write GIF: a frame is not of the picture's size");
    GifColorType palette[256];
    for (size_t i = 0; i < 256; ++i)
        palette[i] = { frame.Palette[3 * i], frame.Palette[3 * i + 1], frame.Palette[3 * i + 2] };
    // A local colour table of 256 entries, index 255 transparent.
    ColorMapObject* map = GifMakeMapObject(256, palette);
    if (map == nullptr)
        FState->Fail();
    uint32_t hundredths = std::clamp<uint32_t>((FrameDelayMs(delayMs) + 5) / 10, 1, 65535);
    // Disposal 2 (back to the background) so that clear pixels stay clear.
    const GifByteType control[4]
        = { static_cast<GifByteType>((2 << 2) | 1), static_cast<GifByteType>(hundredths & 0xFF),
              static_cast<GifByteType>(hundredths >> 8), TransparentIndex };
    GifFileType* gif = FState->Gif;
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, frame.Width, frame.Height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    // giflib takes the rows as writable, though it only reads them.
    auto* rows = const_cast<GifByteType*>(frame.Indexes.data());
    for (int y = 0; ok && y < frame.Height; ++y)
        ok = EGifPutLine(gif, rows + static_cast<size_t>(y) * static_cast<size_t>(frame.Width), frame.Width)
            == GIF_OK;
    if (!ok)
        FState->Fail();
}

std::vector<uint8_t> TGifWriter::Finish()
{
    if (FState->Gif == nullptr)
        throw vcl::EInvalidGraphic("cannot write GIF: the file is finished");
    int error = 0;
    int closed = EGifCloseFile(FState->Gif, &error);
    FState->Gif = nullptr;
    if (closed != GIF_OK)
        GifFailed(error);
    return std::move(FState->Out);
}

struct TWebpWriter::TState {
    WebPAnimEncoder* Encoder = nullptr;
    WebPConfig Config {};
    int Width = 0;
    int Height = 0;
    int64_t Timestamp = 0;

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState()
    {
        if (Encoder != nullptr)
            WebPAnimEncoderDelete(Encoder);
    }

    [[noreturn]] static void Fail(const std::string& problem)
    {
        throw vcl::EInvalidGraphic("cannot write WebP: " + problem);
    }
};

TWebpWriter::TWebpWriter(int width, int height, TWebpEffort effort)
    : FState(std::make_unique<TState>())
{
    FState->Width = width;
    FState->Height = height;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&FState->Config))
        TState::Fail("the library does not match its headers");
    options.anim_params.loop_count = 0;
    FState->Config.lossless = 1;
    FState->Config.exact = 1;
    if (effort == TWebpEffort::Quick) {
        FState->Config.method = 1;
        FState->Config.quality = 10;
    }
    FState->Encoder = WebPAnimEncoderNew(width, height, &options);
    if (FState->Encoder == nullptr)
        TState::Fail("out of memory");
}

TWebpWriter::~TWebpWriter() = default;

void TWebpWriter::Add(const TPicture& frame, uint32_t delayMs)
{
    if (FState->Encoder == nullptr)
        TState::Fail("the file is finished");
    const int width = FState->Width, height = FState->Height;
    if (frame.Width != width || frame.Height != height
        || frame.Argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        TState::Fail("a frame is not of the picture's size");
    const int64_t end = FState->Timestamp + std::max<uint32_t>(FrameDelayMs(delayMs), 1);
    if (end > MaxWebpMilliseconds)
        TState::Fail(
            vcl::Format("the frames would last longer than the %lld ms that a WebP animation can time",
                static_cast<long long>(MaxWebpMilliseconds)));
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureAlloc(&picture))
        TState::Fail("out of memory");
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.argb + static_cast<size_t>(y) * static_cast<size_t>(picture.argb_stride),
            frame.Argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
            static_cast<size_t>(width) * 4);
    bool added
        = WebPAnimEncoderAdd(FState->Encoder, &picture, static_cast<int>(FState->Timestamp), &FState->Config);
    WebPPictureFree(&picture);
    if (!added)
        TState::Fail(WebPAnimEncoderGetError(FState->Encoder));
    FState->Timestamp = end;
}

std::vector<uint8_t> TWebpWriter::Finish()
{
    if (FState->Encoder == nullptr)
        TState::Fail("the file is finished");
    WebPData data;
    WebPDataInit(&data);
    std::string problem;
    if (!WebPAnimEncoderAdd(FState->Encoder, nullptr, static_cast<int>(FState->Timestamp), nullptr)
        || !WebPAnimEncoderAssemble(FState->Encoder, &data))
        problem = WebPAnimEncoderGetError(FState->Encoder);
    WebPAnimEncoderDelete(FState->Encoder);
    FState->Encoder = nullptr;
    if (!problem.empty()) {
        WebPDataClear(&data);
        TState::Fail(problem);
    }
    std::vector<uint8_t> out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

std::vector<uint8_t> EncodeGif(const std::vector<TAnimationFrame>& frames)
{
    if (frames.empty())
        throw vcl::EInvalidGraphic("cannot write GIF: no frames");
    TGifWriter writer(frames.front().Picture.Width, frames.front().Picture.Height);
    for (const TAnimationFrame& frame : frames)
        writer.Add(PaletteFrame(frame.Picture), frame.DelayMs);
    return writer.Finish();
}

std::vector<uint8_t> EncodeWebp(const std::vector<TAnimationFrame>& frames)
{
    if (frames.empty())
        throw vcl::EInvalidGraphic("cannot write WebP: no frames");
    TWebpWriter writer(frames.front().Picture.Width, frames.front().Picture.Height);
    for (const TAnimationFrame& frame : frames)
        writer.Add(frame.Picture, frame.DelayMs);
    return writer.Finish();
}

} // namespace anicursor
