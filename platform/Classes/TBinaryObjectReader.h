#pragma once

#include "platform/Classes/TStream.h"
#include "platform/Classes/TValueType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// The driver that reads the tagged values of a binary form stream ("TPF0"); the object graph
// (which component, which property) is the reader's business, not this one's. Every length
// read from the stream is checked against the bytes that remain before anything is allocated.
// Errors are EReadError. When the driver is freed, the stream is left just after the last
// byte it consumed.
class TBinaryObjectReader {
public:
    explicit TBinaryObjectReader(TStream* stream, int32_t bufferSize = 4096);
    ~TBinaryObjectReader();
    TBinaryObjectReader(const TBinaryObjectReader&) = delete;
    TBinaryObjectReader& operator=(const TBinaryObjectReader&) = delete;

    // Bytes consumed since the driver was made, and bytes left in the stream after them.
    int64_t Position() const { return FConsumed + (FCurrent - FStart); }
    int64_t Remaining() const { return FStreamLeft + (FEnd - FCurrent); }
    // Raises EReadError unless count is 0 or more and that many bytes remain.
    void CheckAvailable(int64_t count) const;

    void ReadSignature();
    // A component's head: its prefix flags (0 when it has none), its position among its
    // siblings (-1 when not stored), its class name and its name.
    void BeginComponent(uint8_t& flags, int32_t& childPos, std::string& className, std::string& name);

    TValueType NextValue();
    TValueType ReadValue();
    bool EndOfList() { return NextValue() == vaNull; }
    // A short string: one length byte and that many bytes, no tag.
    std::string ReadStr();

    // The payload of a value whose tag has been read.
    int64_t ReadInt(TValueType type);
    std::string ReadString(TValueType type);
    std::u16string ReadWideString(TValueType type);
    long double ReadExtended();
    std::vector<std::string> ReadSet();
    // The payload of vaBinary: a 32-bit count and that many bytes.
    std::vector<uint8_t> ReadBinary();

    // Exactly count raw bytes; raises, consuming nothing, when fewer remain.
    void Read(void* buffer, int64_t count);
    // One whole value, tag included; an unknown tag is an error rather than a guess.
    void SkipValue();

private:
    uint8_t ReadByte();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    void Fill();
    void SkipValue(int depth);

    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    const uint8_t* FStart = nullptr;
    const uint8_t* FCurrent = nullptr;
    const uint8_t* FEnd = nullptr;
    // Bytes that went through the buffer before FStart, and bytes not yet in the buffer.
    int64_t FConsumed = 0;
    int64_t FStreamLeft = 0;
    int64_t FOrigin = 0;
    bool FDirect = false;
};

} // namespace vcl
