#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelBuffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The image that an icon loaded with LoadFromMemory holds for the same bytes (its type field
// read as stored, and 1 or 2), whose pixels are then the ones that decoding them would give;
// null when no icon holds one.
std::shared_ptr<const TIconImage> SharedIconImage(const uint8_t* data, size_t size);
// What an icon loaded with LoadFromMemory found the image of the same bytes to be, read as
// SharedIconImage reads them, whether or not it holds the pixels: the bytes decode, to an image
// of these facts (but for the hotspot, which the caller reads from the directory). False when
// no icon of the table was loaded from them.
bool CheckedIconFacts(const uint8_t* data, size_t size, TIconImageFacts& facts);
// Decodes the selected image of the bytes as DecodeIconImage does, to check them, and drops
// its pixels: what the image is, or EInvalidGraphic saying what was wrong.
TIconImageFacts CheckIconImage(const uint8_t* data, size_t size);

// How an icon loaded from memory keeps the pixels of its image.
enum class TIconPixels {
    // Decoded at load and kept.
    Keep,
    // Decoded at load to check the image and to learn its size, then dropped unless another
    // icon of the same bytes holds them already; decoded again, and kept, when first drawn.
    WhenDrawn,
};

struct TIconGroup;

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
    // to forget them) the image is shared with icons loaded from the same bytes and with a
    // cursor that the system's loader makes of them (SharedIconImage), and an icon that keeps
    // its pixels only when drawn decodes them from these bytes: the bytes must stay as they
    // are until then. Bytes that an icon of the table holds already are not decoded again.
    void LoadFromMemory(const uint8_t* data, size_t size, TIconTypeField typeField = TIconTypeField::AsStored,
        TIconPixels pixels = TIconPixels::Keep);
    // The bytes that LoadFromMemory read are about to change or go: the image is kept (decoded
    // now if it was left until drawn), but no longer shared with icons loaded from now on.
    void ForgetBytes();
    int Width() const;
    int Height() const;
    // The image to draw; an icon that keeps its pixels only when drawn decodes them now.
    HICON Handle() const { return FImage ? FImage.get() : DecodedWhenDrawn(); }
    bool Empty() const { return !FImage && FSource.Data == nullptr; }
    // True while the icon holds decoded pixels (always, once drawn).
    bool HoldsPixels() const { return FImage != nullptr; }

private:
    friend class TIconOffers;
    friend struct TIconGroup;
    void Hold(std::shared_ptr<const TIconImage> image);
    void Withdraw();
    HICON DecodedWhenDrawn() const;

    mutable std::shared_ptr<const TIconImage> FImage;
    int FWidth = 0;
    int FHeight = 0;
    // The bytes that the image was read from, while the icon may still read them: where it is
    // offered for sharing (Group not null) or its pixels wait to be drawn.
    struct TSource {
        const uint8_t* Data = nullptr;
        size_t Size = 0;
        TIconTypeField TypeField = TIconTypeField::AsStored;
        TIconGroup* Group = nullptr;
        // The other icons of the group.
        TIcon* Previous = nullptr;
        TIcon* Next = nullptr;
    };
    TSource FSource;
};

} // namespace vcl
