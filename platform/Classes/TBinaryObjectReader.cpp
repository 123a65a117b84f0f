/*
 * Decodes tagged values from a stream through a window of bytes bounded by FStart, FCurrent and
 * FEnd. Single bytes come through ReadByte, which calls Fill when the window is used up; larger
 * pieces go through Read, which empties the window and then takes the rest directly from the
 * stream. A caller reads a tag with ReadValue, then the payload with the method for that tag, or
 * passes over both with SkipValue. FConsumed and FStreamLeft must change together with the window,
 * because Position, Remaining and the final seek in the destructor are computed from them.
 */
#include "platform/Classes/TBinaryObjectReader.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vcl {

TBinaryObjectReader::TBinaryObjectReader(TStream* stream, int32_t bufferSize)
    : FStream(stream)
{
    FOrigin = stream->Position();
    FStreamLeft = std::max<int64_t>(0, stream->Size() - FOrigin);
    // A memory stream is read in place: its block is the buffer.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
        // The window covers all the remaining data, so FStreamLeft becomes 0 and Fill has nothing
        // to fetch. The stream's own position does not move while reading, and its block must stay
        // in place for as long as the driver lives.
        FDirect = true;
        FStart = FCurrent = memory->Memory() + FOrigin;
        FEnd = FStart + FStreamLeft;
        FStreamLeft = 0;
        return;
    }
    FBuffer.resize(static_cast<size_t>(std::max(bufferSize, 16)));
    FStart = FCurrent = FEnd = FBuffer.data();
}

// Gives back what was read ahead: if 4096 bytes were buffered and 100 used, the stream is set to
// FOrigin + 100. No exception may leave a destructor, hence the catch.
TBinaryObjectReader::~TBinaryObjectReader()
{
    try {
        FStream->SetPosition(FOrigin + Position());
    } catch (...) {
        // A stream that cannot seek back keeps its position; nothing more can be done here.
    }
}

void TBinaryObjectReader::CheckAvailable(int64_t count) const
{
    if (count < 0)
        throw EReadError(Format("Invalid length %lld", static_cast<long long>(count)));
    if (count > Remaining())
        throw EReadError(Format("Stream read error: %lld bytes wanted, %lld left",
            static_cast<long long>(count), static_cast<long long>(Remaining())));
}

// Refills the window, keeping unread bytes at the front. In direct mode an empty window means the
// end of the data, so it raises.
void TBinaryObjectReader::Fill()
{
    if (FDirect || FStreamLeft == 0)
        throw EReadError("Stream read error");
    size_t kept = static_cast<size_t>(FEnd - FCurrent);
    // Must come before FStart and FCurrent are reset, or the bytes already used would vanish from
    // Position.
    FConsumed += FCurrent - FStart;
    std::memmove(FBuffer.data(), FCurrent, kept);
    int32_t wanted
        = static_cast<int32_t>(std::min<int64_t>(FStreamLeft, static_cast<int64_t>(FBuffer.size() - kept)));
    int32_t got = FStream->Read(FBuffer.data() + kept, wanted);
    if (got <= 0)
        throw EReadError("Stream read error");
    FStreamLeft -= got;
    FStart = FCurrent = FBuffer.data();
    FEnd = FStart + kept + static_cast<size_t>(got);
}

// Refilling happens on demand, so the last byte of the stream can be read without touching what
// follows it.
uint8_t TBinaryObjectReader::ReadByte()
{
    if (FCurrent == FEnd)
        Fill();
    return *FCurrent++;
}

uint16_t TBinaryObjectReader::ReadU16()
{
    uint8_t bytes[2];
    Read(bytes, 2);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t TBinaryObjectReader::ReadU32()
{
    uint8_t bytes[4];
    Read(bytes, 4);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint64_t TBinaryObjectReader::ReadU64()
{
    uint64_t low = ReadU32();
    uint64_t high = ReadU32();
    return low | high << 32;
}

// Checks the whole count first, then copies in up to two stages. With 100 bytes in the window and
// 5000 wanted, 100 are copied from it and 4900 come from the stream.
void TBinaryObjectReader::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    CheckAvailable(count);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t buffered = std::min<int64_t>(count, FEnd - FCurrent);
    std::memcpy(out, FCurrent, static_cast<size_t>(buffered));
    FCurrent += buffered;
    out += buffered;
    count -= buffered;
    // What the buffer does not hold comes straight from the stream, not through the buffer.
    while (count > 0) {
        // The first round retires the used window; in later rounds this adds 0. Direct mode does
        // not get here, because the check has shown that its window holds the whole count.
        FConsumed += FCurrent - FStart;
        FStart = FCurrent = FEnd = FBuffer.data();
        // The stream takes a 32-bit count, so larger requests are split into pieces of at most 1
        // GiB.
        int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, 1 << 30));
        int32_t got = FStream->Read(out, wanted);
        if (got <= 0)
            throw EReadError("Stream read error");
        FConsumed += got;
        FStreamLeft -= got;
        out += got;
        count -= got;
    }
}

void TBinaryObjectReader::ReadSignature()
{
    char signature[4];
    if (Remaining() < 4)
        throw EReadError("Invalid stream format: too short for the signature \"TPF0\"");
    Read(signature, 4);
    if (std::memcmp(signature, "TPF0", 4) != 0)
        throw EReadError("Invalid stream format: the signature \"TPF0\" is missing");
}

void TBinaryObjectReader::BeginComponent(
    uint8_t& flags, int32_t& childPos, std::string& className, std::string& name)
{
    flags = 0;
    childPos = -1;
    // Peeks rather than reads, because the prefix is optional: a first byte below 0xF0 is the
    // length of the class name and must be left for ReadStr. A prefix of 0xF2 gives flags 2.
    uint8_t prefix = static_cast<uint8_t>(NextValue());
    if ((prefix & 0xF0) == 0xF0) {
        ReadByte();
        flags = prefix & 0x0F;
        if (flags & FilerFlagBit(ffChildPos)) {
            TValueType type = ReadValue();
            // The position is a tagged integer of its own. vaInt64 is refused because the result
            // has to fit in 32 bits.
            if (type != vaInt8 && type != vaInt16 && type != vaInt32)
                throw EReadError("Invalid value for property");
            childPos = static_cast<int32_t>(ReadInt(type));
        }
    }
    className = ReadStr();
    name = ReadStr();
}

// Looks at the next tag without consuming it, though it may refill the window; at the end of the
// data it raises. EndOfList relies on this, so its callers must still read the vaNull that closes
// a list.
TValueType TBinaryObjectReader::NextValue()
{
    if (FCurrent == FEnd)
        Fill();
    return static_cast<TValueType>(*FCurrent);
}

TValueType TBinaryObjectReader::ReadValue()
{
    return static_cast<TValueType>(ReadByte());
}

std::string TBinaryObjectReader::ReadStr()
{
    uint8_t length = ReadByte();
    std::string result;
    CheckAvailable(length);
    result.resize(length);
    Read(result.data(), length);
    return result;
}

// The cast to the signed type of the stored width extends the sign: a vaInt8 byte of 0xFF gives
// -1, not 255.
int64_t TBinaryObjectReader::ReadInt(TValueType type)
{
    switch (type) {
    case vaInt8:
        return static_cast<int8_t>(ReadByte());
    case vaInt16:
        return static_cast<int16_t>(ReadU16());
    case vaInt32:
        return static_cast<int32_t>(ReadU32());
    case vaInt64:
        return static_cast<int64_t>(ReadU64());
    default:
        throw EReadError("Invalid value for property");
    }
}

// Texts are 8-bit: a wide string keeps the code units below 256 and shows the others as '?'.
static std::string NarrowString(const std::u16string& wide)
{
    std::string result;
    result.reserve(wide.size());
    for (char16_t unit : wide)
        result.push_back(unit < 256 ? static_cast<char>(unit) : '?');
    return result;
}

std::string TBinaryObjectReader::ReadString(TValueType type)
{
    std::string result;
    uint32_t length = 0;
    switch (type) {
    case vaString:
        return ReadStr();
    case vaLString:
    case vaUTF8String:
        // Both long forms carry a 32-bit byte count. The bytes are returned as stored, with no
        // conversion for vaUTF8String.
        length = ReadU32();
        CheckAvailable(length);
        result.resize(length);
        Read(result.data(), length);
        return result;
    case vaWString:
    case vaUString:
        return NarrowString(ReadWideString(type));
    default:
        throw EReadError("Invalid value for property");
    }
}

std::u16string TBinaryObjectReader::ReadWideString(TValueType type)
{
    if (type != vaWString && type != vaUString)
        throw EReadError("Invalid value for property");
    uint32_t units = ReadU32();
    // The product is taken in 64 bits; in 32 bits, 0x80000000 units would wrap to 0 and pass the
    // check.
    CheckAvailable(int64_t { units } * 2);
    std::u16string result(units, u'\0');
    for (uint32_t i = 0; i < units; ++i)
        result[i] = static_cast<char16_t>(ReadU16());
    return result;
}

// Rebuilds an 80-bit extended number: 8 bytes of mantissa with an explicit top bit, then 15 bits
// of exponent and the sign. For 1.0 the mantissa is 2^63 and the exponent 16383, so the scale is
// 2^-63 and the result 1.
long double TBinaryObjectReader::ReadExtended()
{
    uint8_t bytes[10];
    Read(bytes, 10);
    uint64_t mantissa = 0;
    std::memcpy(&mantissa, bytes, 8);
    int exponent = (bytes[8] | bytes[9] << 8) & 0x7FFF;
    bool negative = (bytes[9] & 0x80) != 0;
    long double value;
    // With the largest exponent, shifting out the top mantissa bit tells infinity (nothing left)
    // from NaN. Exponent 0 is scaled as if it were 1, which is how denormals are stored.
    if (exponent == 0x7FFF)
        value = mantissa << 1 == 0 ? __builtin_infl() : __builtin_nanl("");
    else
        value = std::ldexp(static_cast<long double>(mantissa), std::max(exponent, 1) - 16383 - 63);
    return negative ? -value : value;
}

// An empty string ends the set, so it can't be a member.
std::vector<std::string> TBinaryObjectReader::ReadSet()
{
    std::vector<std::string> members;
    for (;;) {
        std::string member = ReadStr();
        if (member.empty())
            return members;
        members.push_back(std::move(member));
    }
}

std::vector<uint8_t> TBinaryObjectReader::ReadBinary()
{
    uint32_t count = ReadU32();
    CheckAvailable(count);
    std::vector<uint8_t> bytes(count);
    Read(bytes.data(), count);
    return bytes;
}

void TBinaryObjectReader::SkipValue()
{
    SkipValue(0);
}

void TBinaryObjectReader::SkipValue(int depth)
{
    // Lists and collections recurse, so this limit bounds the stack that a deeply nested stream
    // can use.
    if (depth > MaxFormNesting)
        throw EReadError("Form nesting is too deep");
    // Checks the full length before reading, then discards it in pieces of up to 4096 bytes, so a
    // long value needs no large allocation.
    auto skip = [this](int64_t count) {
        CheckAvailable(count);
        std::vector<uint8_t> sink(static_cast<size_t>(std::min<int64_t>(count, 4096)));
        while (count > 0) {
            int64_t n = std::min<int64_t>(count, static_cast<int64_t>(sink.size()));
            Read(sink.data(), n);
            count -= n;
        }
    };
    TValueType type = ReadValue();
    switch (type) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        while (!EndOfList())
            SkipValue(depth + 1);
        // Consumes the vaNull that EndOfList has just seen; otherwise it would be taken for the
        // next value.
        ReadValue();
        return;
    case vaInt8:
        return skip(1);
    case vaInt16:
        return skip(2);
    case vaInt32:
    case vaSingle:
        return skip(4);
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaQWord:
        return skip(8);
    case vaExtended:
        return skip(10);
    case vaString:
    case vaIdent:
        return skip(ReadByte());
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        return skip(ReadU32());
    case vaWString:
    case vaUString:
        return skip(int64_t { ReadU32() } * 2);
    case vaSet:
        while (!ReadStr().empty()) { }
        return;
    case vaCollection:
        while (!EndOfList()) {
            // An item may start with an integer, which is skipped as a value of its own. After it
            // come vaList, pairs of name and value, and a vaNull; one more vaNull closes the
            // collection.
            TValueType item = NextValue();
            if (item == vaInt8 || item == vaInt16 || item == vaInt32)
                SkipValue(depth + 1);
            if (ReadValue() != vaList)
                throw EReadError("Invalid value for property");
            while (!EndOfList()) {
                ReadStr();
                SkipValue(depth + 1);
            }
            ReadValue();
        }
        ReadValue();
        return;
    }
    throw EReadError(Format("Invalid property type from streamed property: %d", static_cast<int>(type)));
}

} // namespace vcl
