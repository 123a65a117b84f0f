/*
 * Reads the header of a device-independent bitmap and works out where its palette, rows and AND
 * rows lie, refusing a layout that does not fit in the data. ReadBitmapInfo runs the steps in a
 * fixed order: raw fields, size, depth, masks, palette and last the placing of the rows, later
 * steps relying on what earlier ones checked and put into TBitmapInfo. The kind of bitmap decides
 * what the steps allow. Failures leave through Bad, which throws, so a caller never gets a
 * half-checked result.
 */
#include "platform/Graphics/BitmapInfo.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
// The first header size that holds the colour masks itself (BITMAPV2INFOHEADER and later).
constexpr uint32_t MasksHeaderSize = 52;

[[noreturn]] void Bad(const std::string& why)
{
    throw EInvalidGraphic(why);
}

// The fields of the header as they are stored, before any is checked.
struct THeaderFields {
    uint32_t HeaderSize = 0;
    bool Core = false;
    // Held in 64 bits so that ReadDimensions can negate the lowest 32-bit height, -2147483648,
    // without overflow.
    int64_t Width = 0;
    int64_t Height = 0;
    uint32_t Planes = 1;
    int BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t ColorsUsed = 0;
};

THeaderFields ReadHeaderFields(const uint8_t* data, size_t size, TBitmapKind kind)
{
    if (size < 4)
        Bad(Format("cut short: the BMP header needs at least 4 bytes, the image holds %zu", size));
    THeaderFields fields;
    fields.HeaderSize = ReadLE32(data);
    // A core header is taken for icon images alone; in a bitmap its size of 12 falls to the check
    // against 40 below and is refused. Its sides are unsigned 16-bit numbers, so never negative,
    // and Compression and ColorsUsed keep their defaults.
    if (fields.HeaderSize == CoreHeaderSize && kind == TBitmapKind::IconImage) {
        if (size < CoreHeaderSize)
            Bad(Format("cut short: the BMP header needs 12 bytes, the image holds %zu", size));
        fields.Core = true;
        fields.Width = ReadLE16(data + 4);
        fields.Height = ReadLE16(data + 6);
        fields.Planes = ReadLE16(data + 8);
        fields.BitCount = ReadLE16(data + 10);
        return fields;
    }
    if (fields.HeaderSize < InfoHeaderSize)
        Bad(Format("bad BMP header size %u", fields.HeaderSize));
    // The header is at least 40 bytes here, so once this passes the fixed reads below, which end
    // at byte 35, lie inside the data.
    if (size < fields.HeaderSize)
        Bad(Format("cut short: the BMP header needs %u bytes, the image holds %zu", fields.HeaderSize, size));
    fields.Width = ReadLES32(data + 4);
    fields.Height = ReadLES32(data + 8);
    fields.Planes = ReadLE16(data + 12);
    fields.BitCount = ReadLE16(data + 14);
    fields.Compression = ReadLE32(data + 16);
    fields.ColorsUsed = ReadLE32(data + 32);
    return fields;
}

// The size of the image: an icon image's height counts its XOR and its AND rows, and icon
// images are stored bottom-up; a bitmap's negative height says that its rows run top-down.
void ReadDimensions(const THeaderFields& fields, TBitmapKind kind, int maxDimension, TBitmapInfo& info)
{
    int64_t height = fields.Height;
    if (kind == TBitmapKind::IconImage) {
        if (height < 0)
            Bad(Format(
                "bad BMP height %lld (icon images are stored bottom-up)", static_cast<long long>(height)));
        // A 32 x 32 icon states a height of 64, which becomes 32. A height of 1 becomes 0 and is
        // refused below.
        height /= 2;
    } else if (height < 0) {
        info.TopDown = true;
        height = -height;
    }
    if (fields.Width <= 0 || height <= 0)
        Bad(Format("bad BMP size %lld x %lld", static_cast<long long>(fields.Width),
            static_cast<long long>(height)));
    // Must come before the casts to int, which lose nothing once both sides are within
    // maxDimension.
    if (fields.Width > maxDimension || height > maxDimension)
        Bad(Format("BMP image of %lld x %lld is larger than the limit of %d x %d",
            static_cast<long long>(fields.Width), static_cast<long long>(height), maxDimension,
            maxDimension));
    info.Width = static_cast<int>(fields.Width);
    info.Height = static_cast<int>(height);
}

void ReadDepth(const THeaderFields& fields, TBitmapKind kind, TBitmapInfo& info)
{
    info.BitCount = fields.BitCount;
    info.Compression = fields.Compression;
    switch (info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32:
        break;
    case 16:
        if (kind == TBitmapKind::IconImage)
            break;
        [[fallthrough]];
    default:
        Bad(Format("unsupported bit depth %d", info.BitCount));
    }
    // Masks go with 16 and 32 bits of an icon image. After the check below Compression is either
    // BiRgb or BiBitfields, which is why ReadMasks tests for just one of them.
    const bool masks = kind == TBitmapKind::IconImage && info.Compression == BiBitfields
        && (info.BitCount == 16 || info.BitCount == 32);
    if (info.Compression != BiRgb && !masks)
        Bad(Format("unsupported BMP compression %u with %d bits per pixel", info.Compression, info.BitCount));
}

// The colour masks of BI_BITFIELDS: after an info header of 40 bytes, or in a larger one. The
// size of the masks that lie after the header.
size_t ReadMasks(const uint8_t* data, size_t size, const THeaderFields& fields, TBitmapInfo& info)
{
    if (info.Compression != BiBitfields)
        return 0;
    size_t after = 0;
    // The masks start at byte 40 either way, but a 40-byte header does not count them in its size.
    // The palette then starts at 40 + 12 = 52; after a header of 108 bytes it starts at 108 + 0.
    // Sizes from 41 to 51 would cut through the masks and are refused.
    if (fields.HeaderSize == InfoHeaderSize) {
        after = 12;
        if (size < fields.HeaderSize + after)
            Bad("cut short: the BMP colour masks lie beyond the image");
    } else if (fields.HeaderSize < MasksHeaderSize) {
        Bad(Format("bad BMP header size %u for colour masks", fields.HeaderSize));
    }
    info.RedMask = ReadLE32(data + 40);
    info.GreenMask = ReadLE32(data + 44);
    info.BlueMask = ReadLE32(data + 48);
    return after;
}

// The palette entries that lie before the rows: the colour count, or all that the bit count
// can name when it is 0.
size_t PaletteEntries(const THeaderFields& fields, TBitmapKind kind, const TBitmapInfo& info)
{
    const size_t most = info.BitCount <= 8 ? size_t { 1 } << info.BitCount : 0;
    if (kind == TBitmapKind::Bitmap) {
        if (info.BitCount > 8)
            return 0;
        // With 4 bits a pixel can name 16 colours, so a count of 17 is refused, 10 is taken as it
        // is and 0 means all 16.
        if (fields.ColorsUsed > most)
            Bad(Format("a palette of %u colours is larger than %d bits per pixel can name", fields.ColorsUsed,
                info.BitCount));
        return fields.ColorsUsed != 0 ? fields.ColorsUsed : most;
    }
    if (fields.Core && info.BitCount > 8)
        return 0;
    // Above 8 bits an icon image's pixels name no palette entry, but a stated count still takes up
    // room before the rows: 16 entries move them on by 64 bytes.
    const size_t entries = info.BitCount <= 8 && fields.ColorsUsed == 0 ? most : fields.ColorsUsed;
    // At most 256 entries count as the palette, so that a huge colour count cannot push the
    // pixels out of reach.
    return std::min<size_t>(entries, 256);
}

void PlaceRows(size_t size, TBitmapKind kind, size_t rowsOffset, TBitmapInfo& info)
{
    // Worked out in 64 bits, so that large sides and offsets are compared with size before they
    // are narrowed. A 32 x 32 icon of 4 bits: palette from 40 to 104, rows of 16 bytes up to 616,
    // AND rows of 4 bytes up to 744.
    const uint64_t paletteEnd = uint64_t(info.PaletteOffset) + info.PaletteEntries * info.PaletteEntrySize;
    // Rows are padded to whole groups of 32 bits: 5 pixels of 24 bits are 120 bits, or 15 bytes,
    // and take 16.
    const uint64_t stride = (uint64_t(info.Width) * uint64_t(info.BitCount) + 31) / 32 * 4;
    const uint64_t rows = rowsOffset == RowsAfterPalette ? paletteEnd : rowsOffset;
    const uint64_t maskStride = kind == TBitmapKind::IconImage ? (uint64_t(info.Width) + 31) / 32 * 4 : 0;
    const uint64_t mask = rows + stride * uint64_t(info.Height);
    // A caller's rowsOffset may lie before the end of the palette, so the larger of the two ends
    // counts. For a bitmap maskStride is 0 and the AND rows add nothing.
    const uint64_t end = std::max(paletteEnd, mask + maskStride * uint64_t(info.Height));
    if (end > size)
        Bad(Format("cut short: a %d x %d image of %d bits needs %llu bytes, the %s holds %zu", info.Width,
            info.Height, info.BitCount, static_cast<unsigned long long>(end),
            kind == TBitmapKind::IconImage ? "entry" : "data", size));
    info.RowsOffset = size_t(rows);
    info.RowStride = size_t(stride);
    info.MaskOffset = kind == TBitmapKind::IconImage ? size_t(mask) : 0;
    info.MaskStride = size_t(maskStride);
}

} // namespace

TBitmapInfo ReadBitmapInfo(
    const uint8_t* data, size_t size, TBitmapKind kind, int maxDimension, size_t rowsOffset)
{
    const THeaderFields fields = ReadHeaderFields(data, size, kind);
    if (kind == TBitmapKind::Bitmap && fields.Planes != 1)
        Bad(Format("bad plane count %u (must be 1)", fields.Planes));
    TBitmapInfo info;
    ReadDimensions(fields, kind, maxDimension, info);
    ReadDepth(fields, kind, info);
    // Needs the Compression that ReadDepth has just checked, and its result moves the palette.
    const size_t masks = ReadMasks(data, size, fields, info);
    info.PaletteOffset = fields.HeaderSize + masks;
    info.PaletteEntrySize = fields.Core ? 3 : 4;
    info.PaletteEntries = PaletteEntries(fields, kind, info);
    PlaceRows(size, kind, rowsOffset, info);
    return info;
}

} // namespace vcl
