#pragma once

// Picture files that the commands write: RGBA PNG, animated GIF and animated WebP, made in
// memory so that the output writer can put them down whole. The animations take their frames
// one by one, so that a caller holds only the pictures it has not handed over yet; the GIF
// writer keeps what changed of each until the end.

#include <cstdint>
#include <memory>
#include <vector>

namespace anicursor {

// Width x Height unpremultiplied 0xAARRGGBB pixels, rows top-down.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;
};

struct TAnimationFrame {
    TPicture Picture;
    uint32_t DelayMs = 0;
};

// The longest a frame of an animation shows: the most a GIF frame can say (65,535 hundredths
// of a second). Longer delays are shortened to it in both formats, so that a GIF and a WebP
// of one cursor keep the same time.
constexpr uint32_t MaxFrameDelayMs = 655350;
// The longest a whole WebP animation may run: its encoder counts time in milliseconds in a
// signed 32-bit number (some 24.8 days).
constexpr int64_t MaxWebpMilliseconds = 0x7FFFFFFF;

// A delay as the animations hold it: at most MaxFrameDelayMs.
uint32_t FrameDelayMs(uint32_t delayMs);

// An 8-bit RGBA PNG. Raises vcl::EInvalidGraphic when libpng fails.
std::vector<uint8_t> EncodePngRgba(const TPicture& picture);

// A picture as a GIF frame holds it: an index into a palette of 256 colours per pixel, index
// 255 transparent. A pixel whose alpha is below half is transparent, the others opaque; a
// picture of more than 255 colours is reduced to 255 by giflib's median cut. Made once for a
// picture that several frames show.
struct TGifFrame {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Indexes;
    // 256 colours as red, green, blue.
    std::vector<uint8_t> Palette;
};
TGifFrame PaletteFrame(const TPicture& picture);

// An animated GIF of width x height that loops forever. Each frame is kept as what changed
// from the one before: the rectangle of the pixels that differ, those of it that stay as they
// were left transparent, the frame before kept in place unless this one clears some of its
// pixels (then that frame's rectangle goes back to the background and what stays is drawn
// again); a frame the same as the one before lengthens it. Finish writes them with one global
// colour table of every colour when they fit in one, local tables of an image's own colours
// only where its colours are not all in it. Delays are rounded to hundredths of a second, at
// least one, per frame added. Raises vcl::EInvalidGraphic when giflib fails.
class TGifWriter {
public:
    TGifWriter(int width, int height);
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;

    // A frame of the writer's size.
    void Add(const TGifFrame& frame, uint32_t delayMs);
    // The file; the writer takes no frames after it.
    std::vector<uint8_t> Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// How hard libwebp looks for a small file. Both are lossless and keep every pixel exactly;
// Quick takes a tenth of the time on pictures that hardly compress, for a file a little larger
// on those that do.
enum class TWebpEffort { Full, Quick };

// An animated WebP of width x height that loops forever, lossless, with its alpha, written
// frame by frame through libwebp's animation encoder. Raises vcl::EInvalidGraphic when the
// encoder fails or when the frames together would last longer than MaxWebpMilliseconds.
class TWebpWriter {
public:
    TWebpWriter(int width, int height, TWebpEffort effort = TWebpEffort::Full);
    ~TWebpWriter();
    TWebpWriter(const TWebpWriter&) = delete;
    TWebpWriter& operator=(const TWebpWriter&) = delete;

    // A picture of the writer's size.
    void Add(const TPicture& picture, uint32_t delayMs);
    std::vector<uint8_t> Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The same for frames held together, every frame of the first one's size.
std::vector<uint8_t> EncodeGif(const std::vector<TAnimationFrame>& frames);
std::vector<uint8_t> EncodeWebp(const std::vector<TAnimationFrame>& frames);

} // namespace anicursor
