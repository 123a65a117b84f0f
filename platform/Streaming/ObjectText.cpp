/*
 * Converts forms between binary and text in both directions. Towards text, TBinaryToText takes
 * values in stream order, recurses through components, lists and collections, and appends to one
 * string. Towards binary, TTextToBinary holds one current token, with its content in FTokenText,
 * FString, FInteger or FFloat; each Process method starts on the first token of its construct and
 * leaves on the first token after it. Both directions hold their result back until the conversion
 * has succeeded, so a failed conversion writes nothing to the output, and MaxFormNesting bounds
 * the recursion either way.
 */
#include "platform/Streaming/ObjectText.h"

#include "platform/Streaming/TBinaryObjectReader.h"
#include "platform/Streaming/TBinaryObjectWriter.h"
#include "platform/Streaming/TClassInfo.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vcl {

namespace {

// Binary to text: the layout and quoting of the platform's own converter.
class TBinaryToText {
public:
    explicit TBinaryToText(TStream* input)
        : FInput(input)
    {
    }

    // Empties FOut by moving it to the caller, so an instance converts one form only.
    std::string Convert()
    {
        FInput.ReadSignature();
        ReadObject({}, 0);
        return std::move(FOut);
    }

private:
    // Handles one component and, by recursion, its children, two columns further in. A header can
    // read "object Panel1: TPanel", or "object TPanel" when the component has no name, with the
    // position in brackets added when ffChildPos is set.
    void ReadObject(const std::string& indent, int depth)
    {
        if (depth > MaxFormNesting)
            throw EReadError("Form nesting is too deep");
        uint8_t flags = 0;
        int32_t childPos = -1;
        std::string className, name;
        FInput.BeginComponent(flags, childPos, className, name);
        FOut += indent;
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
        // The properties must be read to their end mark before the children, since the stream
        // keeps them in this order.
        ReadPropList(indent + "  ", className, name, depth);
        while (!FInput.EndOfList())
            ReadObject(indent + "  ", depth + 1);
        // Takes the end mark of the child list, which EndOfList has only looked at.
        FInput.ReadValue();
        FOut += indent + "end\n";
    }

    // Reads property names and values in turn until the end mark, then takes that mark. For
    // collection items the class and name are empty.
    void ReadPropList(
        const std::string& indent, const std::string& className, const std::string& name, int depth)
    {
        const TClassInfo* info = GetClass(className);
        while (!FInput.EndOfList()) {
            std::string property = FInput.ReadStr();
            // The refusal has to come before ReadValue, which would interpret the raw bytes as a
            // typed value.
            if (info != nullptr && info->IsRawProperty(property))
                throw EReadError(
                    Format("Cannot convert %s.%s to text: the property holds raw bytes, not values",
                        name.c_str(), property.c_str()));
            FOut += indent + property + " = ";
            ProcessValue(FInput.ReadValue(), indent, depth + 1);
        }
        FInput.ReadValue();
    }

    // Expects the value type to have been read and the text to stand just after "name = " or a
    // list item's indentation. Each case finishes the line it is on.
    void ProcessValue(TValueType type, const std::string& indent, int depth)
    {
        if (depth > MaxFormNesting)
            throw EReadError("Form nesting is too deep");
        switch (type) {
        case vaList: {
            FOut += "(";
            bool first = true;
            for (;;) {
                TValueType item = FInput.ReadValue();
                // List items follow one another without a count, and vaNull in the place of a type
                // closes the list. The mark is consumed by this same read, so no further read
                // follows the loop.
                if (item == vaNull)
                    break;
                if (first)
                    FOut += "\n";
                first = false;
                FOut += indent + "  ";
                ProcessValue(item, indent + "  ", depth + 1);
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
            std::u16string wide = FInput.ReadWideString(type);
            // UTF-16 units are widened one by one and surrogates are not joined: U+1F600 is shown
            // as #55357#56832. ProcessString writes the same two units back when it reads that
            // text.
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
        for (size_t done = 0; done < bytes.size(); done += 32) {
            FOut += indent + "  ";
            // The second test ends the last line early: 40 bytes give one line of 32 and one of 8.
            for (size_t i = done; i < bytes.size() && i < done + 32; ++i) {
                FOut += hex[bytes[i] >> 4];
                FOut += hex[bytes[i] & 15];
            }
            FOut += "\n";
        }
        FOut += indent + "}\n";
    }

    // Writes "<", the items and ">". Each item begins by ending the line before it, so the closing
    // ">" stands right behind the last "end".
    void ProcessCollection(const std::string& indent, int depth)
    {
        FOut += "<";
        while (!FInput.EndOfList()) {
            FOut += indent + "\n";
            FOut += indent + "  item";
            TValueType type = FInput.ReadValue();
            // An item may carry an index before its property list; only then is a second type
            // read, and it must be the vaList.
            if (type != vaList) {
                FOut += "[" + std::to_string(FInput.ReadInt(type)) + "]";
                if (FInput.ReadValue() != vaList)
                    throw EReadError("Invalid value for property");
            }
            FOut += "\n";
            ReadPropList(indent + "    ", {}, {}, depth);
            FOut += indent + "  end";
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
            // Counts the continuation bytes that the lead byte announces. Bytes 0x80 to 0xBF only
            // continue a sequence and those from 0xF8 up start none, so both give -1.
            int extra = lead < 0x80 ? 0
                : lead >= 0xF8      ? -1
                : lead >= 0xF0      ? 3
                : lead >= 0xE0      ? 2
                : lead >= 0xC0      ? 1
                                    : -1;
            bool valid = extra >= 0 && i + static_cast<size_t>(extra) < bytes.size();
            // The mask removes the length bits of the lead: for C3 A9 extra is 1, C3 & 0x1F is 3,
            // and 3 * 64 + 0x29 gives 233.
            char32_t point = extra <= 0 ? lead : lead & (0x3F >> extra);
            for (int k = 1; valid && k <= extra; ++k) {
                auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
                valid = (next & 0xC0) == 0x80;
                point = point << 6 | (next & 0x3F);
            }
            // The fallback covers the whole string, so its characters are not a mixture of decoded
            // text and single bytes.
            if (!valid)
                return Latin1(bytes);
            result.push_back(point);
            i += static_cast<size_t>(extra) + 1;
        }
        return result;
    }

    // Maps each byte to the code of the same number. Going through unsigned char keeps a byte such
    // as E9 at 233 instead of a huge code from a negative char.
    static std::u32string Latin1(const std::string& bytes)
    {
        std::u32string result;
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
            // Quotes open and close on a change between printable and other characters; a, tab, b
            // becomes 'a'#9'b'. ReadString takes such adjoining pieces as one token.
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

    // Infinities and NaN are refused, as ReadNumber has no spelling for them. 21 significant
    // digits are enough for an 80-bit extended value to come back unchanged.
    static std::string FloatText(long double value)
    {
        if (!std::isfinite(value))
            throw EReadError("A float that is not a finite number has no text form");
        char text[64];
        std::snprintf(text, sizeof text, "%.21Lg", value);
        std::string result = text;
        // A whole number such as 2 prints without a point and would come back as TToken::Integer;
        // "2.0" keeps it a float.
        if (result.find_first_of(".eE") == std::string::npos)
            result += ".0";
        return result;
    }

    TBinaryObjectReader FInput;
    std::string FOut;
};

// Text to binary: a small tokenizer in the manner of the platform's parser.
enum class TToken { Eof, Symbol, Integer, Float, String, Char };

// A recursive-descent parser that looks one token ahead and writes the binary form as it goes,
// without building a tree. White space and line breaks only separate tokens.
class TTextToBinary {
public:
    TTextToBinary(std::string text, TStream* output)
        : FText(std::move(text))
        , FOutput(output)
    {
        // Reads the first token, so that parsing starts with one in hand. Faulty text can
        // therefore raise EParserError from the constructor already.
        NextToken();
    }

    void Convert()
    {
        FOutput.WriteSignature();
        ProcessObject(0);
        // Hands on what the writer still holds, so that the stream is complete when Convert
        // returns.
        FOutput.FlushBuffer();
    }

private:
    // Reports the line on which the current token starts, not the one the scan has reached.
    [[noreturn]] void Error(const std::string& message) const
    {
        throw EParserError(Format("Line %d: %s", FTokenLine, message.c_str()));
    }

    // Compares without regard to case, so "END" closes an object as well. The lengths are compared
    // first, which keeps word[i] within the word.
    bool SymbolIs(const char* word) const
    {
        if (FToken != TToken::Symbol || FTokenText.size() != std::strlen(word))
            return false;
        for (size_t i = 0; i < FTokenText.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(FTokenText[i]))
                != std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    }
    bool CharIs(char c) const
    {
        return FToken == TToken::Char && FTokenText.size() == 1 && FTokenText[0] == c;
    }
    void ExpectChar(char c)
    {
        if (!CharIs(c))
            Error(Format("'%c' expected but %s found", c, Describe().c_str()));
        NextToken();
    }
    std::string ExpectSymbol(const char* what)
    {
        if (FToken != TToken::Symbol)
            Error(Format("%s expected but %s found", what, Describe().c_str()));
        // Copied before NextToken, which clears FTokenText.
        std::string symbol = FTokenText;
        NextToken();
        return symbol;
    }
    std::string Describe() const
    {
        switch (FToken) {
        case TToken::Eof:
            return "end of text";
        // A string token keeps its content in FString and leaves FTokenText empty, so it cannot be
        // shown by the default case.
        case TToken::String:
            return "a string";
        default:
            return "'" + FTokenText + "'";
        }
    }

    // Parses from "object", "inherited" or "inline" to the matching "end". Properties must all
    // come before the first child; after a child only another object or "end" is accepted.
    void ProcessObject(int depth)
    {
        if (depth > MaxFormNesting)
            Error("Form nesting is too deep");
        uint8_t flags = 0;
        if (SymbolIs("inherited"))
            flags = FilerFlagBit(ffInherited);
        else if (SymbolIs("inline"))
            flags = FilerFlagBit(ffInline);
        else if (!SymbolIs("object"))
            Error(Format("'object' expected but %s found", Describe().c_str()));
        NextToken();
        std::string name;
        std::string className = ExpectSymbol("A class name");
        int32_t childPos = -1;
        // The first symbol may be a name or a class; only a colon after it settles that. In
        // "object Button1: TButton" Button1 is first taken as the class and then moved to name.
        if (CharIs(':')) {
            NextToken();
            name = className;
            className = ExpectSymbol("A class name");
        }
        if (CharIs('[')) {
            NextToken();
            // The range is tested on the 64-bit value, before the cast to 32 bits could change it.
            if (FToken != TToken::Integer || FInteger < std::numeric_limits<int32_t>::min()
                || FInteger > std::numeric_limits<int32_t>::max())
                Error("A child position expected");
            childPos = static_cast<int32_t>(FInteger);
            NextToken();
            ExpectChar(']');
            // Added to the flags rather than assigned, since an inherited or inline object can
            // have a position too.
            flags |= FilerFlagBit(ffChildPos);
        }
        FOutput.BeginComponent(flags, childPos, className, name);
        // These four words end the properties, so none of them can serve as a property name. At
        // the end of the text the loop ends through the error in ExpectSymbol.
        while (!SymbolIs("end") && !SymbolIs("object") && !SymbolIs("inherited") && !SymbolIs("inline"))
            ProcessProperty(depth);
        // Closes the property list, which has to be done even when it is empty, because the child
        // list follows it. The second EndList below closes the children.
        FOutput.EndList();
        while (!SymbolIs("end"))
            ProcessObject(depth + 1);
        NextToken();
        FOutput.EndList();
    }

    // Handles "name = value". The name may be a dotted path, since the tokenizer delivers
    // Font.Size as one symbol.
    void ProcessProperty(int depth)
    {
        std::string name = ExpectSymbol("A property name");
        FOutput.BeginProperty(name);
        ExpectChar('=');
        ProcessValue(depth + 1);
    }

    // Chooses the binary type from the token's kind. Lists and collections come back here with a
    // greater depth, which is what the nesting test counts.
    void ProcessValue(int depth)
    {
        if (depth > MaxFormNesting)
            Error("Form nesting is too deep");
        switch (FToken) {
        case TToken::Integer:
            FOutput.WriteInteger(FInteger);
            NextToken();
            return;
        case TToken::Float:
            FOutput.WriteExtended(FFloat);
            NextToken();
            return;
        case TToken::String:
            ProcessString();
            return;
        case TToken::Symbol:
            if (SymbolIs("True"))
                FOutput.WriteValue(vaTrue);
            else if (SymbolIs("False"))
                FOutput.WriteValue(vaFalse);
            else if (SymbolIs("nil"))
                FOutput.WriteValue(vaNil);
            else {
                // Any symbol other than True, False and nil is stored as an identifier by its
                // text; whether such a name exists is not tested here.
                FOutput.WriteValue(vaIdent);
                FOutput.WriteStr(FTokenText);
            }
            NextToken();
            return;
        case TToken::Eof:
            // Error does not return, so this case cannot run on into the next one.
            Error("A property value expected but end of text found");
        case TToken::Char:
            break;
        }
        if (CharIs('['))
            return ProcessSet();
        if (CharIs('('))
            return ProcessList(depth);
        if (CharIs('<'))
            return ProcessCollection(depth);
        if (CharIs('{'))
            return ProcessBinary();
        Error(Format("A property value expected but %s found", Describe().c_str()));
    }

    // Joins string tokens linked by "+", which lets a long string run over several lines. Without
    // "+" the next string is a separate token, as it must be between list items.
    void ProcessString()
    {
        std::u32string text = FString;
        NextToken();
        while (CharIs('+')) {
            NextToken();
            if (FToken != TToken::String)
                Error(Format("A string expected but %s found", Describe().c_str()));
            text += FString;
            NextToken();
        }
        bool wide = false;
        // A single code above 255 makes the whole string wide; otherwise every code fits one byte
        // and the string is written as bytes.
        for (char32_t c : text)
            wide = wide || c > 255;
        if (wide) {
            std::u16string units;
            for (char32_t c : text) {
                if (c > 0xFFFF) {
                    // Splits a code beyond the 16-bit range into two surrogates: 0x1F600 less
                    // 0x10000 is 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
                    c -= 0x10000;
                    units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                    units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
                } else {
                    units.push_back(static_cast<char16_t>(c));
                }
            }
            FOutput.WriteWideString(units);
            return;
        }
        FOutput.WriteString(std::string(text.begin(), text.end()));
    }

    // Accepts "[]" as an empty set. After a comma another member must follow, so "[a,]" is an
    // error.
    void ProcessSet()
    {
        NextToken();
        std::vector<std::string> members;
        if (!CharIs(']')) {
            for (;;) {
                members.push_back(ExpectSymbol("A set member"));
                if (CharIs(']'))
                    break;
                ExpectChar(',');
            }
        }
        NextToken();
        FOutput.WriteSet(members);
    }

    // Items follow one another without separators, each value ending where its last token ends. A
    // missing ")" is reported by ProcessValue at the end of the text.
    void ProcessList(int depth)
    {
        NextToken();
        FOutput.BeginList();
        while (!CharIs(')'))
            ProcessValue(depth + 1);
        NextToken();
        FOutput.EndList();
    }

    // Parses items of the form "item ... end" or "item[3] ... end" up to ">". Each item is a
    // property list of its own within the collection.
    void ProcessCollection(int depth)
    {
        NextToken();
        FOutput.WriteValue(vaCollection);
        while (!CharIs('>')) {
            if (!SymbolIs("item"))
                Error(Format("'item' expected but %s found", Describe().c_str()));
            NextToken();
            if (CharIs('[')) {
                NextToken();
                if (FToken != TToken::Integer)
                    Error("An item index expected");
                // The index goes in front of the item's list, where the conversion to text looks
                // for it.
                FOutput.WriteInteger(FInteger);
                NextToken();
                ExpectChar(']');
            }
            FOutput.BeginList();
            while (!SymbolIs("end"))
                ProcessProperty(depth + 1);
            NextToken();
            FOutput.EndList();
        }
        NextToken();
        // Ends the collection itself, which was opened by its vaCollection value and not by
        // BeginList; the items have closed their own lists.
        FOutput.EndList();
    }

    // The hex digits between { and }, white space between them ignored.
    void ProcessBinary()
    {
        // Reads characters directly from FPos, which stands just behind the "{" token. The
        // tokenizer must not run in between: it would take "0A" for a number and a symbol.
        std::vector<uint8_t> bytes;
        int high = -1;
        for (;;) {
            if (FPos >= FText.size())
                Error("'}' expected but end of text found");
            char c = FText[FPos++];
            // SkipBlanks does not see these line breaks, so they are counted here to keep later
            // line numbers right. Errors within the block name the line of the "{".
            if (c == '\n')
                ++FLine;
            if (c == '}')
                break;
            if (std::isspace(static_cast<unsigned char>(c)))
                continue;
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                Error(Format("Invalid binary value: '%c'", c));
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            // Holds the first digit of a pair until the second arrives: 3 and then A give 3 << 4 |
            // 10 = 58. White space may stand between the two, as high outlives it.
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0)
            Error("Invalid binary value: an odd number of hex digits");
        FOutput.WriteBinary(bytes.data(), static_cast<int64_t>(bytes.size()));
        NextToken();
    }

    // Stops at the first character that is not white space, or at the end of the text. Each line
    // break is counted once, as it is always stepped over afterwards.
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (c == '\n')
                ++FLine;
            if (!std::isspace(static_cast<unsigned char>(c)))
                return;
            ++FPos;
        }
    }

    // Replaces the current token with the next one and moves FPos behind it. The first character
    // decides the kind: letter or underscore, quote or "#", digit or "$", and any other character
    // becomes a Char token by itself.
    void NextToken()
    {
        SkipBlanks();
        // Recorded after the blanks and before the token is read, so errors raised while reading
        // it already name the right line.
        FTokenLine = FLine;
        FTokenText.clear();
        if (FPos >= FText.size()) {
            FToken = TToken::Eof;
            return;
        }
        char c = FText[FPos];
        auto isStart = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; };
        auto isIdent = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
        if (isStart(c)) {
            // Symbols may be dotted paths: Font.Size, Form1.Button1.
            size_t start = FPos;
            // A dot belongs to the symbol only when a letter or underscore follows; a dot at the
            // end is left over as a Char token.
            while (FPos < FText.size()
                && (isIdent(FText[FPos])
                    || (FText[FPos] == '.' && FPos + 1 < FText.size() && isStart(FText[FPos + 1]))))
                ++FPos;
            FTokenText = FText.substr(start, FPos - start);
            FToken = TToken::Symbol;
            return;
        }
        if (c == '\'' || c == '#') {
            ReadString();
            return;
        }
        // A minus starts a number only when a digit or "$" comes right after it, and ReadNumber
        // relies on this.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '$'
            || (c == '-' && FPos + 1 < FText.size()
                && (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) || FText[FPos + 1] == '$'))) {
            ReadNumber();
            return;
        }
        FToken = TToken::Char;
        FTokenText = std::string(1, c);
        ++FPos;
    }

    // Collects quoted pieces and # codes that touch one another into one token, so 'a'#13#10'b'
    // gives four characters. Anything else, a blank included, ends it.
    void ReadString()
    {
        FString.clear();
        FToken = TToken::String;
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (c == '\'') {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == '\n')
                        Error("Unterminated string");
                    char s = FText[FPos++];
                    if (s == '\'') {
                        // A doubled quote stands for one quote and the piece goes on: 'It''s'
                        // gives It's.
                        if (FPos < FText.size() && FText[FPos] == '\'') {
                            FString.push_back(U'\'');
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    // Each byte of the text becomes one code from 0 to 255; UTF-8 sequences inside
                    // quotes are not joined.
                    FString.push_back(static_cast<unsigned char>(s));
                }
            } else if (c == '#') {
                ++FPos;
                // Codes may be decimal or hexadecimal: #65 and #$41 both give A.
                bool hex = FPos < FText.size() && FText[FPos] == '$';
                if (hex)
                    ++FPos;
                size_t start = FPos;
                auto digit = [hex](char ch) {
                    return hex ? std::isxdigit(static_cast<unsigned char>(ch))
                               : std::isdigit(static_cast<unsigned char>(ch));
                };
                while (FPos < FText.size() && digit(FText[FPos]))
                    ++FPos;
                // At most eight digits are let through, which strtoul can hold in either base; the
                // test below then limits the code to the Unicode range.
                if (FPos == start || FPos - start > 8)
                    Error("Invalid character code after '#'");
                unsigned long code
                    = std::strtoul(FText.substr(start, FPos - start).c_str(), nullptr, hex ? 16 : 10);
                if (code > 0x10FFFF)
                    Error("Invalid character code after '#'");
                FString.push_back(static_cast<char32_t>(code));
            } else {
                return;
            }
        }
    }

    // Reads an optional minus, then "$" and hex digits or a decimal number, setting FInteger or
    // FFloat with the token kind to match.
    void ReadNumber()
    {
        size_t start = FPos;
        bool negative = FText[FPos] == '-';
        if (negative)
            ++FPos;
        if (FPos < FText.size() && FText[FPos] == '$') {
            size_t digits = ++FPos;
            while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            // Sixteen digits are exactly 64 bits, so strtoull cannot overflow here.
            if (FPos == digits || FPos - digits > 16)
                Error("Invalid hex number");
            uint64_t value = std::strtoull(FText.substr(digits, FPos - digits).c_str(), nullptr, 16);
            // Negation is done on the unsigned value, where it wraps in a defined way: -$1 gives
            // -1. Without a minus, $FFFFFFFFFFFFFFFF also comes out as -1.
            FInteger = static_cast<int64_t>(negative ? 0 - value : value);
            FToken = TToken::Integer;
            FTokenText = FText.substr(start, FPos - start);
            return;
        }
        bool isFloat = false;
        // Gathers whatever resembles a number without checking its shape; "1.2.3" is taken whole
        // and refused by the test of end below.
        while (FPos < FText.size()) {
            char c = FText[FPos];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++FPos;
            } else if (c == '.' && FPos + 1 < FText.size()
                && std::isdigit(static_cast<unsigned char>(FText[FPos + 1]))) {
                isFloat = true;
                ++FPos;
            } else if ((c == 'e' || c == 'E') && FPos + 1 < FText.size()) {
                isFloat = true;
                ++FPos;
                if (FText[FPos] == '+' || FText[FPos] == '-')
                    ++FPos;
            } else {
                break;
            }
        }
        FTokenText = FText.substr(start, FPos - start);
        // Cleared because the conversion functions set errno on a range error but do not reset it
        // on success.
        errno = 0;
        char* end = nullptr;
        if (isFloat) {
            FFloat = std::strtold(FTokenText.c_str(), &end);
            FToken = TToken::Float;
        } else {
            FInteger = std::strtoll(FTokenText.c_str(), &end, 10);
            FToken = TToken::Integer;
        }
        // Refuses values out of range and tokens of which only a part was converted, such as "1e+"
        // or "1.5e2e3".
        if (errno != 0 || end != FTokenText.c_str() + FTokenText.size())
            Error(Format("Invalid number '%s'", FTokenText.c_str()));
    }

    std::string FText;
    TBinaryObjectWriter FOutput;
    // Index of the first character not yet taken; while a token is current it stands just behind
    // that token.
    size_t FPos = 0;
    int FLine = 1;
    // Start line of the current token, while FLine is the line of FPos. They differ after a binary
    // block that spans lines.
    int FTokenLine = 1;
    TToken FToken = TToken::Eof;
    std::string FTokenText;
    // Content of a String token as codes, already without quotes and # notation. FInteger and
    // FFloat likewise hold a value only for their own token kinds.
    std::u32string FString;
    int64_t FInteger = 0;
    long double FFloat = 0;
};

// Takes the text from the stream's present position to its end. With nothing left the result is
// empty, and the parser then reports that 'object' was expected.
std::string ReadRest(TStream* input)
{
    int64_t left = input->Size() - input->Position();
    std::string text;
    if (left <= 0)
        return text;
    text.resize(static_cast<size_t>(left));
    input->ReadBuffer(text.data(), static_cast<int32_t>(left));
    return text;
}

} // namespace

// Converts the whole form before the single write, so an exception on the way leaves the output as
// it was.
void ObjectBinaryToText(TStream* input, TStream* output)
{
    std::string text = TBinaryToText(input).Convert();
    output->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// The parser writes while it reads, so its result goes to a memory stream first; an error late in
// the text then leaves output without half a form.
void ObjectTextToBinary(TStream* input, TStream* output)
{
    TMemoryStream binary;
    TTextToBinary(ReadRest(input), &binary).Convert();
    output->WriteBuffer(binary.Memory(), static_cast<int32_t>(binary.Size()));
}

} // namespace vcl
