#pragma once

#include <cstdint>

namespace vcl {

// The tag byte before every value of a binary form stream ("TPF0"), numbered as the
// platform's classes unit numbers them.
enum class TValueType : uint8_t {
    vaNull = 0x00,
    vaList = 0x01,
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaExtended = 0x05,
    vaString = 0x06,
    vaIdent = 0x07,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaBinary = 0x0A,
    vaSet = 0x0B,
    vaLString = 0x0C,
    vaNil = 0x0D,
    vaCollection = 0x0E,
    vaSingle = 0x0F,
    vaCurrency = 0x10,
    vaDate = 0x11,
    vaWString = 0x12,
    vaInt64 = 0x13,
    vaUTF8String = 0x14,
    vaUString = 0x15,
    vaQWord = 0x16,
};
using enum TValueType;

// The flags of a component's prefix byte (F0 | flags).
enum class TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using enum TFilerFlag;

constexpr uint8_t FilerFlagBit(TFilerFlag flag)
{
    return static_cast<uint8_t>(flag);
}

// Deeper nesting of lists, collections or components than this is refused: no real form comes
// near it, and a hostile one must not exhaust the stack.
constexpr int MaxFormNesting = 200;

} // namespace vcl
