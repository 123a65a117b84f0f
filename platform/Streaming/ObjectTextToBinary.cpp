/*
 * Turns the text form of a component tree into the binary form in one pass, with no tree built in
 * between. A recursive descent follows the grammar: each Process method starts with the parser on
 * its first token, writes what it reads through FOutput and leaves the parser on the token after
 * its construct. The result is gathered in a memory stream and copied to the caller's stream at
 * the end, in one write.
 */
#include "platform/Streaming/ObjectTextToBinary.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TBinaryObjectWriter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

namespace {

constexpr int64_t MaxWholeCount = std::numeric_limits<int32_t>::max();

class TTextToBinary {
public:
    TTextToBinary(std::string text, TStream* output)
        : FParser(std::move(text))
        , FOutput(output)
    {
    }

    // The signature comes before the root object, and the flush comes last because
    // ObjectTextToBinary takes the size and the bytes from the memory stream right after this
    // returns.
    void Convert()
    {
        FOutput.WriteSignature();
        ProcessObject(0);
        FOutput.FlushBuffer();
    }

private:
    void ProcessObject(int depth)
    {
        // Objects and values share one depth count, which bounds the recursion. A root property's
        // value is at depth 1, an element of a list there at depth 2, and a property value in a
        // collection item there at depth 3, since ProcessCollection and ProcessProperty each add
        // one.
        if (depth > MaxFormNesting)
            FParser.Error("Form nesting is too deep");
        uint8_t flags = 0;
        if (FParser.SymbolIs("inherited"))
            flags = FilerFlagBit(ffInherited);
        else if (FParser.SymbolIs("inline"))
            flags = FilerFlagBit(ffInline);
        else if (!FParser.SymbolIs("object"))
            FParser.Error(Format("'object' expected but %s found", FParser.Describe().c_str()));
        FParser.NextToken();
        std::string name;
        // The first symbol is the class name only if no colon follows. In 'object Button1:
        // TButton' it is moved to name and the class is read next; in 'object TButton' the name
        // stays empty.
        std::string className = FParser.ExpectSymbol("A class name");
        int32_t childPos = -1;
        if (FParser.CharIs(':')) {
            FParser.NextToken();
            name = className;
            className = FParser.ExpectSymbol("A class name");
        }
        if (FParser.CharIs('[')) {
            FParser.NextToken();
            // The range is tested on the 64-bit token, before the cast could cut it down.
            if (FParser.Token() != TToken::Integer || FParser.TokenInt() < std::numeric_limits<int32_t>::min()
                || FParser.TokenInt() > std::numeric_limits<int32_t>::max())
                FParser.Error("A child position expected");
            childPos = static_cast<int32_t>(FParser.TokenInt());
            FParser.NextToken();
            FParser.ExpectChar(']');
            flags |= FilerFlagBit(ffChildPos);
        }
        FOutput.BeginComponent(flags, childPos, className, name);
        // Properties end at the first nested object or at 'end'. After that each pass must open an
        // object, so a property placed behind a child fails in ProcessObject. End of text stops
        // either loop by an error, not by a condition here.
        while (!FParser.SymbolIs("end") && !FParser.SymbolIs("object") && !FParser.SymbolIs("inherited")
            && !FParser.SymbolIs("inline"))
            ProcessProperty(depth);
        // Closes the property list; the EndList after the loop closes the child list. Both are
        // written even when the lists are empty.
        FOutput.EndList();
        while (!FParser.SymbolIs("end"))
            ProcessObject(depth + 1);
        FParser.NextToken();
        FOutput.EndList();
    }

    void ProcessProperty(int depth)
    {
        std::string name = FParser.ExpectSymbol("A property name");
        FOutput.BeginProperty(name);
        FParser.ExpectChar('=');
        ProcessValue(depth + 1);
    }

    void ProcessValue(int depth)
    {
        if (depth > MaxFormNesting)
            FParser.Error("Form nesting is too deep");
        switch (FParser.Token()) {
        case TToken::Integer:
            FOutput.WriteInteger(FParser.TokenInt());
            FParser.NextToken();
            return;
        case TToken::Float:
            FOutput.WriteExtended(FParser.TokenFloat());
            FParser.NextToken();
            return;
        case TToken::String:
            ProcessString();
            return;
        case TToken::Symbol:
            if (FParser.SymbolIs("True"))
                FOutput.WriteValue(vaTrue);
            else if (FParser.SymbolIs("False"))
                FOutput.WriteValue(vaFalse);
            else if (FParser.SymbolIs("nil"))
                FOutput.WriteValue(vaNil);
            else {
                FOutput.WriteValue(vaIdent);
                FOutput.WriteStr(FParser.TokenString());
            }
            FParser.NextToken();
            return;
        case TToken::Eof:
            // Error throws, so control does not run on into the next case.
            FParser.Error("A property value expected but end of text found");
        case TToken::Char:
            break;
        }
        if (FParser.CharIs('['))
            return ProcessSet();
        if (FParser.CharIs('('))
            return ProcessList(depth);
        if (FParser.CharIs('<'))
            return ProcessCollection(depth);
        if (FParser.CharIs('{'))
            return ProcessBinary();
        FParser.Error(Format("A property value expected but %s found", FParser.Describe().c_str()));
    }

    // Joins pieces linked by '+', which lets a long string span lines; a '+' must be followed by
    // another string.
    void ProcessString()
    {
        std::u32string text = FParser.TokenWideString();
        FParser.NextToken();
        while (FParser.CharIs('+')) {
            FParser.NextToken();
            if (FParser.Token() != TToken::String)
                FParser.Error(Format("A string expected but %s found", FParser.Describe().c_str()));
            text += FParser.TokenWideString();
            FParser.NextToken();
        }
        // One character above 255 sends the whole string to the wide form; otherwise each fits in
        // a byte.
        bool wide = false;
        for (char32_t c : text)
            wide = wide || c > 255;
        if (wide) {
            std::u16string units;
            for (char32_t c : text) {
                if (c > 0xFFFF) {
                    // Characters beyond 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is
                    // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200
                    // give 0xDE00.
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

    void ProcessSet()
    {
        FParser.NextToken();
        std::vector<std::string> members;
        // '[]' gives an empty set. After a comma a symbol is required, so '[a,]' is an error.
        if (!FParser.CharIs(']')) {
            for (;;) {
                members.push_back(FParser.ExpectSymbol("A set member"));
                if (FParser.CharIs(']'))
                    break;
                FParser.ExpectChar(',');
            }
        }
        FParser.NextToken();
        FOutput.WriteSet(members);
    }

    void ProcessList(int depth)
    {
        FParser.NextToken();
        FOutput.BeginList();
        while (!FParser.CharIs(')'))
            ProcessValue(depth + 1);
        FParser.NextToken();
        FOutput.EndList();
    }

    void ProcessCollection(int depth)
    {
        FParser.NextToken();
        FOutput.WriteValue(vaCollection);
        while (!FParser.CharIs('>')) {
            if (!FParser.SymbolIs("item"))
                FParser.Error(Format("'item' expected but %s found", FParser.Describe().c_str()));
            FParser.NextToken();
            if (FParser.CharIs('[')) {
                FParser.NextToken();
                if (FParser.Token() != TToken::Integer)
                    FParser.Error("An item index expected");
                FOutput.WriteInteger(FParser.TokenInt());
                FParser.NextToken();
                FParser.ExpectChar(']');
            }
            FOutput.BeginList();
            while (!FParser.SymbolIs("end"))
                ProcessProperty(depth + 1);
            FParser.NextToken();
            FOutput.EndList();
        }
        FParser.NextToken();
        FOutput.EndList();
    }

    void ProcessBinary()
    {
        // The parser must still be on '{' here: HexToBinary reads raw characters from just behind
        // that token, and a NextToken call before it would swallow the first digits as a number or
        // symbol.
        std::vector<uint8_t> bytes = FParser.HexToBinary();
        FOutput.WriteBinary(bytes.data(), static_cast<int64_t>(bytes.size()));
    }

    TParser FParser;
    TBinaryObjectWriter FOutput;
};

// The rest of the stream, which a stream reads at once only up to 2 GiB - 1 bytes.
std::string ReadRest(TStream* input)
{
    int64_t left = input->Size() - input->Position();
    std::string text;
    if (left <= 0)
        return text;
    if (left > MaxWholeCount)
        throw EReadError(Format("The text form is too large to convert: %lld bytes, at most %lld",
            static_cast<long long>(left), static_cast<long long>(MaxWholeCount)));
    text.resize(static_cast<size_t>(left));
    input->ReadBuffer(text.data(), static_cast<int32_t>(left));
    return text;
}

} // namespace

void ObjectTextToBinary(TStream* input, TStream* output)
{
    TMemoryStream binary;
    TTextToBinary(ReadRest(input), &binary).Convert();
    if (binary.Size() > MaxWholeCount)
        throw EWriteError(Format("The binary form is too large to write: %lld bytes, at most %lld",
            static_cast<long long>(binary.Size()), static_cast<long long>(MaxWholeCount)));
    output->WriteBuffer(binary.Memory(), static_cast<int32_t>(binary.Size()));
}

} // namespace vcl
