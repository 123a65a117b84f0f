#pragma once

#include "platform/Classes/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

VCL_DECLARE_EXCEPTION(EParserError, Exception);

enum class TToken { Eof, Symbol, Integer, Float, String, Char };

// The tokens of a text form, one at a time, in the manner of the platform's parser: symbols
// (dotted paths such as Font.Size), decimal and $hex integers, floats, strings of quoted runs
// and #n character codes, and single characters. The constructor reads the first token.
// Errors are EParserError naming the line of the token they are about.
class TParser {
public:
    explicit TParser(std::string text);

    TToken Token() const { return FToken; }
    // The token as written: a symbol, a number's digits or a character.
    const std::string& TokenString() const { return FTokenText; }
    // The characters of a string token, the quoted runs and #n codes joined.
    const std::u32string& TokenWideString() const { return FString; }
    int64_t TokenInt() const { return FInteger; }
    long double TokenFloat() const { return FFloat; }
    int SourceLine() const { return FTokenLine; }

    // Whether the token is this symbol, letters compared without case.
    bool SymbolIs(const char* word) const;
    bool CharIs(char c) const;
    // The token for a message: 'text', "a string" or "end of text".
    std::string Describe() const;

    void NextToken();
    // Passes the token when it is the character c, and raises otherwise.
    void ExpectChar(char c);
    // Passes the token and returns it when it is a symbol; otherwise raises "what expected".
    std::string ExpectSymbol(const char* what);
    // The bytes of the hex digits from just after the current '{' token to the '}' that ends
    // them, white space between digits ignored; then the token after the '}'.
    std::vector<uint8_t> HexToBinary();

    [[noreturn]] void Error(const std::string& message) const;

private:
    void SkipBlanks();
    void ReadString();
    void ReadNumber();

    std::string FText;
    size_t FPos = 0;
    int FLine = 1;
    int FTokenLine = 1;
    TToken FToken = TToken::Eof;
    std::string FTokenText;
    std::u32string FString;
    int64_t FInteger = 0;
    long double FFloat = 0;
};

} // namespace vcl
