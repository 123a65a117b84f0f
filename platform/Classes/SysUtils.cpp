/*
 * Supplies formatting, case changes, conversion between Windows-1252 and UTF-8, and the splitting
 * of file names. The two conversions share one table of 32 characters: AnsiToUtf8 indexes it by
 * byte, while Utf8ToAnsi decodes with Utf8At and has AnsiOf search the table backwards. Both path
 * functions cut at the index that NameStart finds. No function keeps state between calls, and
 * letter case is worked out on ASCII ranges, so the locale plays no part.
 */
#include "platform/Classes/SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vcl {

Exception::Exception(std::string message)
    : FMessage(std::move(message))
{
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string UpperCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string LowerCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The sizes are compared first because std::equal walks b for as long as a lasts and would run
// past the end of a shorter b.
bool SameText(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Formats twice: the first pass has no buffer and just measures, the second writes. A negative
// length (a formatting error) or a zero one gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A va_list is used up by the call that reads it, so the measuring pass works on a copy and
    // args stays fresh for the second pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    if (length > 0) {
        // One byte more than the text, because vsnprintf also writes a terminating zero; the
        // second resize drops it again.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return result;
}

namespace {

// The characters of 0x80 .. 0x9F; every other byte is the Latin-1 code point of its value.
constexpr char16_t Windows1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// The reverse of the table: U+20AC is found at index 0 and gives byte 0x80. U+0081 is in the table
// and survives, but U+0080 is not and becomes '?'.
char AnsiOf(char32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (size_t i = 0; i < 32; ++i)
        if (Windows1252High[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

// The code point of the well-formed UTF-8 sequence at text[i] and its length, or a length of
// 0 when none starts there (overlong forms, surrogates and values past U+10FFFF included).
std::pair<char32_t, size_t> Utf8At(const std::string& text, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // The lead byte fixes the length. Starting at 0xC2 keeps out 0xC0 and 0xC1, which could begin
    // nothing but overlong two-byte forms.
    size_t length = lead < 0x80        ? 1
        : lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF ? 3
        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                       : 0;
    if (length == 0 || i + length > text.size())
        return { 0, 0 };
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return { 0, 0 };
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return { 0, 0 };
    return { code, length };
}

} // namespace

std::string AnsiToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        char32_t code = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Three bytes are enough for the rest, since the largest code in the table is 0x2122.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [code, length] = Utf8At(text, i);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        out += AnsiOf(code);
        i += length;
    }
    return out;
}

// Index of the first character after the last separator, or 0 without one. With "a/b.cur" it is 2,
// so the path is "a/" and the name "b.cur"; a trailing separator leaves the name empty.
static size_t NameStart(const std::string& fileName)
{
    size_t slash = fileName.find_last_of("/\\:");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string ExtractFileName(const std::string& fileName)
{
    return fileName.substr(NameStart(fileName));
}

std::string ExtractFilePath(const std::string& fileName)
{
    return fileName.substr(0, NameStart(fileName));
}

bool DeleteFile(const std::string& fileName)
{
    return ::unlink(fileName.c_str()) == 0;
}

} // namespace vcl
