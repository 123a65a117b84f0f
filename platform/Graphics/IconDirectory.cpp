/*
 * Parses the directory of an ICO/CUR byte image, picks the entry nearest 32 x 32, and passes an
 * entry's bytes to the PNG or bitmap decoder. ReadIconDirectory comes first: it raises on a broken
 * header and never returns an empty entry list, which the selection code relies on. It does not
 * check where the entries point, so code that reads an entry's bytes tests them against the data
 * size first. Separately, RowGroupsOf turns per-group bit masks of a pixel row into the spans used
 * for drawing.
 */
#include "platform/Graphics/IconDirectory.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/DibDecoder.h"
#include "platform/Graphics/PngFrame.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace vcl {

namespace {

constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t DirectoryEntrySize = 16;

// The first test keeps the subtraction from wrapping below zero, and subtracting avoids a sum that
// could overflow a 32-bit size_t. With 140 bytes of data, an entry at 100 of size 50 fails, as 50
// > 40. An empty entry at the very end passes.
bool EntryInside(const TIconDirEntry& entry, size_t size)
{
    return entry.Offset <= size && entry.Size <= size - entry.Offset;
}

// The bit count that breaks ties between images of the same size: biBitCount of the BMP
// header, 32 for a PNG, 0 when the entry's bytes cannot be read.
int EntryBitCount(const TIconDirEntry& entry, const uint8_t* data, size_t size)
{
    if (!EntryInside(entry, size))
        return 0;
    const uint8_t* bytes = data + entry.Offset;
    if (IsPngImage(bytes, entry.Size))
        return 32;
    // A leading header size of 12 marks the old core header, whose bit count lies at byte 10; the
    // longer headers keep it at byte 14, hence the 16 bytes needed below.
    if (entry.Size >= 12 && ReadLE32(bytes) == 12)
        return ReadLE16(bytes + 10);
    if (entry.Size >= 16)
        return ReadLE16(bytes + 14);
    return 0;
}

int DistanceFrom32(const TIconDirEntry& entry)
{
    return std::abs(entry.Width - 32) + std::abs(entry.Height - 32);
}

} // namespace

TIconImageSize SelectedIconImageSize(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    const TIconDirectory directory = ReadIconDirectory(data, size, typeField);
    std::vector<uint8_t> copy;
    // Must follow ReadIconDirectory, which guarantees that the type byte exists. The result may
    // point into copy, so copy has to outlive every read through data below.
    data = IconImageBytes(directory, data, size, typeField, copy);
    const TIconDirEntry& entry = directory.Entries[size_t(SelectIconEntry(directory, data, size))];
    if (!EntryInside(entry, size))
        return {};
    const uint8_t* bytes = data + entry.Offset;
    auto bigEndian = [bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
            | uint32_t(bytes[at + 3]);
    };
    // PNG stores numbers big-endian: the width at byte 16, the height at 20, so 24 bytes are
    // needed for both.
    if (IsPngImage(bytes, entry.Size))
        return entry.Size >= 24 ? TIconImageSize { bigEndian(16), bigEndian(20) } : TIconImageSize {};
    // An icon bitmap's header height counts the colour rows and the mask rows together, so 32 x 64
    // means an image of 32 x 32.
    if (entry.Size >= 12 && ReadLE32(bytes) == 12)
        return { ReadLE16(bytes + 4), ReadLE16(bytes + 6) / 2 };
    // The height is negative for top-down rows. Widening to 64 bits before abs matters because the
    // lowest 32-bit value has no positive counterpart in 32 bits.
    if (entry.Size >= 12)
        return { std::abs(int64_t { ReadLES32(bytes + 4) }), std::abs(int64_t { ReadLES32(bytes + 8) }) / 2 };
    return {};
}

TIconRowGroups RowGroupsOf(const uint64_t* nonzero, const uint64_t* opaque, size_t words, size_t width)
{
    if (words == 1)
        return RowGroupsOfWord(nonzero[0], opaque[0], width);
    size_t first = 0, last = 0;
    for (size_t w = 0; w < words; ++w)
        if (nonzero[w] != 0) {
            first = w * 64 + size_t(std::countr_zero(nonzero[w]));
            break;
        } else if (w + 1 == words) {
            return {};
        }
    // last is one past the final non-zero group: with two words and only bit 0 set in the second,
    // it is 64 + 64 - 63 = 65.
    for (size_t w = words; w-- > 0;)
        if (nonzero[w] != 0) {
            last = w * 64 + 64 - size_t(std::countl_zero(nonzero[w]));
            break;
        }
    // The first group from g on whose opaque bit is set (or clear), or last when there is none
    // before it; every opaque group holds pixels, so the runs lie inside [first, last).
    auto next = [opaque, last](size_t g, bool set) {
        while (g < last) {
            // Inverting the word turns the search for a clear bit into one for a set bit, and the
            // shift drops the groups before g. When nothing is left, g jumps to the next word's
            // start, for example from 70 to 128.
            const uint64_t word = (set ? opaque[g / 64] : ~opaque[g / 64]) >> (g % 64);
            if (word != 0)
                return std::min(last, g + size_t(std::countr_zero(word)));
            g = (g / 64 + 1) * 64;
        }
        return last;
    };
    size_t bestFirst = first, bestEnd = first, bestPixels = 0;
    for (size_t g = next(first, true); g < last;) {
        const size_t end = next(g, false);
        // The last group may be short. In a row of 20 pixels, a run of group 2 alone counts 20 -
        // 16 = 4 pixels and is dropped below, while groups 0 to 2 count 20.
        const size_t pixels = std::min(width, end * IconSpanGroup) - g * IconSpanGroup;
        if (pixels > bestPixels) {
            bestFirst = g;
            bestEnd = end;
            bestPixels = pixels;
        }
        g = next(end, true);
    }
    if (bestPixels < IconSpanGroup)
        bestFirst = bestEnd = first;
    // The narrowing holds for rows up to MaxIconDimension: 1024 pixels make 128 groups, which fits
    // in a byte.
    return { uint8_t(first), uint8_t(last), uint8_t(bestFirst), uint8_t(bestEnd) };
}

void InvalidIconImage(const std::string& what)
{
    throw EInvalidGraphic("Invalid icon image: " + what);
}

void CheckIconDimensions(int64_t width, int64_t height, const char* kind)
{
    if (width <= 0 || height <= 0)
        InvalidIconImage(Format(
            "bad %s size %lld x %lld", kind, static_cast<long long>(width), static_cast<long long>(height)));
    if (width > MaxIconDimension || height > MaxIconDimension)
        InvalidIconImage(Format("%s image of %lld x %lld is larger than the limit of %d x %d", kind,
            static_cast<long long>(width), static_cast<long long>(height), MaxIconDimension,
            MaxIconDimension));
}

TIconDirectory ReadIconDirectory(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    if (data == nullptr || size == 0)
        InvalidIconImage("the data is empty");
    if (size < DirectoryHeaderSize)
        InvalidIconImage(Format("cut short: the header needs 6 bytes, the data holds %zu", size));
    uint16_t reserved = ReadLE16(data);
    // Only the low byte is replaced, so a stored 2 becomes 1, but 0x0102 becomes 0x0101 and is
    // still refused below.
    uint16_t type
        = typeField == TIconTypeField::LowByteAsIcon ? uint16_t((data[3] << 8) | 1) : ReadLE16(data + 2);
    uint16_t count = ReadLE16(data + 4);
    if (reserved != 0)
        InvalidIconImage(Format("bad reserved field %u (must be 0)", reserved));
    if (type != 1 && type != 2)
        InvalidIconImage(Format("bad type %u (1 is an icon, 2 a cursor)", type));
    if (count == 0)
        InvalidIconImage("the directory holds no images");
    size_t directoryEnd = DirectoryHeaderSize + size_t(count) * DirectoryEntrySize;
    // Tested before reserve, so a large count in a short file raises instead of allocating.
    if (directoryEnd > size)
        InvalidIconImage(Format("cut short: the directory of %u images needs %zu bytes, the data holds %zu",
            count, directoryEnd, size));

    TIconDirectory directory;
    directory.Type = type;
    directory.Entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + DirectoryHeaderSize + i * DirectoryEntrySize;
        TIconDirEntry entry;
        entry.Width = p[0] == 0 ? 256 : p[0];
        entry.Height = p[1] == 0 ? 256 : p[1];
        entry.HotspotX = ReadLE16(p + 4);
        entry.HotspotY = ReadLE16(p + 6);
        entry.Size = ReadLE32(p + 8);
        entry.Offset = ReadLE32(p + 12);
        directory.Entries.push_back(entry);
    }
    return directory;
}

int IconImageCount(const uint8_t* data, size_t size)
{
    return int(ReadIconDirectory(data, size).Entries.size());
}

// Needs at least one entry, since entry 0 is the starting candidate.
int SelectIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size)
{
    int best = 0;
    int bestDistance = DistanceFrom32(directory.Entries[0]);
    int bestBits = EntryBitCount(directory.Entries[0], data, size);
    for (size_t i = 1; i < directory.Entries.size(); ++i) {
        const TIconDirEntry& entry = directory.Entries[i];
        int distance = DistanceFrom32(entry);
        // A farther entry is dropped without reading its bytes. For sizes 16, 32 and 48 square,
        // the distances are 32, 0 and 32, so the second wins whatever its bit count; bits decide
        // only between equal distances.
        if (distance > bestDistance)
            continue;
        int bits = EntryBitCount(entry, data, size);
        if (distance < bestDistance || bits > bestBits) {
            best = int(i);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

const uint8_t* IconImageBytes(const TIconDirectory& directory, const uint8_t* data, size_t size,
    TIconTypeField typeField, std::vector<uint8_t>& copy)
{
    if (typeField != TIconTypeField::LowByteAsIcon || data[IconTypeLowByte] == 1)
        return data;
    for (const TIconDirEntry& entry : directory.Entries)
        if (entry.Offset <= IconTypeLowByte) {
            copy.assign(data, data + size);
            copy[IconTypeLowByte] = 1;
            return copy.data();
        }
    return data;
}

int SelectIconImage(const uint8_t* data, size_t size)
{
    return SelectIconEntry(ReadIconDirectory(data, size), data, size);
}

TDecodedIcon DecodeIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size, int index)
{
    if (index < 0 || size_t(index) >= directory.Entries.size())
        InvalidIconImage(Format("no image %d in a directory of %zu", index, directory.Entries.size()));
    const TIconDirEntry& entry = directory.Entries[size_t(index)];
    // This and the empty check come before the decoders get a pointer. The end in the message is
    // added in 64 bits because offset plus size can exceed 32.
    if (!EntryInside(entry, size))
        InvalidIconImage(Format("cut short: image %d claims bytes %u to %llu, but the data holds %zu", index,
            entry.Offset, static_cast<unsigned long long>(entry.Offset) + entry.Size, size));
    if (entry.Size == 0)
        InvalidIconImage(Format("image %d is empty", index));

    const uint8_t* bytes = data + entry.Offset;
    TDecodedIcon image
        = IsPngImage(bytes, entry.Size) ? DecodePngFrame(bytes, entry.Size) : DecodeDib(bytes, entry.Size);
    image.Entry = index;
    // A directory read with LowByteAsIcon never has type 2, so a cursor loaded that way takes no
    // hotspot from its entry.
    if (directory.Type == 2) {
        image.HotspotX = entry.HotspotX;
        image.HotspotY = entry.HotspotY;
    }
    return image;
}

} // namespace vcl
