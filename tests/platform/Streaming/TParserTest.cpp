// The tokens of text forms: what each kind reads, the lines they are on, and the hex of {...}.
#include "platform/Streaming/TParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// A token as "kind value @line"; characters of strings outside printable ASCII as #n.
std::string Show(const TParser& parser)
{
    // Stays empty for a token kind that the switch does not handle, so such a token would show as
    // its line alone.
    std::string shown;
    switch (parser.Token()) {
    case TToken::Eof:
        shown = "eof";
        break;
    case TToken::Symbol:
        shown = "symbol " + parser.TokenString();
        break;
    case TToken::Char:
        shown = "char " + parser.TokenString();
        break;
    case TToken::Integer:
        shown = "int " + std::to_string(parser.TokenInt());
        break;
    case TToken::Float:
        // The value is a long double, hence the L; %Lg drops trailing zeros, so -2e3 shows as
        // -2000.
        shown = Format("float %Lg", parser.TokenFloat());
        break;
    case TToken::String:
        shown = "string ";
        for (char32_t c : parser.TokenWideString())
            shown += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c))
                                        : "#" + std::to_string(static_cast<uint32_t>(c));
        break;
    }
    return shown + " @" + std::to_string(parser.SourceLine());
}

std::vector<std::string> Tokens(const std::string& text)
{
    // The constructor already reads the first token, which is why the loop records before it
    // advances. Calling NextToken first would lose that token.
    TParser parser(text);
    std::vector<std::string> tokens;
    for (;;) {
        tokens.push_back(Show(parser));
        // The end is recorded before the return, so each expected list closes with "eof" and the
        // line on which the text ends.
        if (parser.Token() == TToken::Eof)
            return tokens;
        parser.NextToken();
    }
}

struct Case {
    const char* Text;
    std::vector<std::string> Tokens;
};

TEST(TParser, ReadsEveryKindOfToken)
{
    const Case cases[] = {
        { "", { "eof @1" } },
        { "Font.Size = -12", { "symbol Font.Size @1", "char = @1", "int -12 @1", "eof @1" } },
        { "_a1 b.c.d", { "symbol _a1 @1", "symbol b.c.d @1", "eof @1" } },
        // A dot that no letter follows ends the symbol.
        { "Obj.1", { "symbol Obj @1", "char . @1", "int 1 @1", "eof @1" } },
        { "$FF -$10 $7fffffffffffffff",
            { "int 255 @1", "int -16 @1", "int 9223372036854775807 @1", "eof @1" } },
        { "1.5 -2e3 7E-1", { "float 1.5 @1", "float -2000 @1", "float 0.7 @1", "eof @1" } },
        { "'It''s'#13#$0A'ok' ''", { "string It's#13#10ok @1", "string  @1", "eof @1" } },
        { "#$20AC#128512", { "string #8364#128512 @1", "eof @1" } },
        { "a\n\n  b\r\n c", { "symbol a @1", "symbol b @3", "symbol c @4", "eof @4" } },
        { "- x", { "char - @1", "symbol x @1", "eof @1" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.Text), c.Tokens) << c.Text;
}

TEST(TParser, SymbolsCompareWithoutCaseAndCharactersExactly)
{
    TParser parser("OBJECT");
    EXPECT_TRUE(parser.SymbolIs("object"));
    // The whole symbol has to match, so the prefix "obj" fails. CharIs fails on the right letter
    // too, since the token's kind is Symbol and not Char.
    EXPECT_FALSE(parser.SymbolIs("obj"));
    EXPECT_FALSE(parser.CharIs('O'));
    EXPECT_EQ(parser.Describe(), "'OBJECT'");
    // A string is described by its kind, without its contents, unlike a symbol.
    EXPECT_EQ(TParser("'x'").Describe(), "a string");
    EXPECT_EQ(TParser(" ").Describe(), "end of text");
}

TEST(TParser, ExpectPassesTheTokenOrNamesWhatWasFound)
{
    TParser parser("Name = \n ;");
    EXPECT_EQ(parser.ExpectSymbol("A property name"), "Name");
    parser.ExpectChar('=');
    try {
        parser.ExpectChar('=');
        ADD_FAILURE() << "passed ';'";
    } catch (const EParserError& error) {
        EXPECT_EQ(error.Message(), "Line 2: '=' expected but ';' found");
    }
    try {
        parser.ExpectSymbol("A class name");
        ADD_FAILURE() << "passed ';'";
    } catch (const EParserError& error) {
        EXPECT_EQ(error.Message(), "Line 2: A class name expected but ';' found");
    }
}

TEST(TParser, HexToBinaryReadsTheDigitsUpToTheBraceAndCountsTheirLines)
{
    // HexToBinary starts with '{' as the current token, hence the check before it. It reads the
    // digits itself, steps over '}' and reads the next token, so parsing goes on as usual, with
    // the line breaks inside the braces counted.
    TParser parser("{ 0A ff\n  10\n} next");
    ASSERT_TRUE(parser.CharIs('{'));
    EXPECT_EQ(parser.HexToBinary(), (std::vector<uint8_t> { 0x0A, 0xFF, 0x10 }));
    EXPECT_EQ(Show(parser), "symbol next @3");
}

TEST(TParser, HexToBinaryRefusesWhatIsNotWholeBytesOfHex)
{
    const std::pair<const char*, const char*> cases[] = {
        { "{ 0A\n 1 }", "Line 1: Invalid binary value: an odd number of hex digits" },
        { "{ 0G }", "Line 1: Invalid binary value: 'G'" },
        { "{ 0A", "Line 1: '}' expected but end of text found" },
    };
    for (const auto& [text, message] : cases) {
        TParser parser(text);
        try {
            parser.HexToBinary();
            ADD_FAILURE() << "read " << text;
        } catch (const EParserError& error) {
            EXPECT_EQ(error.Message(), message) << text;
        }
    }
}

} // namespace
