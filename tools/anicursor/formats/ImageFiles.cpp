#include "tools/anicursor/formats/ImageFiles.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PngCodec.h"

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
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

namespace {

// A pixel of a GIF's canvas: 0 where it is clear, else 0xFF000000 and its colour.
constexpr uint32_t Clear = 0;

// One image of the file: a rectangle of the canvas, its pixels as indexes into the palette of
// the frame it came from (TransparentIndex where it leaves the canvas as it is), and what
// becomes of its rectangle before the next image (1 kept, 2 cleared to the background).
struct TGifImage {
    int Left = 0;
    int Top = 0;
    int Width = 1;
    int Height = 1;
    // Every pixel of the rectangle that the frame shows, TransparentIndex where it is clear or
    // lies outside what the image draws; Changed says which differ from the canvas the image is
    // drawn on. The others are left as they are, or written again where that codes shorter.
    std::vector<uint8_t> Indexes = { TransparentIndex };
    std::vector<bool> Changed = { false };
    size_t Palette = 0;
    uint32_t Hundredths = 1;
    int Disposal = 1;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Empty() const { return Right <= Left || Bottom <= Top; }
    void Add(int x, int y)
    {
        if (Empty()) {
            *this = { x, y, x + 1, y + 1 };
            return;
        }
        Left = std::min(Left, x);
        Top = std::min(Top, y);
        Right = std::max(Right, x + 1);
        Bottom = std::max(Bottom, y + 1);
    }
    void Add(const TRect& other)
    {
        if (other.Empty())
            return;
        if (Empty()) {
            *this = other;
            return;
        }
        Left = std::min(Left, other.Left);
        Top = std::min(Top, other.Top);
        Right = std::max(Right, other.Right);
        Bottom = std::max(Bottom, other.Bottom);
    }
};

// The smallest colour table of a GIF that holds count entries: a power of two from 2 to 256.
int TableSize(size_t count)
{
    int size = 2;
    while (static_cast<size_t>(size) < count)
        size *= 2;
    return size;
}

} // namespace

// The images are kept until the file is finished: only then are the colours of all of them
// known, so that one global colour table serves every image whose colours it holds, and the
// rest get local tables of their own colours only.
struct TGifWriter::TState {
    int Width = 0;
    int Height = 0;
    bool Finished = false;
    // The canvas as the last image leaves it drawn, and as it was before that image.
    std::vector<uint32_t> Shown;
    std::vector<uint32_t> Before;
    std::vector<TGifImage> Images;
    // The palettes of the frames, each kept once, as 0x00RRGGBB colours.
    std::vector<std::vector<uint32_t>> Palettes;
    std::map<std::vector<uint32_t>, size_t> PaletteIds;

    size_t PaletteOf(const TGifFrame& frame)
    {
        std::vector<uint32_t> colors(256);
        for (size_t i = 0; i < 256; ++i)
            colors[i] = (uint32_t { frame.Palette[3 * i] } << 16)
                | (uint32_t { frame.Palette[3 * i + 1] } << 8) | frame.Palette[3 * i + 2];
        auto [found, added] = PaletteIds.emplace(colors, Palettes.size());
        if (added)
            Palettes.push_back(std::move(colors));
        return found->second;
    }

    // The last image's rectangle grown to hold area: where it grows, the image leaves the
    // canvas as it was.
    void Grow(TGifImage& image, const TRect& area)
    {
        TRect rect { image.Left, image.Top, image.Left + image.Width, image.Top + image.Height };
        TRect grown = rect;
        grown.Add(area);
        if (grown.Left == rect.Left && grown.Top == rect.Top && grown.Right == rect.Right
            && grown.Bottom == rect.Bottom)
            return;
        const int width = grown.Right - grown.Left, height = grown.Bottom - grown.Top;
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<uint8_t> indexes(pixels, TransparentIndex);
        std::vector<bool> changed(pixels, false);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const size_t from
                    = static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x);
                const size_t to = static_cast<size_t>(image.Top - grown.Top + y) * static_cast<size_t>(width)
                    + static_cast<size_t>(image.Left - grown.Left + x);
                indexes[to] = image.Indexes[from];
                changed[to] = image.Changed[from];
            }
        image.Indexes = std::move(indexes);
        image.Changed = std::move(changed);
        image.Left = grown.Left;
        image.Top = grown.Top;
        image.Width = width;
        image.Height = height;
    }
};

TGifWriter::TGifWriter(int width, int height)
    : FState(std::make_unique<TState>())
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw vcl::EInvalidGraphic("cannot write GIF: a picture of that size cannot be a GIF");
    FState->Width = width;
    FState->Height = height;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    FState->Shown.assign(pixels, Clear);
    FState->Before.assign(pixels, Clear);
}

TGifWriter::~TGifWriter() = default;

void TGifWriter::Add(const TGifFrame& frame, uint32_t delayMs)
{
    TState& state = *FState;
    if (state.Finished)
        throw vcl::EInvalidGraphic("cannot write GIF: the file is finished");
    if (frame.Width != state.Width || frame.Height != state.Height
        || frame.Indexes.size() != static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height)
        || frame.Palette.size() != size_t { 3 } * 256)
        throw vcl::EInvalidGraphic("cannot write GIF: a frame is not of the picture's size");
    const uint32_t hundredths = std::clamp<uint32_t>((FrameDelayMs(delayMs) + 5) / 10, 1, 65535);
    const size_t paletteId = state.PaletteOf(frame);
    const std::vector<uint32_t>& palette = state.Palettes[paletteId];
    const int width = state.Width, height = state.Height;
    auto target = [&](size_t i) {
        const uint8_t index = frame.Indexes[i];
        return index == TransparentIndex ? Clear : 0xFF000000u | palette[index];
    };
    // A frame that shows what the one before shows lengthens it, as long as a delay can say.
    bool same = !state.Images.empty();
    for (size_t i = 0; same && i < state.Shown.size(); ++i)
        same = target(i) == state.Shown[i];
    if (same && state.Images.back().Hundredths + hundredths <= 65535) {
        state.Images.back().Hundredths += hundredths;
        return;
    }
    // Pixels that this frame clears where the last image left colour: only clearing the last
    // image's rectangle to the background afterwards makes them clear, so that rectangle grows
    // to hold them and whatever of it stays is drawn again.
    TRect cleared;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (state.Shown[i] != Clear && target(i) == Clear)
                cleared.Add(x, y);
        }
    std::vector<uint32_t>& base = state.Before;
    base = state.Shown;
    if (!cleared.Empty()) {
        TGifImage& last = state.Images.back();
        state.Grow(last, cleared);
        last.Disposal = 2;
        for (int y = last.Top; y < last.Top + last.Height; ++y)
            std::fill_n(base.begin() + static_cast<ptrdiff_t>(y) * width + last.Left, last.Width, Clear);
    }
    // The image holds what differs from the canvas it is drawn on, the rest of its rectangle
    // left as it is.
    TRect changed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (target(i) != base[i])
                changed.Add(x, y);
        }
    TGifImage image;
    image.Palette = paletteId;
    image.Hundredths = hundredths;
    if (!changed.Empty()) {
        image.Left = changed.Left;
        image.Top = changed.Top;
        image.Width = changed.Right - changed.Left;
        image.Height = changed.Bottom - changed.Top;
        image.Indexes.assign(
            static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height), TransparentIndex);
        image.Changed.assign(image.Indexes.size(), false);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const size_t i = static_cast<size_t>(image.Top + y) * static_cast<size_t>(width)
                    + static_cast<size_t>(image.Left + x);
                const size_t at
                    = static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x);
                image.Indexes[at] = frame.Indexes[i];
                image.Changed[at] = target(i) != base[i];
            }
    }
    state.Images.push_back(std::move(image));
    for (size_t i = 0; i < state.Shown.size(); ++i)
        state.Shown[i] = target(i);
}

namespace {

// A colour table of giflib's of these colours, of the smallest size that holds entries.
ColorMapObject* ColorTable(const std::vector<uint32_t>& colors, size_t entries)
{
    std::vector<GifColorType> table(static_cast<size_t>(TableSize(entries)), GifColorType {});
    for (size_t i = 0; i < colors.size(); ++i)
        table[i] = { static_cast<GifByteType>(colors[i] >> 16), static_cast<GifByteType>(colors[i] >> 8),
            static_cast<GifByteType>(colors[i]) };
    return GifMakeMapObject(static_cast<int>(table.size()), table.data());
}

struct TGifFile {
    std::vector<uint8_t> Out;
    GifFileType* Gif = nullptr;

    TGifFile()
    {
        int error = 0;
        Gif = EGifOpen(&Out, GifWrite, &error);
        if (Gif == nullptr)
            GifFailed(error);
        EGifSetGifVersion(Gif, true);
    }
    TGifFile(const TGifFile&) = delete;
    TGifFile& operator=(const TGifFile&) = delete;
    ~TGifFile()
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
    std::vector<uint8_t> Close()
    {
        int error = 0;
        int closed = EGifCloseFile(Gif, &error);
        Gif = nullptr;
        if (closed != GIF_OK)
            GifFailed(error);
        return std::move(Out);
    }
};

// The bytes that giflib codes width x height pixels of codeBits bits in.
size_t CodedBytes(std::vector<GifByteType> pixels, int width, int height, int codeBits)
{
    TGifFile file;
    std::vector<GifColorType> colors(size_t { 1 } << std::max(codeBits, 1));
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    if (map == nullptr)
        file.Fail();
    const bool described = EGifPutScreenDesc(file.Gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    bool ok = described && EGifPutImageDesc(file.Gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(file.Gif, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width)
            == GIF_OK;
    if (!ok)
        file.Fail();
    return file.Close().size();
}

} // namespace

std::vector<uint8_t> TGifWriter::Finish()
{
    TState& state = *FState;
    if (state.Finished)
        throw vcl::EInvalidGraphic("cannot write GIF: the file is finished");
    state.Finished = true;
    if (state.Images.empty())
        state.Images.emplace_back();
    // The colours each image shows, in the order they first appear.
    std::vector<std::vector<uint32_t>> used(state.Images.size());
    std::map<uint32_t, size_t> all;
    std::vector<uint32_t> allInOrder;
    for (size_t k = 0; k < state.Images.size(); ++k) {
        const TGifImage& image = state.Images[k];
        bool seen[256] = {};
        for (size_t i = 0; i < image.Indexes.size(); ++i)
            if (const uint8_t index = image.Indexes[i]; image.Changed[i] && !seen[index]) {
                seen[index] = true;
                const uint32_t color = state.Palettes[image.Palette][index];
                used[k].push_back(color);
                if (all.emplace(color, allInOrder.size()).second)
                    allInOrder.push_back(color);
            }
    }
    // One global table of every colour when they fit; else the colours of the palette that
    // draws the most pixels, for the images whose colours it holds.
    std::vector<uint32_t> global = allInOrder;
    if (global.size() > TransparentIndex) {
        std::map<size_t, size_t> drawn;
        for (const TGifImage& image : state.Images)
            drawn[image.Palette] += image.Indexes.size();
        size_t most = std::max_element(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
        global.clear();
        all.clear();
        for (size_t k = 0; k < state.Images.size(); ++k)
            if (state.Images[k].Palette == most)
                for (uint32_t color : used[k])
                    if (all.emplace(color, global.size()).second)
                        global.push_back(color);
    }

    // Where an image leaves pixels as they are, its transparent index is an entry of its table
    // that it does not show, else the one past the table: a local table then takes one entry
    // more, while an image of the global table codes its pixels one bit wider than the table
    // needs, as the format allows, rather than every image carrying a table twice as long.
    std::vector<bool> inGlobal(state.Images.size()), leaves(state.Images.size());
    for (size_t k = 0; k < state.Images.size(); ++k)
        inGlobal[k] = std::all_of(
            used[k].begin(), used[k].end(), [&](uint32_t color) { return all.count(color) != 0; });
    const size_t globalEntries = std::max<size_t>(global.size(), 1);

    TGifFile file;
    GifFileType* gif = file.Gif;
    ColorMapObject* globalMap = ColorTable(global, globalEntries);
    if (globalMap == nullptr)
        file.Fail();
    const int written = EGifPutScreenDesc(gif, state.Width, state.Height, 8, 0, globalMap);
    GifFreeMapObject(globalMap);
    if (written != GIF_OK)
        file.Fail();
    // Loop forever (the NETSCAPE2.0 application extension).
    const GifByteType loop[3] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK
        || EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
        file.Fail();
    std::vector<GifByteType> rows, again;
    for (size_t k = 0; k < state.Images.size(); ++k) {
        const TGifImage& image = state.Images[k];
        const std::vector<uint32_t>& palette = state.Palettes[image.Palette];
        const std::vector<uint32_t>& table = inGlobal[k] ? global : used[k];
        std::map<uint32_t, size_t> entries;
        for (size_t i = 0; i < table.size(); ++i)
            entries.emplace(table[i], i);
        // The first entry of the table that the image does not show.
        std::vector<bool> shown(table.size() + 1);
        for (uint32_t color : used[k])
            shown[entries[color]] = true;
        const auto transparent
            = static_cast<GifByteType>(std::find(shown.begin(), shown.end(), false) - shown.begin());
        // The entry of each colour of the frame's palette; none (the transparent index) for a
        // colour that the table lacks, which only a pixel left as it is can have.
        GifByteType remap[256];
        for (size_t i = 0; i < 256; ++i) {
            auto found = entries.find(palette[i]);
            remap[i] = found == entries.end() ? transparent : static_cast<GifByteType>(found->second);
        }
        remap[TransparentIndex] = transparent;
        // The image with the pixels it shows unchanged left as they are, or written again where
        // its table holds their colours, whichever codes shorter.
        const int tableBits = inGlobal[k]
            ? gif->SColorMap->BitsPerPixel
            : std::countr_zero(static_cast<unsigned>(TableSize(used[k].size() + 1)));
        const int codeBits = transparent >= (1 << tableBits) ? tableBits + 1 : tableBits;
        bool unchangedShown = false;
        auto variant = [&](bool again, std::vector<GifByteType>& out) {
            out.resize(image.Indexes.size());
            bool leavesAny = false;
            for (size_t i = 0; i < out.size(); ++i) {
                const bool written = image.Changed[i] || again;
                out[i] = written ? remap[image.Indexes[i]] : transparent;
                leavesAny = leavesAny || out[i] == transparent;
                unchangedShown
                    = unchangedShown || (!image.Changed[i] && image.Indexes[i] != TransparentIndex);
            }
            return leavesAny;
        };
        leaves[k] = variant(false, rows);
        if (unchangedShown) {
            const bool againLeaves = variant(true, again);
            if (CodedBytes(again, image.Width, image.Height, codeBits)
                < CodedBytes(rows, image.Width, image.Height, codeBits)) {
                rows.swap(again);
                leaves[k] = againLeaves;
            }
        }
        const GifByteType control[4] = { static_cast<GifByteType>(
                                             (image.Disposal << 2) | (leaves[k] ? 1 : 0)),
            static_cast<GifByteType>(image.Hundredths & 0xFF),
            static_cast<GifByteType>(image.Hundredths >> 8), leaves[k] ? transparent : GifByteType { 0 } };
        ColorMapObject* map = nullptr;
        if (!inGlobal[k] && (map = ColorTable(used[k], used[k].size() + 1)) == nullptr)
            file.Fail();
        // giflib takes the width of the codes from the global table it holds when the image
        // has no table of its own.
        const int globalBits = gif->SColorMap->BitsPerPixel;
        if (inGlobal[k] && leaves[k] && transparent >= (1 << globalBits))
            gif->SColorMap->BitsPerPixel = globalBits + 1;
        // giflib drops the copy of the image before's local table, without freeing it, when an
        // image has none.
        if (map == nullptr && gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
            && EGifPutImageDesc(gif, image.Left, image.Top, image.Width, image.Height, false, map) == GIF_OK;
        gif->SColorMap->BitsPerPixel = globalBits;
        GifFreeMapObject(map);
        for (int y = 0; ok && y < image.Height; ++y)
            ok = EGifPutLine(gif, rows.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width),
                     image.Width)
                == GIF_OK;
        if (!ok)
            file.Fail();
    }
    state.Images.clear();
    return file.Close();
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
