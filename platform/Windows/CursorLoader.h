#pragma once

// The operating system's own cursor loader: what LoadCursorFromFileA makes of a .cur, .ico or
// .ani file. It reads the files as Windows does, which is not how the package's ANI reader
// reads them: the RIFF tree is walked by its chunk sizes, pad bytes are honoured and unknown
// chunks are skipped.

#include "platform/Graphics/TIcon.h"
#include "platform/Widgetset.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

// Flags of the "anih" header.
constexpr uint32_t AF_ICON = 0x1;
constexpr uint32_t AF_SEQUENCE = 0x2;

// The loader refuses a cursor whose decoded frames together hold more pixels than this, so
// that a small file of highly compressed frames cannot exhaust memory.
constexpr int64_t MaxCursorPixels = int64_t { 16 } * 1024 * 1024;

// The image of a frame, kept as the bytes of its icon file image: a loaded cursor holds no
// more memory than its file, however large its frames are, and a cursor that is never shown
// never decodes them. The pixels are decoded (they were checked at load) each time they are
// asked for, unless an icon of the pool that the file's owner handed to the loader holds the
// image of the same bytes, which is then shared (TIconPool::ImageOf); whoever asks keeps them
// as long as it needs them.
class TCursorImage {
public:
    TCursorImage() = default;
    TCursorImage(std::shared_ptr<const std::vector<uint8_t>> bytes, size_t offset, size_t size,
        std::weak_ptr<const TIconPool> pool)
        : FBytes(std::move(bytes))
        , FOffset(offset)
        , FSize(size)
        , FPool(std::move(pool))
    {
    }

    std::shared_ptr<const TIconImage> Get() const;
    // For reading a fact or two of the image (frame.Image->Width); the image lives until the
    // end of the expression.
    std::shared_ptr<const TIconImage> operator->() const { return Get(); }

private:
    // The bytes of the whole file, shared by the cursor's frames.
    std::shared_ptr<const std::vector<uint8_t>> FBytes;
    size_t FOffset = 0;
    size_t FSize = 0;
    // The pool of the icons handed over with the file, while it is there.
    std::weak_ptr<const TIconPool> FPool;
};

struct TCursorFrame {
    TCursorImage Image;
    // The size of the selected image, known from loading without holding its pixels.
    int Width = 0;
    int Height = 0;
    // The hotspot of this frame: from the cursor directory, or the centre of an icon image.
    int HotspotX = 0;
    int HotspotY = 0;
};

struct TCursorStep {
    int Frame = 0;
    // The display rate in jiffies (1/60 s) and the same in milliseconds.
    uint32_t Jiffies = 0;
    uint32_t DelayMs = 0;
};

// A loaded cursor, named by an HCURSOR. A static cursor has one frame and one step of rate 0.
struct TCursorResource {
    std::vector<TCursorFrame> Frames;
    std::vector<TCursorStep> Steps;
    // The size of the first frame.
    int Width = 0;
    int Height = 0;

    bool Animated() const { return Steps.size() > 1; }
};

// Milliseconds of a display rate in jiffies, rounded to the nearest millisecond.
uint32_t JiffiesToMilliseconds(uint32_t jiffies);

// The frame icons that the owner of an .ani file decoded from its bytes already, handed to
// the loader with the file: frame i of the file whose bytes are those that icon i holds takes
// the icon's check (TIcon::CheckedFacts) in place of decoding them again, and the cursor's frames
// show the images that the icons of their pool hold for their bytes, while it is there. Other
// frames are checked and shown as they would be without. The icons are read during the load
// only; the cursor keeps no more than a weak reference to the pool.
struct TDecodedFrames {
    std::vector<const TIcon*> Icons;
    std::weak_ptr<const TIconPool> Pool;
};

// Makes a cursor from the bytes of a .cur, .ico or .ani file; null when no cursor can be made
// of them. Every frame is checked as it is loaded: by decoding it, unless a frame icon handed
// over checked the same bytes already. The cursor keeps a copy of the bytes, not the caller's.
HCURSOR LoadCursorFromMemory(const uint8_t* data, size_t size);
// The same, saying in why what kept the bytes from making a cursor.
HCURSOR LoadCursorFromMemory(const uint8_t* data, size_t size, std::string& why);
HCURSOR LoadCursorFromMemory(
    const uint8_t* data, size_t size, const TDecodedFrames& decoded, std::string& why);
// LoadCursorFromFileA, handed the frames decoded from the file's bytes already.
HCURSOR LoadCursorFromFileA(const char* fileName, const TDecodedFrames& decoded);

} // namespace vcl
