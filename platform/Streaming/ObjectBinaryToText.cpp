/*
 * Turns a binary form into its text form while bounding how large the text may become. Convert
 * reads the signature and walks the root object; ReadObject, ReadPropList and ProcessValue then
 * call one another down through nested components, lists and collections, taking values from
 * FInput in stream order and appending to FOut. CheckGrowth measures FOut against a limit worked
 * out from the input's size, and MaxFormNesting bounds the depth separately. The output stream is
 * written once, after the whole conversion has succeeded.
 */
#include "platform/Streaming/ObjectBinaryToText.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TBinaryObjectReader.h"
#include "platform/Classes/TClassInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace vcl {

namespace {

// Binary to text: the layout and quoting of the platform's own converter.
class TBinaryToText {
public:
    // The size counts from the stream's present position; a position past the end counts as 0
    // bytes and leaves just the base allowance of MinTextLimit.
    explicit TBinaryToText(TStream* input)
        : FInput(input)
        , FInputSize(std::max<int64_t>(input->Size() - input->Position(), 0))
        , FLimit(MaxTextBytes(FInputSize))
    {
    }

    // Good for one call only, since the finished text is moved out of FOut.
    std::string Convert()
    {
        FInput.ReadSignature();
        ReadObject({}, 0);
        return std::move(FOut);
    }

private:
    // The indentation one level in; past MaxIndentColumns the text goes on at the same column,
    // so that deep nesting does not repeat the indentation on every line without bound.
    static std::string Deeper(const std::string& indent, size_t columns = 2)
    {
        return indent.size() >= MaxIndentColumns ? indent : indent + std::string(columns, ' ');
    }

    // The text may grow to a stated multiple of the binary form's size and no further.
    void CheckGrowth() const
    {
        // The test runs between pieces of output, so the text can pass the limit by whatever was
        // appended since the last test.
        if (FOut.size() > FLimit)
            throw ETextTooLarge(
                Format("The text form would be more than %d times the %lld bytes of the binary "
                       "form; it is refused",
                    TextBytesPerByte, static_cast<long long>(FInputSize)));
    }

    // Writes a header such as "inherited Button1: TButton[2]", then the properties, the children
    // and "end". The stream holds properties and children as two lists, one after the other, each
    // with its own end mark.
    void ReadObject(const std::string& indent, int depth)
    {
        if (depth > MaxFormNesting)
            throw EReadError("Form nesting is too deep");
        CheckGrowth();
        uint8_t flags = 0;
        int32_t childPos = -1;
        std::string className, name;
        FInput.BeginComponent(flags, childPos, className, name);
        FOut += indent;
        // The inherited flag is tested first, so a component that carries both flags is shown as
        // inherited.
        if (flags & FilerFlagBit(ffInherited))
            FOut += "inherited ";
        else if (flags & FilerFlagBit(ffInline))
            FOut += "inline ";
        else
            FOut += "object ";
        if (!name.empty())
            FOut += name + ": ";
        FOut += className;
        if (flags & FilerFlagBit(ffChildPos))
            FOut += "[" + std::to_string(childPos) + "]";
        FOut += "\n";
        ReadPropList(Deeper(indent), className, name, depth);
        while (!FInput.EndOfList())
            ReadObject(Deeper(indent), depth + 1);
        // EndOfList only looks ahead; this read takes the end mark itself. Left in place, it would
        // end the parent's list of children too early.
        FInput.ReadValue();
        FOut += indent + "end\n";
    }

    // Writes one "name = value" entry after another up to the end mark. The component's name
    // serves only the error message; collection items pass an empty class and name.
    void ReadPropList(
        const std::string& indent, const std::string& className, const std::string& name, int depth)
    {
        const TClassInfo* info = GetClass(className);
        while (!FInput.EndOfList()) {
            std::string property = FInput.ReadStr();
            // Tested before the value is read, because raw bytes would be taken for a value type
            // and its content. Without a known class there is nothing to test against.
            if (info != nullptr && info->IsRawProperty(property))
                throw EReadError(
                    Format("Cannot convert %s.%s to text: the property holds raw bytes, not values",
                        name.c_str(), property.c_str()));
            FOut += indent + property + " = ";
            ProcessValue(FInput.ReadValue(), indent, depth + 1);
        }
        FInput.ReadValue();
    }

    // The caller has already read the value type; each case reads the rest and ends its text with
    // a line break, so the next entry starts on its own line.
    void ProcessValue(TValueType type, const std::string& indent, int depth)
    {
        if (depth > MaxFormNesting)
            throw EReadError("Form nesting is too deep");
        CheckGrowth();
        switch (type) {
        case vaList: {
            FOut += "(";
            bool first = true;
            // A list states no count: a vaNull where an item's type would stand ends it.
            for (;;) {
                TValueType item = FInput.ReadValue();
                if (item == vaNull)
                    break;
                if (first)
                    FOut += "\n";
                first = false;
                FOut += Deeper(indent);
                ProcessValue(item, Deeper(indent), depth + 1);
            }
            FOut += indent + ")\n";
            return;
        }
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            FOut += std::to_string(FInput.ReadInt(type)) + "\n";
            return;
        case vaExtended:
            FOut += FloatText(FInput.ReadExtended()) + "\n";
            return;
        case vaString:
        case vaLString:
            FOut += Quoted(FInput.ReadString(type)) + "\n";
            return;
        case vaUTF8String:
            FOut += Quoted(CodePoints(FInput.ReadString(type))) + "\n";
            return;
        case vaWString:
        case vaUString: {
            // Each UTF-16 unit becomes a code of its own, so a character beyond U+FFFF appears as
            // its two surrogates, for example #55357#56832.
            std::u16string wide = FInput.ReadWideString(type);
            FOut += Quoted(std::u32string(wide.begin(), wide.end())) + "\n";
            return;
        }
        case vaIdent:
            FOut += FInput.ReadStr() + "\n";
            return;
        case vaFalse:
            FOut += "False\n";
            return;
        case vaTrue:
            FOut += "True\n";
            return;
        case vaNil:
            FOut += "nil\n";
            return;
        case vaBinary:
            ProcessBinary(indent);
            return;
        case vaSet: {
            FOut += "[";
            bool first = true;
            for (const std::string& member : FInput.ReadSet()) {
                if (!first)
                    FOut += ", ";
                first = false;
                FOut += member;
            }
            FOut += "]\n";
            return;
        }
        case vaCollection:
            ProcessCollection(indent, depth);
            return;
        default:
            throw EReadError(
                Format("Invalid property type from streamed property: %d", static_cast<int>(type)));
        }
    }

    void ProcessBinary(const std::string& indent)
    {
        static const char hex[] = "0123456789ABCDEF";
        std::vector<uint8_t> bytes = FInput.ReadBinary();
        FOut += "{\n";
        // Each line shows up to 32 bytes as 64 digits, high half first: 0x3A gives "3A". The
        // growth test is repeated per line because one value can hold many bytes.
        for (size_t done = 0; done < bytes.size(); done += 32) {
            CheckGrowth();
            FOut += Deeper(indent);
            for (size_t i = done; i < bytes.size() && i < done + 32; ++i) {
                FOut += hex[bytes[i] >> 4];
                FOut += hex[bytes[i] & 15];
            }
            FOut += "\n";
        }
        FOut += indent + "}\n";
    }

    // The line break comes before each item, so ">" directly follows the last "end" and an empty
    // collection is "<>".
    void ProcessCollection(const std::string& indent, int depth)
    {
        FOut += "<";
        while (!FInput.EndOfList()) {
            CheckGrowth();
            FOut += indent + "\n";
            FOut += Deeper(indent) + "item";
            TValueType type = FInput.ReadValue();
            // An integer ahead of the vaList is the item's index, shown as "item[3]"; after it the
            // list must follow.
            if (type != vaList) {
                FOut += "[" + std::to_string(FInput.ReadInt(type)) + "]";
                if (FInput.ReadValue() != vaList)
                    throw EReadError("Invalid value for property");
            }
            FOut += "\n";
            ReadPropList(Deeper(indent, 4), {}, {}, depth);
            FOut += Deeper(indent) + "end";
        }
        FInput.ReadValue();
        FOut += ">\n";
    }

    // UTF-8 bytes as code points; bytes that are not UTF-8 are shown one by one.
    static std::u32string CodePoints(const std::string& bytes)
    {
        std::u32string result;
        for (size_t i = 0; i < bytes.size();) {
            auto lead = static_cast<unsigned char>(bytes[i]);
            // The lead byte gives the number of bytes that follow it, with -1 for one that cannot
            // start a sequence. For E2 82 AC that is 2; the lead leaves 2, the next byte makes 2 *
            // 64 + 2 = 130, the last 130 * 64 + 44 = 8364.
            int extra = lead < 0x80 ? 0
                : lead >= 0xF8      ? -1
                : lead >= 0xF0      ? 3
                : lead >= 0xE0      ? 2
                : lead >= 0xC0      ? 1
                                    : -1;
            bool valid = extra >= 0 && i + static_cast<size_t>(extra) < bytes.size();
            char32_t point = extra <= 0 ? lead : lead & (0x3F >> extra);
            for (int k = 1; valid && k <= extra; ++k) {
                auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
                valid = (next & 0xC0) == 0x80;
                point = point << 6 | (next & 0x3F);
            }
            // One bad or cut-off sequence turns the whole string over to Latin1, including the
            // parts already decoded.
            if (!valid)
                return Latin1(bytes);
            result.push_back(point);
            i += static_cast<size_t>(extra) + 1;
        }
        return result;
    }

    static std::u32string Latin1(const std::string& bytes)
    {
        std::u32string result;
        // The cast keeps bytes from 0x80 up positive where char is signed: E9 becomes 233.
        for (char c : bytes)
            result.push_back(static_cast<unsigned char>(c));
        return result;
    }

    static std::string Quoted(const std::string& text) { return Quoted(Latin1(text)); }

    // Printable ASCII inside quotes (a quote doubled), everything else as #n outside them.
    static std::string Quoted(const std::u32string& text)
    {
        if (text.empty())
            return "''";
        std::string result;
        bool inString = false;
        for (char32_t c : text) {
            bool printable = c >= 32 && c < 127;
            // A quote is written only where printable and other characters meet, so a, CR, LF, b
            // gives 'a'#13#10'b'.
            if (printable != inString) {
                result += '\'';
                inString = printable;
            }
            if (!printable)
                result += "#" + std::to_string(static_cast<uint32_t>(c));
            else if (c == U'\'')
                result += "''";
            else
                result += static_cast<char>(c);
        }
        if (inString)
            result += '\'';
        return result;
    }

    // 21 significant digits carry an 80-bit extended value through text unchanged. The value 1
    // prints as "1", which would read back as an integer, so ".0" is added; 1e+21 has its "e" and
    // stays.
    static std::string FloatText(long double value)
    {
        if (!std::isfinite(value))
            throw EReadError("A float that is not a finite number has no text form");
        char text[64];
        std::snprintf(text, sizeof text, "%.21Lg", value);
        std::string result = text;
        if (result.find_first_of(".eE") == std::string::npos)
            result += ".0";
        return result;
    }

    static size_t MaxTextBytes(int64_t inputSize)
    {
        // A form of 1000 bytes may give 65536 + 32 * 1000 = 97536 bytes. The cap is the largest
        // length that one WriteBuffer call can be given.
        return static_cast<size_t>(std::min<int64_t>(
            MinTextLimit + TextBytesPerByte * inputSize, std::numeric_limits<int32_t>::max()));
    }

    // The deepest indentation written, in columns: 32 levels.
    static constexpr size_t MaxIndentColumns = 64;
    // Text is some two to five times the binary form; far more is a form made to be enlarged.
    static constexpr int TextBytesPerByte = 32;
    static constexpr int64_t MinTextLimit = int64_t { 64 } * 1024;

    TBinaryObjectReader FInput;
    // Stands before FLimit because members are initialised in this order and FLimit is worked out
    // from it.
    int64_t FInputSize;
    size_t FLimit;
    std::string FOut;
};

} // namespace

void ObjectBinaryToText(TStream* input, TStream* output)
{
    std::string text = TBinaryToText(input).Convert();
    // Pieces appended after the last growth test have not been measured, so the size is tested
    // again before it is narrowed to 32 bits.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError(Format("The text form is too large to write: %zu bytes, at most %d", text.size(),
            std::numeric_limits<int32_t>::max()));
    output->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace vcl
