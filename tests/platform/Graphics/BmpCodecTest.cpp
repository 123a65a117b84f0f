// Bitmap files and bitmap resources, whose headers the icon images' reader reads too
// (BitmapInfo.h): what they decode to, and what they are refused for.
#include "platform/Graphics/BmpCodec.h"
#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A packed 4-bit bitmap of 3 x 2 pixels and four colours, as a resource holds it: the info
// header, the palette and the rows (bottom-up, or top-down for a negative height).
struct TDib {
    // A negative value keeps the picture 2 rows high but stores the top row first.
    int32_t Height = 2;
    uint16_t Planes = 1;
    uint16_t BitCount = 4;
    uint32_t Compression = 0;
    uint32_t ColorsUsed = 4;
    uint8_t Index = 3; // of the last pixel

    // Gives 64 bytes: 40 of header, 16 of palette and two rows of 4. The size of the data does not
    // depend on the fields, so a test can make the header disagree with what follows it. Header
    // fields not written here stay 0.
    Bytes Make() const
    {
        Bytes out(40, 0);
        vcl::WriteLE32(out.data(), 40);
        vcl::WriteLE32(out.data() + 4, 3);
        vcl::WriteLE32(out.data() + 8, uint32_t(Height));
        vcl::WriteLE16(out.data() + 12, Planes);
        vcl::WriteLE16(out.data() + 14, BitCount);
        vcl::WriteLE32(out.data() + 16, Compression);
        vcl::WriteLE32(out.data() + 32, ColorsUsed);
        // Palette entries are stored blue first: 0xFF0000 becomes 0, 0, 0xFF, 0. All four are
        // written whatever ColorsUsed says.
        for (uint32_t color : { 0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu })
            out.insert(out.end(), { uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), 0 });
        // Row by row as stored: top row 0 1 2, bottom row 1 2 Index.
        const Bytes top = { 0x01, 0x20, 0, 0 }, bottom = { 0x12, uint8_t(Index << 4), 0, 0 };
        // Two pixels share a byte, the left one in the high half, and a row is padded to 4 bytes.
        // With Index 3 the bottom row 1 2 3 is 0x12 0x30 0 0.
        const Bytes& first = Height < 0 ? top : bottom;
        const Bytes& second = Height < 0 ? bottom : top;
        out.insert(out.end(), first.begin(), first.end());
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }
};

// The same bitmap as a file: the file header, with gap bytes between the palette and the rows.
Bytes File(const Bytes& dib, size_t gap = 0)
{
    // Where the rows start in the packed bitmap, after the header and the four palette entries.
    const size_t rows = 40 + 16;
    Bytes out = { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    out.insert(out.end(), dib.begin(), dib.begin() + rows);
    out.insert(out.end(), gap, 0xEE);
    out.insert(out.end(), dib.begin() + rows, dib.end());
    vcl::WriteLE32(out.data() + 2, uint32_t(out.size()));
    // The offset of the rows counts the 14-byte file header: 70 without a gap, 75 with a gap of 5.
    // A decoder that ignored it would take the 0xEE filler for pixels.
    vcl::WriteLE32(out.data() + 10, uint32_t(14 + rows + gap));
    return out;
}

// The top row 0 1 2 and the bottom row 1 2 3 looked up in the palette, top row first and opaque.
const std::vector<uint32_t> Expected // NOLINT(cert-err58-cpp): a test's constant
    = { 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF };

TEST(BmpCodec, ResourcesAndFilesDecodeToTheSamePixelsEitherWayUp)
{
    for (int32_t height : { 2, -2 }) {
        TDib dib;
        dib.Height = height;
        const Bytes packed = dib.Make();
        // The last argument limits the width and height the caller accepts. 256 is well clear of
        // this bitmap.
        vcl::TBmpPixels fromResource = vcl::DecodePackedDib(packed.data(), packed.size(), 256);
        EXPECT_EQ(fromResource.Width, 3);
        EXPECT_EQ(fromResource.Height, 2);
        EXPECT_EQ(fromResource.Pixels, Expected) << "height " << height;
        for (size_t gap : { 0, 5 }) {
            const Bytes file = File(packed, gap);
            EXPECT_EQ(vcl::DecodeBmp(file.data(), file.size()).Pixels, Expected)
                << "height " << height << ", gap " << gap;
        }
    }
}

struct TRefusal {
    const char* Name;
    Bytes Data;
    // Chooses the decoder: DecodeBmp() for a whole file, DecodePackedDib() for a bare bitmap.
    bool AsFile;
    // Without the "bad bitmap: " prefix, which the test adds.
    const char* Message;
};

std::vector<TRefusal> Refusals()
{
    // Changes one field of a good bitmap, so that each case departs from it in a single known way.
    auto with = [](auto change) {
        TDib dib;
        change(dib);
        return dib.Make();
    };
    Bytes core = TDib().Make();
    // Only the size field is changed to 12. The 40-byte header stays in place behind it.
    vcl::WriteLE32(core.data(), 12);
    Bytes cut = TDib().Make();
    // One byte less than the 64 needed, hence the 63 in the expected message.
    cut.resize(cut.size() - 1);
    Bytes intoFileHeader = File(TDib().Make());
    // Offset 4 lies within the 14 bytes of the file header.
    vcl::WriteLE32(intoFileHeader.data() + 10, 4);
    Bytes shortFile = File(TDib().Make());
    // The two headers alone take 14 + 40 = 54 bytes.
    shortFile.resize(50);
    return {
        { "two planes", with([](TDib& d) { d.Planes = 2; }), false, "bad plane count 2 (must be 1)" },
        { "16 bits", with([](TDib& d) { d.BitCount = 16; }), false, "unsupported bit depth 16" },
        { "run-length compressed", with([](TDib& d) { d.Compression = 2; }), false,
            "unsupported BMP compression 2 with 4 bits per pixel" },
        { "a palette beyond the bit count", with([](TDib& d) { d.ColorsUsed = 17; }), false,
            "a palette of 17 colours is larger than 4 bits per pixel can name" },
        { "an index beyond the palette", with([](TDib& d) { d.ColorsUsed = 3; }), false,
            "a pixel names a colour outside the palette" },
        { "a core header", core, false, "bad BMP header size 12" },
        { "rows cut short", cut, false,
            "cut short: a 3 x 2 image of 4 bits needs 64 bytes, the data holds 63" },
        { "rows inside the file header", intoFileHeader, true, "the pixels lie outside the file" },
        { "a file shorter than its headers", shortFile, true, "the file is shorter than its headers" },
        { "a file without its signature", Bytes(60, 0), true, "no \"BM\" signature" },
    };
}

TEST(BmpCodec, RefusesBadBitmapsSayingWhy)
{
    for (const TRefusal& refusal : Refusals()) {
        try {
            if (refusal.AsFile)
                vcl::DecodeBmp(refusal.Data.data(), refusal.Data.size());
            else
                vcl::DecodePackedDib(refusal.Data.data(), refusal.Data.size(), 256);
            // Reached only if nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << refusal.Name << ": decoded";
        } catch (const vcl::EInvalidGraphic& error) {
            // The whole text is compared, so rewording a message in the decoder means changing it
            // here too.
            EXPECT_EQ(error.Message(), std::string("bad bitmap: ") + refusal.Message) << refusal.Name;
        }
    }
}

// The limit holds for each side and is inclusive: 3 x 2 passes with a limit of 3 and fails with 2,
// where only the width is too large.
TEST(BmpCodec, ResourcesLargerThanTheCallersLimitAreRefused)
{
    const Bytes packed = TDib().Make();
    EXPECT_NO_THROW(vcl::DecodePackedDib(packed.data(), packed.size(), 3));
    try {
        vcl::DecodePackedDib(packed.data(), packed.size(), 2);
        ADD_FAILURE() << "decoded";
    } catch (const vcl::EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "bad bitmap: BMP image of 3 x 2 is larger than the limit of 2 x 2");
    }
}

} // namespace
