/*
 * Puts together the bytes of a RIFF ACON animated cursor in memory, through chained calls that
 * append to one buffer. The chunk methods come down to the sized Chunk, which writes an ID, a
 * little-endian size and the body. List leaves its size at zero and notes its place until the
 * matching End fills it in, so the two must pair up. Bytes refuses open lists and sets the RIFF
 * size in the copy it returns, unless RiffSize gave one or Empty left the header out. Given sizes
 * and raw bytes go in unchecked, so malformed files can be made too.
 */
#include "builders/AniBuilder.h"

#include "builders/IcoBuilder.h"

#include <cstring>
#include <stdexcept>

namespace anitest {

namespace {

// Lowest byte first, as RIFF stores numbers: 36 becomes 24 00 00 00 in hex, and -1 becomes four FF
// bytes.
void PutInt(Bytes& bytes, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}

void PutId(Bytes& bytes, const char* id)
{
    // Exactly four characters are copied below, so a short ID such as "seq" must carry its space,
    // "seq ".
    if (std::strlen(id) != 4)
        throw std::invalid_argument(std::string("an entry ID has four characters: '") + id + "'");
    bytes.insert(bytes.end(), id, id + 4);
}

// The ending zero is part of the body and so of the chunk's size: "abc" makes a chunk of size 4.
Bytes TextBody(const std::string& text)
{
    Bytes body(text.begin(), text.end());
    body.push_back(0);
    return body;
}

} // namespace

Bytes Int32s(std::initializer_list<int32_t> values)
{
    return Int32s(std::vector<int32_t>(values));
}

Bytes Int32s(const std::vector<int32_t>& values)
{
    Bytes bytes;
    for (int32_t value : values)
        PutInt(bytes, value);
    return bytes;
}

Bytes SolidIcon(int width, int height, uint32_t argb)
{
    return Ico()
        .Bmp32(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb))
        .Bytes();
}

Ani::Ani()
    : FRiff(true)
{
    PutId(FBytes, "RIFF");
    // Holds the place of the size at offset 4, which RiffSize or Bytes writes.
    PutInt(FBytes, 0);
    PutId(FBytes, "ACON");
}

Ani Ani::Empty()
{
    Ani ani;
    ani.FBytes.clear();
    // Makes Bytes return the buffer without writing a size into it, and RiffSize throw, as there
    // is no header to hold one.
    ani.FRiff = false;
    return ani;
}

Ani& Ani::RiffSize(int32_t size)
{
    if (!FRiff)
        throw std::logic_error("RiffSize needs the RIFF header of Ani()");
    Patch(4, size);
    // Keeps Bytes from replacing the given size with the true one.
    FRiffSizeGiven = true;
    return *this;
}

Ani& Ani::Anih(int32_t steps, int32_t rate, int32_t frames, int32_t flags)
{
    // Negative frames stand for one frame a step: 3 steps with frames -1 give 3 frames.
    return Anih({ .Frames = frames < 0 ? steps : frames, .Steps = steps, .Rate = rate, .Flags = flags });
}

Ani& Ani::Anih(const AnihFields& fields)
{
    // The header is nine 32-bit numbers in this fixed order, the first being its own length, 9 * 4
    // = 36.
    return Chunk("anih",
        Int32s({ 36, fields.Frames, fields.Steps, fields.Width, fields.Height, fields.BitCount, fields.Planes,
            fields.Rate, fields.Flags }));
}

Ani& Ani::Rate(std::initializer_list<int32_t> rates)
{
    return Chunk("rate", Int32s(rates));
}

Ani& Ani::Rate(const std::vector<int32_t>& rates)
{
    return Chunk("rate", Int32s(rates));
}

Ani& Ani::Seq(std::initializer_list<int32_t> sequence)
{
    return Chunk("seq ", Int32s(sequence));
}

Ani& Ani::Seq(const std::vector<int32_t>& sequence)
{
    return Chunk("seq ", Int32s(sequence));
}

Ani& Ani::Inam(const std::string& text)
{
    return Chunk("INAM", TextBody(text));
}

Ani& Ani::Iart(const std::string& text)
{
    return Chunk("IART", TextBody(text));
}

Ani& Ani::Icon(const anitest::Bytes& image, Pad pad)
{
    return Chunk("icon", image, pad);
}

Ani& Ani::Frame(int width, int height, uint32_t argb)
{
    return Icon(SolidIcon(width, height, argb));
}

Ani& Ani::List(const char* type)
{
    PutId(FBytes, "LIST");
    // Notes where the size will stand, before its placeholder is written. The places form a stack,
    // so lists may be nested and End closes the innermost.
    FOpenLists.push_back(FBytes.size());
    PutInt(FBytes, 0);
    PutId(FBytes, type);
    return *this;
}

Ani& Ani::End()
{
    if (FOpenLists.empty())
        throw std::logic_error("End without a List");
    size_t sizeOffset = FOpenLists.back();
    FOpenLists.pop_back();
    // The size counts the list's type and contents, but not its ID or the size itself. An empty
    // list right after the header has its size at 16 and ends at 24: 24 - 16 - 4 = 4, the type
    // alone.
    Patch(sizeOffset, static_cast<int32_t>(FBytes.size() - sizeOffset - 4));
    return *this;
}

Ani& Ani::Info(const std::string& title, const std::string& author)
{
    return List("INFO").Inam(title).Iart(author).End();
}

Ani& Ani::Chunk(const char* id, const anitest::Bytes& body, Pad pad)
{
    Chunk(id, static_cast<int32_t>(body.size()), body);
    // RIFF chunks start at even offsets. The pad byte is not counted in the size: a body of 5
    // bytes has size 5 and takes 6.
    if (pad == Pad::Even && body.size() % 2 == 1)
        FBytes.push_back(0);
    return *this;
}

// The size is written as given, even where it differs from the body's length, and no pad byte
// follows.
Ani& Ani::Chunk(const char* id, int32_t size, const anitest::Bytes& body)
{
    PutId(FBytes, id);
    PutInt(FBytes, size);
    return Raw(body);
}

Ani& Ani::Id(const char* id)
{
    PutId(FBytes, id);
    return *this;
}

Ani& Ani::Int(int32_t value)
{
    PutInt(FBytes, value);
    return *this;
}

Ani& Ani::Raw(const anitest::Bytes& bytes)
{
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Ani& Ani::Raw(const std::string& bytes)
{
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

anitest::Bytes Ani::Bytes() const
{
    if (!FOpenLists.empty())
        throw std::logic_error("a List without its End");
    anitest::Bytes bytes = FBytes;
    if (FRiff && !FRiffSizeGiven) {
        // Leaves out the first 8 bytes, the ID and the size itself: 48 bytes in all give 40. Only
        // the copy is changed, so more can be appended and Bytes called again.
        auto size = static_cast<uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    }
    return bytes;
}

// Writes over four bytes that must already be in the buffer; it does not make it longer.
void Ani::Patch(size_t offset, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        FBytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void SetData(ANICursorList::TANICursor& cursor, const anitest::Bytes& bytes)
{
    cursor.LoadData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace anitest
