#pragma once

#include "platform/Classes/TStream.h"
#include "platform/Classes/TValueType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// The driver that writes the tagged values of a binary form stream ("TPF0"), byte for byte
// as the platform's classes unit writes them. Output is buffered: FlushBuffer (which the
// filer calls at the end of a root) hands it to the stream; errors are EWriteError.
class TBinaryObjectWriter {
public:
    explicit TBinaryObjectWriter(TStream* stream, int32_t bufferSize = 4096);
    ~TBinaryObjectWriter();
    TBinaryObjectWriter(const TBinaryObjectWriter&) = delete;
    TBinaryObjectWriter& operator=(const TBinaryObjectWriter&) = delete;

    void FlushBuffer();

    void WriteSignature();
    // flags are the prefix flags (no prefix byte when 0); childPos is written with ffChildPos.
    void BeginComponent(
        uint8_t flags, int32_t childPos, const std::string& className, const std::string& name);
    void BeginList() { WriteValue(vaList); }
    void EndList() { WriteValue(vaNull); }
    void BeginProperty(const std::string& name) { WriteStr(name); }

    void WriteValue(TValueType type) { WriteByte(static_cast<uint8_t>(type)); }
    // The smallest of vaInt8, vaInt16, vaInt32 and vaInt64 that holds the value.
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    // vaString up to 255 bytes, vaLString beyond.
    void WriteString(const std::string& value);
    // vaIdent, except the words nil, False, True and Null, which have tags of their own.
    void WriteIdent(const std::string& ident);
    void WriteSet(const std::vector<std::string>& members);
    void WriteBinary(const void* buffer, int64_t count);
    void WriteExtended(long double value);
    void WriteWideString(const std::u16string& value);

    // A short string: a length byte and the bytes, cut to 255 as the platform cuts it.
    void WriteStr(const std::string& value);
    // Raw bytes, no tag and no length.
    void Write(const void* buffer, int64_t count);

private:
    void WriteByte(uint8_t value)
    {
        if (FBuffer.size() == FCapacity)
            FlushBuffer();
        FBuffer.push_back(value);
    }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteCount(int64_t count);

    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    size_t FCapacity;
};

} // namespace vcl
