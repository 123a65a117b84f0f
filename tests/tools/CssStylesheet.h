#pragma once

// Reading back what anicursor export css writes: the keyframes of a stylesheet and the cursor
// value of each, for the tests of the stylesheet and of a browser showing it.

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace anitest {

struct CssCursorValue {
    std::string Url;
    int HotspotX = -1;
    int HotspotY = -1;
    // The URL of the image for twice the density, where the value has an image-set().
    std::optional<std::string> DoubleUrl;
};

struct CssKeyframe {
    // The offset as written, without its '%'.
    std::string Percent;
    CssCursorValue Value;
};

// The cursor value of declarations "cursor: url("U") X Y, auto; [cursor: -webkit-image-set(...)
// X Y, auto; cursor: image-set(url("U") 1x, url("D") 2x) X Y, auto;]".
inline std::optional<CssCursorValue> ParseCursorDeclarations(const std::string& text)
{
    static const std::regex plain(R"re(^\s*cursor: url\("([^"]+)"\) (\d+) (\d+), auto;(.*)$)re");
    static const std::regex set(
        R"re(^ cursor: -webkit-image-set\(url\("([^"]+)"\) 1x, url\("([^"]+)"\) 2x\) (\d+) (\d+), auto; cursor: image-set\(url\("([^"]+)"\) 1x, url\("([^"]+)"\) 2x\) (\d+) (\d+), auto;\s*$)re");
    std::smatch m;
    if (!std::regex_match(text, m, plain))
        return std::nullopt;
    CssCursorValue value { m[1], std::stoi(m[2]), std::stoi(m[3]), std::nullopt };
    std::string rest = m[4];
    if (rest.find_first_not_of(' ') == std::string::npos)
        return value;
    std::smatch s;
    if (!std::regex_match(rest, s, set) || s[1] != value.Url || s[5] != value.Url || s[2] != s[6]
        || std::stoi(s[3]) != value.HotspotX || std::stoi(s[7]) != value.HotspotX
        || std::stoi(s[4]) != value.HotspotY || std::stoi(s[8]) != value.HotspotY)
        return std::nullopt;
    value.DoubleUrl = s[2];
    return value;
}

// What a stylesheet of one cursor says: its keyframes in order (none for a cursor that does not
// animate), the value of its class, and its animation; Error says what did not read.
struct CssCursorSheet {
    std::vector<CssKeyframe> Keyframes;
    std::optional<CssCursorValue> ClassValue;
    std::string AnimationName;
    std::string DurationMs;
    std::string Error;
};

inline CssCursorSheet ParseCursorSheet(const std::string& css, const std::string& name)
{
    CssCursorSheet sheet;
    static const std::regex keyframe(R"re(^  ([0-9.]+)% \{(.*) \}$)re");
    static const std::regex animation(R"re(^  animation: (\S+) ([0-9.]+)ms step-end infinite;$)re");
    std::vector<std::string> lines;
    for (size_t start = 0; start < css.size();) {
        size_t end = css.find('\n', start);
        if (end == std::string::npos)
            end = css.size();
        lines.push_back(css.substr(start, end - start));
        start = end + 1;
    }
    size_t i = 0;
    if (i < lines.size() && lines[i] == "@keyframes " + name + " {") {
        for (++i; i < lines.size() && lines[i] != "}"; ++i) {
            std::smatch m;
            std::optional<CssCursorValue> value;
            if (!std::regex_match(lines[i], m, keyframe) || !(value = ParseCursorDeclarations(m[2]))) {
                sheet.Error = "unreadable keyframe: " + lines[i];
                return sheet;
            }
            sheet.Keyframes.push_back({ m[1], *value });
        }
        ++i;
    }
    if (i + 2 >= lines.size() || lines[i] != "." + name + " {") {
        sheet.Error = "no rule of the class ." + name;
        return sheet;
    }
    sheet.ClassValue = ParseCursorDeclarations(lines[++i]);
    if (!sheet.ClassValue) {
        sheet.Error = "unreadable class value: " + lines[i];
        return sheet;
    }
    std::smatch m;
    if (std::regex_match(lines[i + 1], m, animation)) {
        sheet.AnimationName = m[1];
        sheet.DurationMs = m[2];
        ++i;
    }
    if (lines[i + 1] != "}" || i + 2 != lines.size())
        sheet.Error = "more after the class rule: " + lines[i + 1];
    return sheet;
}

// An offset written "12.345" as an exact fraction digits / 10^decimals of a percent.
struct CssDecimal {
    uint64_t Digits = 0;
    int Decimals = 0;
};
inline CssDecimal ParseCssDecimal(const std::string& text)
{
    CssDecimal d;
    bool fraction = false;
    for (char c : text) {
        if (c == '.') {
            fraction = true;
            continue;
        }
        d.Digits = d.Digits * 10 + static_cast<uint64_t>(c - '0');
        d.Decimals += fraction ? 1 : 0;
    }
    return d;
}

// Standard base64; empty when the text holds a character outside its alphabet.
inline std::vector<uint8_t> DecodeBase64(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        size_t value = alphabet.find(c);
        if (value == std::string::npos)
            return {};
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

} // namespace anitest
