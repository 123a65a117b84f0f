/*
 * Carries a command from its arguments to its messages. Parse sorts the words into operands, flags
 * and values, which the other queries then read. The active backend's message boxes are answered
 * by adding their texts to one list for the whole process; a load whose fields are refused moves
 * them into its error, and Refused prints those still held. Loading takes the bytes first, wraps a
 * static icon if asked, and only then sets the cursor's fields. The text functions walk their
 * input byte by byte, those for JSON and for plain lines with Utf8Sequence as their judge of what
 * is valid.
 */
#include "tools/anicursor/CliSupport.h"

#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorFile.h"
#include "tools/anicursor/OutputFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

TArguments::TArguments(std::set<std::string> flags, std::set<std::string> options)
    : FFlags(std::move(flags))
    , FOptions(std::move(options))
{
}

bool TArguments::Parse(const std::vector<std::string>& args)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are operands, being shorter than two characters. A bare
        // "-5" is looked up as an option, so it can be an operand only after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            FOperands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (FFlags.count(arg) != 0) {
            FSetFlags.insert(arg);
        } else if (FOptions.count(arg) != 0) {
            if (i + 1 == args.size()) {
                FError = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--step -5" gives "-5" and
            // even "--" can be a value. When an option is repeated, the last value wins.
            FValues[arg] = args[++i];
        } else {
            FError = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::optional<std::string> TArguments::Value(const std::string& name) const
{
    auto found = FValues.find(name);
    if (found == FValues.end())
        return std::nullopt;
    return found->second;
}

bool TArguments::OneCursorFile()
{
    if (FOperands.size() == 1)
        return true;
    FError = FOperands.empty() ? "no cursor file given" : "more than one cursor file given";
    return false;
}

bool TArguments::Integer(const std::string& name, int fallback, int& value)
{
    // An absent option is no error and gives the fallback; an option given with an empty value is
    // present, and ParseInteger refuses it.
    auto text = Value(name);
    if (!text) {
        value = fallback;
        return true;
    }
    if (!ParseInteger(*text, value)) {
        FError = name + " wants an integer, not '" + *text + "'";
        return false;
    }
    return true;
}

int UsageError(const char* usage, const std::string& problem)
{
    // The problem may quote an argument as the user typed it, so it is escaped; the usage line is
    // printed as it stands.
    std::fprintf(stderr, "anicursor: %s\nusage: anicursor %s\n", PrintableText(problem).c_str(), usage);
    return ExitUsage;
}

int Refused(const std::string& what)
{
    // Held box texts go out first, so what the reader reported stands above the refusal.
    ReportMessageBoxes();
    std::fprintf(stderr, "anicursor: %s\n", PrintableText(what).c_str());
    return ExitRefused;
}

bool ParseInteger(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12x" stops at the x and fails, though value then already
    // holds 12. Callers may use value only after true. A number too large for int fails as well.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseColor(const std::string& text, vcl::TColor& color)
{
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Counting the digits first rules out short forms such as "F00", which from_chars would accept
    // as a number.
    if (hex.size() != 6)
        return false;
    uint32_t rgb = 0;
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    if (ec != std::errc() || ptr != hex.data() + hex.size())
        return false;
    // The casts keep the low byte of each shift: FF8000 gives red FF, green 80 and blue 00.
    color = vcl::RGB(
        static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    return true;
}

// A list inside a function is made on its first use, so a box shown early finds it ready.
static std::vector<std::string>& HeldMessageBoxes()
{
    static std::vector<std::string> texts;
    return texts;
}

void UseHeadlessBackend()
{
    if (vcl::Headless() == nullptr)
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    // This must follow SetWidgetset, because the handler is set on whichever widgetset is active
    // at the time. It also runs when the headless one was already there.
    HoldMessageBoxes();
}

void HoldMessageBoxes()
{
    vcl::Widgetset().SetUnattended([](const std::string& text) { HeldMessageBoxes().push_back(text); });
}

std::string TakeMessageBoxes()
{
    std::string joined;
    for (const std::string& text : HeldMessageBoxes())
        joined += (joined.empty() ? "" : ": ") + text;
    // Emptying the list keeps a text from being reported a second time, with a later file or by
    // ReportMessageBoxes.
    HeldMessageBoxes().clear();
    return joined;
}

void ReportMessageBoxes()
{
    for (const std::string& text : HeldMessageBoxes())
        std::fprintf(stderr, "anicursor: %s\n", PrintableText(text).c_str());
    HeldMessageBoxes().clear();
}

std::string ReaderMessage(const std::exception& error)
{
    std::string message = "Error reading cursor file";
    if (error.what() != nullptr && error.what()[0] != '\0')
        message += std::string(": ") + error.what();
    return message;
}

TLoadedCursor LoadCursorFile(const std::string& fileName, bool iconFiles)
{
    std::unique_ptr<vcl::TFileStream> file;
    try {
        file = std::make_unique<vcl::TFileStream>(fileName, vcl::fmOpenRead);
    } catch (const std::exception& error) {
        // A file that cannot be opened never reaches the reader, so Error is the open error alone,
        // without the reader's prefix.
        TLoadedCursor loaded;
        loaded.Error = loaded.Reason = error.what();
        return loaded;
    }
    return LoadCursorFile(*file, iconFiles);
}

TLoadedCursor LoadCursorFile(vcl::TStream& file, bool iconFiles)
{
    TLoadedCursor loaded;
    auto cursor = std::make_unique<ANICursorList::TANICursor>();
    try {
        cursor->LoadData(&file);
        // The kind of file is told by its bytes, not by its name, and before SetFields, which
        // would otherwise be given a bare icon.
        if (iconFiles && IsIconFile(cursor->DataBytes(), static_cast<size_t>(cursor->DataSize()))) {
            // The wrapped copy is complete before the first cursor is replaced, since it is made
            // from that cursor's bytes.
            std::vector<uint8_t> ani
                = OneStepCursor(cursor->DataBytes(), static_cast<size_t>(cursor->DataSize()));
            // A cursor's data is given once, so the one-step cursor gets a cursor of its own.
            cursor = std::make_unique<ANICursorList::TANICursor>();
            cursor->LoadData(ani.data(), static_cast<int64_t>(ani.size()));
            loaded.Static = true;
        }
    } catch (const std::exception& error) {
        loaded.Error = loaded.Reason = error.what();
        return loaded;
    }
    try {
        cursor->SetFields(&loaded.Read);
    } catch (const std::exception& error) {
        // The most exact reason comes first: for a wrapped icon the exception's text, else the
        // reader's report, else the exception's text if it has one, else a fixed phrase.
        loaded.Reason = loaded.Static         ? std::string("no icon image: ") + error.what()
            : !loaded.Read.Reason.empty()     ? loaded.Read.Reason
            : error.what() && error.what()[0] ? error.what()
                                              : "the reader refused it";
        // Taking the boxes here puts their text before the reason, as in "Error reading cursor
        // file: not a RIFF file". With no box shown, the same prefix is supplied.
        std::string shown = TakeMessageBoxes();
        loaded.Error
            = (shown.empty() ? std::string("Error reading cursor file") : shown) + ": " + loaded.Reason;
        return loaded;
    }
    // The cursor is handed over only once its fields are set, so a null Cursor is the sign of
    // every failure above. Boxes shown during a successful load stay held for the caller.
    loaded.Cursor = std::move(cursor);
    return loaded;
}

namespace {

std::string EscapedText(const std::string& text, bool quoted)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned type, bytes from 0x80 up could be negative and pass for control
        // characters below 0x20.
        auto c = static_cast<unsigned char>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // With the backslash doubled, a text that really contains \x0A comes out as \\x0A and
        // differs from an escaped line feed.
        if (quoted && (c == '"' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += vcl::Format("\\x%02X", static_cast<unsigned>(c));
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // A C1 control in UTF-8, which terminals act on as they act on its C0 kin.
            out += vcl::Format("\\xC2\\x%02X", static_cast<unsigned>(next));
            // The second byte was written with the first: C2 9B gives \xC2\x9B and the loop goes
            // on after both.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string PrintableText(const std::string& text)
{
    return EscapedText(text, false);
}

std::string QuotedText(const std::string& utf8)
{
    return "\"" + EscapedText(utf8, true) + "\"";
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none does.
static size_t Utf8Sequence(const std::string& text, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so neither
    // starts a sequence. A stray continuation byte gives 0 too.
    size_t length = lead < 0x80        ? 1
        : lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF ? 3
        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                       : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    unsigned char second = length > 1 ? byte(i + 1) : 0;
    // These second bytes look like continuations but are not valid: after E0 and F0 they make
    // overlong forms, after ED surrogates, and after F4 values above U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        size_t length = Utf8Sequence(utf8, i);
        if (length == 0) {
            // Each invalid byte gets its own U+FFFD and the scan resumes at the next one, so a
            // cut-off E2 82 becomes two of them and no valid character after it is swallowed.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(utf8, i, length);
            i += length;
            continue;
        }
        char c = utf8[i++];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += vcl::Format("\\u%04x", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
    return out + "\"";
}

std::string PrintableLine(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length = Utf8Sequence(utf8, i);
        auto lead = static_cast<unsigned char>(utf8[i]);
        auto second = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        auto third = i + 2 < utf8.size() ? static_cast<unsigned char>(utf8[i + 2]) : 0;
        // Length 2 covers the C1 controls C2 80 to C2 9F; length 3 covers U+2028 and U+2029, which
        // are E2 80 A8 and E2 80 A9. A sequence gives one space, however many bytes it has.
        bool control = length == 1 ? lead < 0x20 || lead == 0x7F
            : length == 2          ? lead == 0xC2 && second <= 0x9F
            : length == 3          ? lead == 0xE2 && second == 0x80 && (third == 0xA8 || third == 0xA9)
                                   : false;
        if (length == 0)
            out += "\xEF\xBF\xBD";
        else if (control)
            out += ' ';
        else
            out.append(utf8, i, length);
        i += length == 0 ? 1 : length;
    }
    return out;
}

} // namespace anicursor
