/*
 * Reads the directory of icon or cursor data held in memory, picks the image nearest to 32 x 32
 * and passes an image's bytes to the PNG or the DIB decoder. Reading the directory checks the
 * header and the table only; whether an entry's bytes lie inside the data is tested where they are
 * used, so one bad entry does not spoil the rest. An index from the selection is what decoding
 * takes, together with the same directory and data. When the type field's low byte is to be taken
 * as an icon's, the directory is read that way, and the image bytes may have to come from a
 * corrected copy.
 */
#include "platform/Graphics/IconDirectory.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/DibDecoder.h"
#include "platform/Graphics/PngFrame.h"

#include <cstdlib>

namespace vcl {

namespace {

constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t DirectoryEntrySize = 16;

// Compares by subtraction, since Offset + Size could wrap; the first test keeps the subtraction
// from going below zero. With 100 bytes of data, offset 90 and size 20 fail because only 10
// remain.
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
    // A header size of 12 marks the old core header, whose width and height are 16-bit fields, so
    // its bit count sits at 10 instead of 14.
    if (entry.Size >= 12 && ReadLE32(bytes) == 12)
        return ReadLE16(bytes + 10);
    if (entry.Size >= 16)
        return ReadLE16(bytes + 14);
    return 0;
}

// Uses the directory's sizes, not the image's own. 16 x 16 and 48 x 48 both give 32, a tie that
// the bit count then breaks.
int DistanceFrom32(const TIconDirEntry& entry)
{
    return std::abs(entry.Width - 32) + std::abs(entry.Height - 32);
}

} // namespace

// Takes the size from the chosen image's own header without decoding it; the result is empty when
// the entry lies outside the data or is too short to tell.
TIconImageSize SelectedIconImageSize(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    const TIconDirectory directory = ReadIconDirectory(data, size, typeField);
    std::vector<uint8_t> copy;
    // From here data may point into copy, which therefore has to live until the end of the
    // function. The copy has the same length, so offsets and size still hold.
    data = IconImageBytes(directory, data, size, typeField, copy);
    const TIconDirEntry& entry = directory.Entries[size_t(SelectIconEntry(directory, data, size))];
    if (!EntryInside(entry, size))
        return {};
    const uint8_t* bytes = data + entry.Offset;
    auto bigEndian = [bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
            | uint32_t(bytes[at + 3]);
    };
    // A PNG stores its numbers big-endian, with width and height at 16 and 20, after the signature
    // and the first chunk's length and type.
    if (IsPngImage(bytes, entry.Size))
        return entry.Size >= 24 ? TIconImageSize { bigEndian(16), bigEndian(20) } : TIconImageSize {};
    // The header's height counts the XOR and the AND rows together, so 64 means an image 32 high.
    if (entry.Size >= 12 && ReadLE32(bytes) == 12)
        return { ReadLE16(bytes + 4), ReadLE16(bytes + 6) / 2 };
    // Widened before abs because the lowest 32-bit value has no positive counterpart in 32 bits. A
    // negative height only marks the row order.
    if (entry.Size >= 12)
        return { std::abs(int64_t { ReadLES32(bytes + 4) }), std::abs(int64_t { ReadLES32(bytes + 8) }) / 2 };
    return {};
}

TIconDirectory ReadIconDirectory(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    if (data == nullptr || size == 0)
        InvalidIconImage("the data is empty");
    if (size < DirectoryHeaderSize)
        InvalidIconImage(Format("cut short: the header needs 6 bytes, the data holds %zu", size));
    uint16_t reserved = ReadLE16(data);
    // Only the low byte is replaced: 0x0002 becomes 1 and passes, while 0x0102 becomes 0x0101 and
    // is still refused below.
    uint16_t type
        = typeField == TIconTypeField::LowByteAsIcon ? uint16_t((data[3] << 8) | 1) : ReadLE16(data + 2);
    uint16_t count = ReadLE16(data + 4);
    if (reserved != 0)
        InvalidIconImage(Format("bad reserved field %u (must be 0)", reserved));
    if (type != 1 && type != 2)
        InvalidIconImage(Format("bad type %u (1 is an icon, 2 a cursor)", type));
    if (count == 0)
        InvalidIconImage("the directory holds no images");
    // Checked before any entry is read: three images need 6 + 3 * 16 = 54 bytes.
    size_t directoryEnd = DirectoryHeaderSize + size_t(count) * DirectoryEntrySize;
    if (directoryEnd > size)
        InvalidIconImage(Format("cut short: the directory of %u images needs %zu bytes, the data holds %zu",
            count, directoryEnd, size));

    TIconDirectory directory;
    directory.Type = type;
    directory.Entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + DirectoryHeaderSize + i * DirectoryEntrySize;
        TIconDirEntry entry;
        // A size byte of 0 stands for 256, which a byte cannot hold.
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

// Needs at least one entry, which ReadIconDirectory guarantees. On a full tie the earlier entry
// stays.
int SelectIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size)
{
    int best = 0;
    int bestDistance = DistanceFrom32(directory.Entries[0]);
    int bestBits = EntryBitCount(directory.Entries[0], data, size);
    for (size_t i = 1; i < directory.Entries.size(); ++i) {
        const TIconDirEntry& entry = directory.Entries[i];
        int distance = DistanceFrom32(entry);
        if (distance > bestDistance)
            continue;
        int bits = EntryBitCount(entry, data, size);
        // The distance is equal or smaller here, so the bit count decides only between equals.
        if (distance < bestDistance || bits > bestBits) {
            best = int(i);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

// Gives image bytes that agree with a directory read with the type's low byte taken as 1. Only an
// image starting at or before that byte could include it, so otherwise the data is returned
// uncopied. A returned copy is valid only as long as the caller's vector is left unchanged.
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

TDecodedIcon DecodeIconEntry(
    const TIconDirectory& directory, const uint8_t* data, size_t size, int index, TDecodedAlpha alpha)
{
    if (index < 0 || size_t(index) >= directory.Entries.size())
        InvalidIconImage(Format("no image %d in a directory of %zu", index, directory.Entries.size()));
    const TIconDirEntry& entry = directory.Entries[size_t(index)];
    // Must pass before the pointer is formed. The message adds offset and size in 64 bits so that
    // the end it reports cannot wrap.
    if (!EntryInside(entry, size))
        InvalidIconImage(Format("cut short: image %d claims bytes %u to %llu, but the data holds %zu", index,
            entry.Offset, static_cast<unsigned long long>(entry.Offset) + entry.Size, size));
    if (entry.Size == 0)
        InvalidIconImage(Format("image %d is empty", index));

    const uint8_t* bytes = data + entry.Offset;
    TDecodedIcon image = IsPngImage(bytes, entry.Size) ? DecodePngFrame(bytes, entry.Size)
                                                       : DecodeDib(bytes, entry.Size, alpha);
    image.Entry = index;
    // Only a cursor's entry holds a hotspot in these fields; an icon's uses them for planes and
    // bit count.
    if (directory.Type == 2) {
        image.HotspotX = entry.HotspotX;
        image.HotspotY = entry.HotspotY;
    }
    return image;
}

} // namespace vcl
