/*
 * Turns a cursor's frames and timed steps into a CSS stylesheet, and a set of such cursors into an
 * HTML page for trying them. CursorStylesheet makes each used frame's declarations once, then
 * writes either a plain rule or an @keyframes block with a rule that plays it, taking offsets from
 * KeyframeOffset and the duration from CycleMilliseconds. Both numbers come from integer long
 * division, so floating point plays no part. CursorStylesheet and CursorPage insert names
 * unescaped, so a name must already be an identifier such as CssName returns. The functions share
 * no mutable state.
 */
#include "tools/anicursor/formats/CssAnimation.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace anicursor {

namespace {

// Plain range tests keep this to ASCII whatever the locale. Each byte of a multi-byte UTF-8
// character fails, so a two-byte letter becomes two underscores in CssName.
bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Words that an animation name cannot be: the CSS-wide keywords, "default", "none" (no
// animation), and the keywords of the other parts of the animation shorthand, which it reads
// as those ("animation: linear 1s step-end infinite" has two timing functions and no name);
// compared without case as CSS compares them.
bool IsReservedWord(const std::string& name)
{
    // The array's size must follow the list: a size too large would add empty entries, which match
    // an empty name.
    static constexpr std::array<std::string_view, 25> Words { "none", "initial", "inherit", "unset", "revert",
        "revert-layer", "default", "auto", "linear", "ease", "ease-in", "ease-out", "ease-in-out",
        "step-start", "step-end", "infinite", "normal", "reverse", "alternate", "alternate-reverse",
        "forwards", "backwards", "both", "running", "paused" };
    std::string lower(name);
    // std::tolower needs a value that fits unsigned char. CssName calls this after replacing all
    // other characters, so only ASCII arrives here.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    return std::find(Words.begin(), Words.end(), lower) != Words.end();
}

// numerator / denominator in decimal, rounded half up to decimals places, trailing zeros (and
// a trailing point) left out. numerator * 10 and denominator * 10 fit in 64 bits.
std::string DecimalQuotient(uint64_t numerator, uint64_t denominator, int decimals)
{
    // Long division, one digit a round. rest stays below denominator, so rest * 10 / denominator
    // is a single digit from 0 to 9. The denominator must not be 0.
    uint64_t whole = numerator / denominator, rest = numerator % denominator;
    std::string fraction;
    for (int i = 0; i < decimals; ++i) {
        rest *= 10;
        fraction += char('0' + rest / denominator);
        rest %= denominator;
    }
    // Tests 2 * rest >= denominator without the doubling, which could overflow. For 50 / 3 to 6
    // places the digits are 16.666666 with rest 2; 2 >= 1 rounds up to 16.666667.
    if (rest >= denominator - rest) {
        size_t i = fraction.size();
        // The carry turns trailing nines into zeros and moves left. 2999 / 1000 to 2 places gives
        // 2.99 with rest 900, so both nines become 0, whole becomes 3, and trimming leaves "3".
        while (i > 0 && fraction[i - 1] == '9')
            fraction[--i] = '0';
        if (i == 0)
            ++whole;
        else
            ++fraction[i - 1];
    }
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return std::to_string(whole) + (fraction.empty() ? "" : "." + fraction);
}

// Starts at 1 so that 0 counts as one digit; 100 gives 3.
int DecimalDigits(uint64_t value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The URL goes in unchanged, so it must hold no double quote, backslash or line break.
std::string Quoted(const std::string& url)
{
    return "url(\"" + url + "\")";
}

// The double quote is replaced as well because CursorPage also puts the result into double-quoted
// attributes.
std::string HtmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The first step that shows for some time, else the first.
const TCssStep& FirstShown(const std::vector<TCssStep>& steps)
{
    // When no step has any time the first is taken; at(0) throws on an empty list, which is how
    // CursorStylesheet rejects a cursor without steps.
    auto shown
        = std::find_if(steps.begin(), steps.end(), [](const TCssStep& step) { return step.Jiffies != 0; });
    return shown == steps.end() ? steps.at(0) : *shown;
}

uint64_t CycleJiffies(const std::vector<TCssStep>& steps)
{
    uint64_t total = 0;
    for (const TCssStep& step : steps)
        total += step.Jiffies;
    return total;
}

} // namespace

// "my cursor" gives my_cursor, "2x" gives _2x and "None" gives _None. Different stems can give one
// name: "a b" and "a.b" both become a_b.
std::string CssName(const std::string& stem)
{
    std::string name = stem;
    for (char& c : name)
        if (!IsNameCharacter(c))
            c = '_';
    // An identifier may not begin with a digit or with a hyphen and a digit, and two leading
    // hyphens are kept out too. The test for a lone "-" comes first, so name[1] is a real
    // character when it is read.
    bool startsWrong = name.empty() || name == "-" || IsDigit(name[0])
        || (name[0] == '-' && (IsDigit(name[1]) || name[1] == '-'));
    if (startsWrong || IsReservedWord(name))
        name.insert(name.begin(), '_');
    return name;
}

// total must not be 0, and start * 1000 must fit in 64 bits, as DecimalQuotient multiplies once
// more by 10. Start 10 of 30 jiffies gets 2 + 2 decimals: 1000 / 30 gives "33.3333%".
std::string KeyframeOffset(uint64_t start, uint64_t total)
{
    // Rounded to d decimals of a percent, an offset is within 0.5 * 10^-(d + 2) of the cycle,
    // which is less than 10^-4 jiffies when 10^(d - 2) is above the number of jiffies.
    return DecimalQuotient(start * 100, total, DecimalDigits(total) + 2) + "%";
}

// A jiffy is 1/60 s, or 50/3 ms, so multiplying first keeps the value exact until the final
// rounding: 6 jiffies give "100ms", 1 gives "16.666667ms".
std::string CycleMilliseconds(uint64_t jiffies)
{
    return DecimalQuotient(jiffies * 50, 3, 6) + "ms";
}

// The order matters, as the last declaration that a browser understands wins: the plain url() is
// the fallback, then the prefixed image-set, then the standard one. All carry the same hotspot,
// and the closing "auto" is the keyword that CSS requires after cursor images.
std::string CursorDeclarations(const TCssFrame& frame)
{
    std::string hotspot = vcl::Format(" %d %d, auto", frame.HotspotX, frame.HotspotY);
    std::string out = "cursor: " + Quoted(frame.Image.Url) + hotspot + ";";
    if (frame.Double) {
        std::string set
            = "image-set(" + Quoted(frame.Image.Url) + " 1x, " + Quoted(frame.Double->Url) + " 2x)";
        out += " cursor: -webkit-" + set + hotspot + "; cursor: " + set + hotspot + ";";
    }
    return out;
}

// Steps of no time are ignored: frames 0, 1, 0 with times 5, 0, 5 never show frame 1 and count as
// still. Frames are compared by index, not by picture. A cycle of 0 jiffies gives false, which
// keeps a zero total away from KeyframeOffset.
bool CssAnimates(const std::vector<TCssStep>& steps)
{
    if (steps.size() < 2 || CycleJiffies(steps) == 0)
        return false;
    size_t frame = FirstShown(steps).Frame;
    return std::any_of(steps.begin(), steps.end(),
        [&](const TCssStep& step) { return step.Jiffies != 0 && step.Frame != frame; });
}

// Makes two passes over the steps: the first checks the limits and prepares the texts, the second
// writes. Too long a cycle or too large a sheet throws before any output is built.
std::string CursorStylesheet(
    const std::string& name, const std::vector<TCssFrame>& frames, const std::vector<TCssStep>& steps)
{
    const TCssFrame& first = frames.at(FirstShown(steps).Frame);
    if (!CssAnimates(steps))
        return "." + name + " {\n  " + CursorDeclarations(first) + "\n}\n";
    // Each frame's declarations are made once, however many steps show it.
    std::vector<std::optional<std::string>> declarations(frames.size());
    // bytes is an estimate. The name appears three times (keyframes, class and animation), 100
    // allows for the fixed text, and KeyframeBytes for the offset, braces and spaces of one
    // keyframe.
    uint64_t total = 0, bytes = 3 * name.size() + 100;
    constexpr uint64_t KeyframeBytes = 32;
    for (const TCssStep& step : steps) {
        total += step.Jiffies;
        // Tested after each addition, so the total is known to be within the limit before any
        // offset is multiplied from it.
        if (total > MaxCssCycleJiffies)
            throw vcl::Exception(
                vcl::Format("its cycle is longer than the %llu jiffies that a stylesheet holds",
                    static_cast<unsigned long long>(MaxCssCycleJiffies)));
        // at() throws for a frame number out of range, and since declarations and frames have
        // equal length, the plain indexing afterwards is in range. This covers steps of no time
        // too.
        std::optional<std::string>& text = declarations.at(step.Frame);
        if (!text)
            text = CursorDeclarations(frames[step.Frame]);
        bytes += step.Jiffies != 0 ? text->size() + KeyframeBytes : 0;
    }
    // Counts the two further texts beyond the timed steps: the 100% keyframe and the rule itself.
    bytes += 2 * (declarations[FirstShown(steps).Frame]->size() + KeyframeBytes);
    if (bytes > MaxStylesheetBytes)
        throw vcl::Exception(
            vcl::Format("its stylesheet would take some %llu bytes, more than the %llu written at most",
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(MaxStylesheetBytes)));
    // Under step-end each keyframe holds until the next one; a step shown for no time has none.
    std::string out;
    // Comes after the size check, so memory is never reserved for a sheet that is refused.
    out.reserve(static_cast<size_t>(bytes));
    out += "@keyframes " + name + " {\n";
    uint64_t start = 0;
    const TCssStep* last = nullptr;
    for (const TCssStep& step : steps) {
        if (step.Jiffies == 0)
            continue;
        // Times of 6, 0 and 12 jiffies make a total of 18 and give keyframes at 0% and 33.3333%;
        // the middle step writes nothing and does not move start.
        out.append("  ")
            .append(KeyframeOffset(start, total))
            .append(" { ")
            .append(*declarations[step.Frame])
            .append(" }\n");
        start += step.Jiffies;
        last = &step;
    }
    // Repeats the last shown step to close the cycle; without it the browser would build the 100%
    // keyframe from the element's own cursor. last is set, because CssAnimates returned true only
    // for a cursor with timed steps.
    out.append("  100% { ").append(*declarations[last->Frame]).append(" }\n}\n");
    // The rule also names a still cursor, the first one shown, which applies wherever the
    // animation does not run.
    out.append(".").append(name).append(" {\n  ").append(*declarations[FirstShown(steps).Frame]);
    out.append("\n  animation: ")
        .append(name)
        .append(" ")
        .append(CycleMilliseconds(total))
        .append(" step-end infinite;\n}\n");
    return out;
}

// Packs three bytes into 24 bits and cuts them into four 6-bit indices. Missing bytes count as
// zero bits and their places become '=': the single byte 0x4D gives indices 19 and 16, so "TQ==".
// Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes reserve 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t { bytes[i] } << 16;
        if (i + 1 < bytes.size())
            group |= uint32_t { bytes[i + 1] } << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        out += Alphabet[(group >> 18) & 63];
        out += Alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? Alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[group & 63] : '=';
    }
    return out;
}

std::string PngDataUri(const std::vector<uint8_t>& png)
{
    return "data:image/png;base64," + Base64(png);
}

// Each cursor appears twice, first in the head for its stylesheet and then in the body as a box
// that shows it.
std::string CursorPage(const std::vector<TCssPageCursor>& cursors)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Cursors</title>\n";
    // A cursor with Inline text is embedded, any other is linked through Stylesheet. Inline goes
    // in unescaped, since entities are not decoded inside a style element, so it must not contain
    // a closing style tag.
    for (const TCssPageCursor& cursor : cursors)
        out += cursor.Inline.empty()
            ? "<link rel=\"stylesheet\" href=\"" + HtmlText(cursor.Stylesheet) + "\">\n"
            : "<style>\n" + cursor.Inline + "</style>\n";
    out += "<style>\n"
           "body { font: 14px sans-serif; margin: 16px; background: #eef0f3; color: #222; }\n"
           ".cursors { display: grid; grid-template-columns: repeat(auto-fill, minmax(170px, 1fr)); gap: "
           "12px; }\n"
           ".cursors > div { min-height: 130px; padding: 8px; background: #fff; border: 1px solid #c8ccd2;\n"
           "  border-radius: 6px; display: flex; flex-direction: column; align-items: center;\n"
           "  justify-content: center; gap: 6px; text-align: center; overflow-wrap: anywhere; }\n"
           ".cursors img { image-rendering: pixelated; }\n"
           ".cursors span { color: #666; font-size: 12px; }\n"
           "</style>\n</head>\n<body>\n";
    out += vcl::Format("<h1>%zu cursor%s</h1>\n<p>Hover over a box to see its cursor.</p>\n", cursors.size(),
        cursors.size() == 1 ? "" : "s");
    out += "<div class=\"cursors\">\n";
    for (const TCssPageCursor& cursor : cursors) {
        // The class ties the box to the rule that CursorStylesheet writes for the same name, which
        // is what changes the pointer over it. Two cursors with one name would share their rules,
        // the later sheet winning.
        out += "<div class=\"" + cursor.Name + "\"><img src=\"" + HtmlText(cursor.Preview.Url)
            + "\" alt=\"\" width=\"" + std::to_string(cursor.Preview.Width) + "\" height=\""
            + std::to_string(cursor.Preview.Height) + "\"><code>" + cursor.Name + "</code>";
        if (!cursor.Title.empty())
            out += "<span>" + HtmlText(cursor.Title) + "</span>";
        out += "</div>\n";
    }
    out += "</div>\n</body>\n</html>\n";
    return out;
}

} // namespace anicursor
