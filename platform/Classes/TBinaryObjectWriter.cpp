/*
 * Encodes values as a tag followed by a little-endian payload, in the layout that
 * TBinaryObjectReader decodes. The public methods choose a tag and break the payload into bytes
 * that end up in Write, which gathers small pieces in FBuffer and passes others on to the stream.
 * Buffered bytes reach the stream when a piece does not fit, when FlushBuffer is called, or in the
 * destructor. A failure in the destructor is swallowed, so call FlushBuffer first to learn of
 * write errors.
 */
#include "platform/Classes/TBinaryObjectWriter.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vcl {

// At least 16 bytes are reserved up front, and Write stays within FCapacity, so adding to the
// buffer does not reallocate it.
TBinaryObjectWriter::TBinaryObjectWriter(TStream* stream, int32_t bufferSize)
    : FStream(stream)
    , FCapacity(static_cast<size_t>(std::max(bufferSize, 16)))
{
    FBuffer.reserve(FCapacity);
}

TBinaryObjectWriter::~TBinaryObjectWriter()
{
    try {
        FlushBuffer();
    } catch (...) {
        // The filer flushes before it finishes; a failure here already reached its caller.
    }
}

void TBinaryObjectWriter::FlushBuffer()
{
    if (FBuffer.empty())
        return;
    std::vector<uint8_t> pending;
    // The buffer is emptied before the write. If the stream raises, the destructor then finds
    // nothing pending and does not send the same bytes twice.
    pending.swap(FBuffer);
    FBuffer.reserve(FCapacity);
    FStream->WriteBuffer(pending.data(), static_cast<int32_t>(pending.size()));
}

// A piece that does not fit in the room left bypasses the buffer, even when it is smaller than the
// capacity: with 4090 of 4096 bytes held, a piece of 10 flushes the 4090 and is then written
// directly. The flush has to come first to keep the bytes in order.
void TBinaryObjectWriter::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    auto* bytes = static_cast<const uint8_t*>(buffer);
    if (FBuffer.size() + static_cast<size_t>(count) <= FCapacity) {
        FBuffer.insert(FBuffer.end(), bytes, bytes + count);
        return;
    }
    // A block larger than the buffer goes to the stream in place, not byte by byte.
    FlushBuffer();
    while (count > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(count, 1 << 30));
        FStream->WriteBuffer(bytes, n);
        bytes += n;
        count -= n;
    }
}

void TBinaryObjectWriter::WriteU16(uint16_t value)
{
    uint8_t bytes[2] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8) };
    Write(bytes, 2);
}

void TBinaryObjectWriter::WriteU32(uint32_t value)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    Write(bytes, 4);
}

void TBinaryObjectWriter::WriteU64(uint64_t value)
{
    WriteU32(static_cast<uint32_t>(value));
    WriteU32(static_cast<uint32_t>(value >> 32));
}

// Lengths are stored in 32 bits, so a larger count raises instead of being cut to its low bits.
void TBinaryObjectWriter::WriteCount(int64_t count)
{
    if (count < 0 || count > std::numeric_limits<uint32_t>::max())
        throw EWriteError(Format("A value of %lld bytes cannot be stored", static_cast<long long>(count)));
    WriteU32(static_cast<uint32_t>(count));
}

void TBinaryObjectWriter::WriteSignature()
{
    Write("TPF0", 4);
}

void TBinaryObjectWriter::BeginComponent(
    uint8_t flags, int32_t childPos, const std::string& className, const std::string& name)
{
    // Without flags there is no prefix byte, and the head starts with the class name. The high
    // four bits of 0xF0 mark the prefix, and childPos is stored just when its flag is set.
    if (flags != 0) {
        WriteByte(static_cast<uint8_t>(0xF0 | (flags & 0x0F)));
        if (flags & FilerFlagBit(ffChildPos))
            WriteInteger(childPos);
    }
    WriteStr(className);
    WriteStr(name);
}

// Picks the narrowest tag that holds the value: 127 takes vaInt8, while 200 takes vaInt16 with the
// bytes C8 00. Negative values are stored in two's complement, so -1 is the single byte FF.
void TBinaryObjectWriter::WriteInteger(int64_t value)
{
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        WriteByte(static_cast<uint8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        WriteU16(static_cast<uint16_t>(value));
    } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(vaInt32);
        WriteU32(static_cast<uint32_t>(value));
    } else {
        WriteValue(vaInt64);
        WriteU64(static_cast<uint64_t>(value));
    }
}

void TBinaryObjectWriter::WriteString(const std::string& value)
{
    // One length byte covers up to 255 characters; from 256 on, the long form with a 32-bit count
    // is needed.
    if (value.size() <= 255) {
        WriteValue(vaString);
        WriteStr(value);
        return;
    }
    WriteValue(vaLString);
    WriteCount(static_cast<int64_t>(value.size()));
    Write(value.data(), static_cast<int64_t>(value.size()));
}

// These four words, in any letter case, become a bare tag with no payload. Other identifiers keep
// their spelling after vaIdent.
void TBinaryObjectWriter::WriteIdent(const std::string& ident)
{
    if (SameText(ident, "nil"))
        WriteValue(vaNil);
    else if (SameText(ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TBinaryObjectWriter::WriteSet(const std::vector<std::string>& members)
{
    WriteValue(vaSet);
    // Empty members are left out because a zero length byte is what ends the set.
    for (const std::string& member : members)
        if (!member.empty())
            WriteStr(member);
    WriteByte(0);
}

void TBinaryObjectWriter::WriteBinary(const void* buffer, int64_t count)
{
    WriteValue(vaBinary);
    WriteCount(count);
    Write(buffer, count);
}

// Splits the number into sign, exponent and 64-bit mantissa, the reverse of ReadExtended. For 1.0,
// frexp gives 0.5 and 1, so the exponent is 16383 and the mantissa 2^63. Zero keeps both at 0, and
// signbit preserves the sign of -0.0.
void TBinaryObjectWriter::WriteExtended(long double value)
{
    uint8_t bytes[10] = {};
    bool negative = std::signbit(value);
    long double magnitude = std::fabs(value);
    uint64_t mantissa = 0;
    int exponent = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        // The bit below the top one is set so that the reader finds a remainder after its shift
        // and sees NaN; infinity has the top bit alone.
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (magnitude != 0) {
        int binary = 0;
        long double fraction
            = std::frexp(magnitude, &binary); // magnitude = fraction * 2^binary, 0.5 <= fraction < 1
        exponent = binary - 1 + 16383;
        // Too small for a normal exponent: the mantissa is scaled by the fixed power that the
        // reader undoes for exponent 0, at the cost of leading zero bits.
        if (exponent <= 0) {
            mantissa = static_cast<uint64_t>(std::ldexp(magnitude, 16382 + 63));
            exponent = 0;
        } else {
            mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        }
    }
    std::memcpy(bytes, &mantissa, 8);
    uint16_t top = static_cast<uint16_t>(exponent | (negative ? 0x8000 : 0));
    bytes[8] = static_cast<uint8_t>(top);
    bytes[9] = static_cast<uint8_t>(top >> 8);
    WriteValue(vaExtended);
    Write(bytes, 10);
}

void TBinaryObjectWriter::WriteWideString(const std::u16string& value)
{
    WriteValue(vaWString);
    WriteCount(static_cast<int64_t>(value.size()));
    for (char16_t unit : value)
        WriteU16(static_cast<uint16_t>(unit));
}

// Text beyond 255 bytes is cut, so the length byte matches what follows. An empty text is a single
// 0 byte.
void TBinaryObjectWriter::WriteStr(const std::string& value)
{
    size_t length = std::min<size_t>(value.size(), 255);
    WriteByte(static_cast<uint8_t>(length));
    Write(value.data(), static_cast<int64_t>(length));
}

} // namespace vcl
