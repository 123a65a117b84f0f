#pragma once

// Little-endian reads and writes and four-character codes, as RIFF, ICO/CUR, BMP and the form
// stream store their numbers. The one home of these helpers: every reader and writer uses them.

#include <cstdint>
#include <cstring>
#include <string>

namespace vcl {

inline uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t ReadLES32(const uint8_t* p)
{
    return static_cast<int32_t>(ReadLE32(p));
}

inline void WriteLE16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// Appends to a byte string, for writers that build their output in memory.
inline void AppendLE16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value));
    out.push_back(static_cast<char>(value >> 8));
}

inline void AppendLE32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
}

// A four-character code as a little-endian 32-bit number: FourCC("RIFF") equals ReadLE32 of
// the bytes "RIFF".
constexpr uint32_t FourCC(const char (&id)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0]))
        | static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// The four characters of a code, for messages.
inline std::string FourCCText(uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>(id >> (8 * i));
    return text;
}

} // namespace vcl
