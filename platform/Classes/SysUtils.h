#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vcl {

// The root of every error the platform raises. Message is what a message box would show.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {});
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Name and Base are class names, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VCL_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    }
// NOLINTEND(bugprone-macro-parentheses)

VCL_DECLARE_EXCEPTION(EListError, Exception);
VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VCL_DECLARE_EXCEPTION(EConvertError, Exception);
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
VCL_DECLARE_EXCEPTION(EOSError, Exception);
VCL_DECLARE_EXCEPTION(EStreamError, Exception);
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VCL_DECLARE_EXCEPTION(EFilerError, EStreamError);
VCL_DECLARE_EXCEPTION(EReadError, EFilerError);
VCL_DECLARE_EXCEPTION(EWriteError, EFilerError);
VCL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
VCL_DECLARE_EXCEPTION(EInvalidCast, Exception);
VCL_DECLARE_EXCEPTION(EResNotFound, Exception);

// The message of the platform's invalid-cast error.
constexpr const char* SInvalidCast = "Invalid class typecast";

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decimal text of a number, with a '-' when it is negative.
std::string IntToStr(int64_t value);
// The text with the ASCII letters a to z made capitals; LowerCase the other way round.
std::string UpperCase(const std::string& text);
std::string LowerCase(const std::string& text);
// Whether two texts are the same but for the case of ASCII letters, as names compare.
bool SameText(const std::string& a, const std::string& b);

// The file name without drive and directory: everything after the last '/' or '\' (or ':').
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFilePath(const std::string& fileName);

// The platform's texts (a cursor's title and author, captions, messages) are Windows-1252;
// terminals, JSON and Unicode toolkits want UTF-8. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, as
// Windows maps them, so every byte has a character and AnsiToUtf8 loses nothing.
std::string AnsiToUtf8(const std::string& text);
// UTF-8 text as Windows-1252: a character that Windows-1252 cannot hold becomes one '?', and
// so does each byte that does not belong to a well-formed UTF-8 sequence.
std::string Utf8ToAnsi(const std::string& text);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& fileName);

} // namespace vcl
