#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelBuffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace vcl {

class TStream;

// The spans of one row of an image, as TIconImage keeps them (TIconImage::Span says what they
// mean): in groups of eight pixels from the row's start.
struct TIconRowGroups {
    uint8_t First = 0;
    uint8_t End = 0;
    uint8_t OpaqueFirst = 0;
    uint8_t OpaqueEnd = 0;
};
constexpr size_t IconSpanGroup = 8;
// The 64-bit words that hold a bit for each group of eight pixels of the widest row.
constexpr size_t IconGroupWords = (size_t(MaxIconDimension) / IconSpanGroup + 63) / 64;

// The spans of a row of width pixels from the bits of its groups (pixel::ClassifyRows), words
// of each: the span from the first group that holds a pixel other than 0 to the end of the
// last, the run the longest one of groups whose pixels are all opaque (a short last group
// counting as whole), at least eight pixels long, the first of the longest on a tie.
TIconRowGroups RowGroupsOf(const uint64_t* nonzero, const uint64_t* opaque, size_t words, size_t width);

// The same for a row of up to 64 groups, whose bits lie in one word each: the runs are found by
// counting bits.
inline TIconRowGroups RowGroupsOfWord(uint64_t nonzero, uint64_t opaque, size_t width)
{
    if (nonzero == 0)
        return {};
    const size_t first = size_t(std::countr_zero(nonzero)), last = 64 - size_t(std::countl_zero(nonzero));
    size_t bestFirst = first, bestEnd = first, bestPixels = 0;
    for (uint64_t runs = opaque; runs != 0;) {
        const size_t start = size_t(std::countr_zero(runs));
        const size_t end = start + size_t(std::countr_one(runs >> start));
        const size_t pixels = std::min(width, end * IconSpanGroup) - start * IconSpanGroup;
        if (pixels > bestPixels) {
            bestFirst = start;
            bestEnd = end;
            bestPixels = pixels;
        }
        runs = end >= 64 ? 0 : runs & (~uint64_t { 0 } << end);
    }
    if (bestPixels < IconSpanGroup)
        bestFirst = bestEnd = first;
    return { uint8_t(first), uint8_t(last), uint8_t(bestFirst), uint8_t(bestEnd) };
}

// One image of an ICO/CUR file, decoded (IconDirectory.h and its decoders) and prepared once
// at load time in the forms that drawing needs, so that every draw is a table lookup or two
// logical operations per pixel. Nothing of a drawing is kept here: every draw computes its
// picture afresh.
struct TIconImage : TIconImageFacts {
    // Width x Height pixels, rows top-down.
    // Alpha images: premultiplied 0xAARRGGBB, each channel (c * a + 127) / 255.
    // Masked images: the XOR colour 0x..RRGGBB, its top byte 0xFF where the AND bit is 0 (the
    // colour shows) and 0 where it is 1 (the background shows, XORed with the colour).
    // Either way a pixel of 0 leaves the background as it is.
    TPixelBuffer Colors;

    // For each row, the columns [First, End) outside of which every pixel is 0 (First == End
    // when the whole row is 0), and within them a run [OpaqueFirst, OpaqueEnd) of pixels whose
    // top byte is 0xFF (fully opaque, or an AND bit of 0): the longest one of whole groups of
    // eight, empty when none is that long. First and OpaqueFirst are multiples of eight, End
    // and OpaqueEnd too or the width, so that drawing goes by whole vectors: it leaves the
    // background outside the span without looking at the pixels, and copies the opaque run.
    struct TRowSpan {
        uint16_t First = 0;
        uint16_t End = 0;
        uint16_t OpaqueFirst = 0;
        uint16_t OpaqueEnd = 0;
    };
    TRowSpan Span(size_t y) const
    {
        const TRowGroups groups = Groups[y];
        auto column = [this](uint8_t group) { return uint16_t(std::min(size_t(group) * 8, size_t(Width))); };
        return { column(groups.First), column(groups.End), column(groups.OpaqueFirst),
            column(groups.OpaqueEnd) };
    }
    // The spans as they are kept, four bytes a row: in groups of eight pixels from the row's
    // start, a group whose first column lies past the width standing for the width.
    using TRowGroups = TIconRowGroups;
    std::vector<TRowGroups> Groups;

    // Unpremultiplied 0xAARRGGBB pixels, rows top-down, for handing to a window system as a
    // cursor picture: alpha images each channel round(c' * 255 / a), which premultiplies to
    // the same colours again (0 where alpha is 0); masked images opaque XOR colour where the
    // AND bit is 0, transparent where it is 1 and the colour is black, and opaque black where
    // the AND bit is 1 and the colour is not (an inverting pixel, which a picture cannot show).
    std::vector<uint32_t> StraightArgb() const;
    // True when pixel (x, y) leaves the background as it is (AND bit 1 with black, or alpha 0).
    bool Transparent(int x, int y) const;
};

using HICON = const TIconImage*;

// Decodes the selected image (or the one at index) of the bytes of an .ico or .cur file and
// prepares it for drawing. Raises EInvalidGraphic saying what was wrong; allocates only after
// every size was checked.
std::unique_ptr<TIconImage> DecodeIconImage(
    const uint8_t* data, size_t size, TIconTypeField typeField = TIconTypeField::AsStored);
std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, int index);

// Decodes the selected image of the bytes as DecodeIconImage does, to check them, and drops
// its pixels: what the image is, or EInvalidGraphic saying what was wrong.
TIconImageFacts CheckIconImage(const uint8_t* data, size_t size);

// How an icon loaded from memory keeps the pixels of its image.
enum class TIconPixels {
    // Decoded at load and kept.
    Keep,
    // Decoded at load to check the image and to learn its size, then dropped unless another
    // icon of the same bytes in its pool holds them already; decoded again, and kept, when
    // first drawn.
    WhenDrawn,
};

class TIcon;

// The icons loaded from memory through one pool share one image and one check for equal bytes:
// a cursor's repeated frames, and the frames of the copies of one file in a cursor list, are
// decoded once. The pool belongs to whoever loads icons through it (a cursor list for all its
// cursors, a cursor on its own for its frames); it must outlive them. It finds equal bytes by
// comparing them, in order, and takes no lock: one thread uses a pool at a time.
class TIconPool {
public:
    TIconPool() = default;
    ~TIconPool();
    TIconPool(const TIconPool&) = delete;
    TIconPool& operator=(const TIconPool&) = delete;
    // A pool to share: made here, in the platform's library, so that what refers to it (a
    // screen cursor keeps a weak reference) may outlive the module that asked for it.
    static std::shared_ptr<TIconPool> Create();

    // The number of distinct images that icons of the pool were read from.
    size_t Count() const { return FEntries.size(); }
    // The image that an icon of the pool holds for bytes equal to data, read with their type
    // field as stored, 1 or 2, as the system's cursor loader reads them (an icon that read
    // them as "icon" holds the same pixels); null when none holds one.
    std::shared_ptr<const TIconImage> ImageOf(const uint8_t* data, size_t size) const;

private:
    friend class TIcon;
    struct TEntry;
    struct TBytes {
        const uint8_t* Data = nullptr;
        size_t Size = 0;
        TIconTypeField TypeField = TIconTypeField::AsStored;
    };
    struct TOrder {
        using is_transparent = void;
        bool operator()(const TEntry* a, const TEntry* b) const;
        bool operator()(const TEntry* a, const TBytes& b) const;
        bool operator()(const TBytes& a, const TEntry* b) const;
    };

    TEntry* Find(const TBytes& bytes) const;
    void Add(TIcon* icon, const TIconImageFacts& facts);
    static void Join(TEntry* entry, TIcon* icon);
    void Leave(TIcon* icon);

    std::set<TEntry*, TOrder> FEntries;
};

// An icon: one image chosen from an ICO/CUR file image and decoded (see IconDirectory.h).
// LoadFromStream reads from the stream's position to its end and raises EInvalidGraphic,
// saying why, on an image it cannot decode; the icon is then left as it was.
class TIcon : public TObject {
public:
    TIcon();
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    std::string ClassName() const override { return "TIcon"; }

    void LoadFromStream(TStream* stream);
    // Decodes size bytes of an ICO/CUR file image where they lie, raising as LoadFromStream.
    // Until the icon lets go of the image or of the bytes (it is loaded anew, freed, or told
    // to forget them) the image is shared with the icons of pool loaded from the same bytes
    // and with whoever finds it there (TIconPool::ImageOf), and an icon
    // that keeps its pixels only when drawn decodes them from these bytes: the bytes must stay
    // as they are until then. Bytes that an icon of the pool holds already are not decoded
    // again. Without a pool the icon shares with no other icon.
    void LoadFromMemory(const uint8_t* data, size_t size, TIconTypeField typeField = TIconTypeField::AsStored,
        TIconPixels pixels = TIconPixels::Keep, TIconPool* pool = nullptr);
    // The bytes that LoadFromMemory read are about to change or go: the image is kept (decoded
    // now if it was left until drawn), but no longer shared with icons loaded from now on.
    void ForgetBytes();
    // What the icon found the image to be when it was loaded through a pool from bytes equal
    // to data (read with the type field as they store it, 1 or 2, as the system's cursor
    // loader reads them) and still holds them: the bytes decode, to an image of these facts
    // (but for the hotspot, which the caller reads from the directory). False otherwise.
    bool CheckedFacts(const uint8_t* data, size_t size, TIconImageFacts& facts) const;
    int Width() const;
    int Height() const;
    // The image to draw; an icon that keeps its pixels only when drawn decodes them now.
    HICON Handle() const { return FImage ? FImage.get() : DecodedWhenDrawn(); }
    bool Empty() const { return !FImage && FSource.Data == nullptr; }
    // True while the icon holds decoded pixels (always, once drawn).
    bool HoldsPixels() const { return FImage != nullptr; }

private:
    friend class TIconPool;
    void Hold(std::shared_ptr<const TIconImage> image);
    void Withdraw();
    HICON DecodedWhenDrawn() const;

    mutable std::shared_ptr<const TIconImage> FImage;
    int FWidth = 0;
    int FHeight = 0;
    // The bytes that the image was read from, while the icon may still read them: where it
    // shares its image (Entry not null) or its pixels wait to be drawn.
    struct TSource {
        const uint8_t* Data = nullptr;
        size_t Size = 0;
        TIconTypeField TypeField = TIconTypeField::AsStored;
        // The pool's entry of these bytes, and the other icons of that entry.
        TIconPool::TEntry* Entry = nullptr;
        TIcon* Previous = nullptr;
        TIcon* Next = nullptr;
    };
    TSource FSource;
};

} // namespace vcl
