/*
 * Splits form text into tokens, holding one current token with its kind, its text or value, and
 * its starting line. NextToken skips blanks and picks a reader by the first character; the
 * constructor calls it once, so a new parser already stands on its first token. Callers test the
 * current token with SymbolIs or CharIs, while the Expect methods check it and move on. Failures
 * go through Error, which throws.
 */
#include "platform/Streaming/TParser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vcl {

TParser::TParser(std::string text)
    : FText(std::move(text))
{
    NextToken();
}

// Reports the line where the current token starts, so a bad digit deep in a {hex} block is given
// the line of its '{'. Callers rely on this not returning: HexToBinary reads at FPos right after
// its end check.
void TParser::Error(const std::string& message) const
{
    throw EParserError(Format("Line %d: %s", FTokenLine, message.c_str()));
}

// Case is ignored, but the kind must match: a quoted 'end' is a String token and does not close an
// object.
bool TParser::SymbolIs(const char* word) const
{
    if (FToken != TToken::Symbol || FTokenText.size() != std::strlen(word))
        return false;
    for (size_t i = 0; i < FTokenText.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(FTokenText[i]))
            != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

bool TParser::CharIs(char c) const
{
    return FToken == TToken::Char && FTokenText.size() == 1 && FTokenText[0] == c;
}

std::string TParser::Describe() const
{
    switch (FToken) {
    case TToken::Eof:
        return "end of text";
    case TToken::String:
        return "a string";
    default:
        return "'" + FTokenText + "'";
    }
}

void TParser::ExpectChar(char c)
{
    if (!CharIs(c))
        Error(Format("'%c' expected but %s found", c, Describe().c_str()));
    NextToken();
}

std::string TParser::ExpectSymbol(const char* what)
{
    if (FToken != TToken::Symbol)
        Error(Format("%s expected but %s found", what, Describe().c_str()));
    // Copied first, because NextToken clears FTokenText.
    std::string symbol = FTokenText;
    NextToken();
    return symbol;
}

std::vector<uint8_t> TParser::HexToBinary()
{
    std::vector<uint8_t> bytes;
    int high = -1;
    for (;;) {
        if (FPos >= FText.size())
            Error("'}' expected but end of text found");
        char c = FText[FPos++];
        // Line feeds are counted here because this loop bypasses SkipBlanks; no other token can
        // span lines.
        if (c == '\n')
            ++FLine;
        if (c == '}')
            break;
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            Error(Format("Invalid binary value: '%c'", c));
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Digits pair up across blanks and line breaks: '4' is held in high, then 'F' makes 4 << 4
        // | 15, which is 0x4F. A digit still held at '}' is an error.
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        Error("Invalid binary value: an odd number of hex digits");
    NextToken();
    return bytes;
}

void TParser::SkipBlanks()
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

void TParser::NextToken()
{
    SkipBlanks();
    // Taken after the blanks, so that it is the token's own line and not that of the token before.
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
        // A dot joins only when a letter or underscore follows: Font.Size is one symbol, but
        // Font.1 stops after Font.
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

// Quoted runs and # codes that touch form one token: 'It''s'#13#10 gives six characters. A blank
// ends it, and joining with '+' is left to the caller.
void TParser::ReadString()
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
                    if (FPos < FText.size() && FText[FPos] == '\'') {
                        FString.push_back(U'\'');
                        ++FPos;
                        continue;
                    }
                    break;
                }
                // The cast keeps a byte above 127 from being sign-extended into a huge code; each
                // byte becomes one character.
                FString.push_back(static_cast<unsigned char>(s));
            }
        } else if (c == '#') {
            ++FPos;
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
            // Eight digits at most keep the value within 32 bits, so strtoul cannot overflow
            // before the test against 0x10FFFF.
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

void TParser::ReadNumber()
{
    size_t start = FPos;
    bool negative = FText[FPos] == '-';
    if (negative)
        ++FPos;
    if (FPos < FText.size() && FText[FPos] == '$') {
        size_t digits = ++FPos;
        while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos])))
            ++FPos;
        if (FPos == digits || FPos - digits > 16)
            Error("Invalid hex number");
        uint64_t value = std::strtoull(FText.substr(digits, FPos - digits).c_str(), nullptr, 16);
        // Sixteen digits fill 64 bits, so $FFFFFFFFFFFFFFFF becomes -1. Negating as unsigned
        // avoids signed overflow: -$10 gives 0 - 16, which casts to -16.
        FInteger = static_cast<int64_t>(negative ? 0 - value : value);
        FToken = TToken::Integer;
        FTokenText = FText.substr(start, FPos - start);
        return;
    }
    bool isFloat = false;
    // The scan is loose, and the check after conversion rejects bad forms: '1.2.3' is taken whole,
    // strtold stops after 1.2, and end falls short of the text. In '5.' the dot is left for the
    // next token.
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
    // strtoll and strtold set errno on a range error but do not clear it on success, so an old
    // value would look like a failure.
    errno = 0;
    char* end = nullptr;
    if (isFloat) {
        FFloat = std::strtold(FTokenText.c_str(), &end);
        FToken = TToken::Float;
    } else {
        FInteger = std::strtoll(FTokenText.c_str(), &end, 10);
        FToken = TToken::Integer;
    }
    if (errno != 0 || end != FTokenText.c_str() + FTokenText.size())
        Error(Format("Invalid number '%s'", FTokenText.c_str()));
}

} // namespace vcl
