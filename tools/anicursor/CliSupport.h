#pragma once

// What the commands of anicursor share: reading their arguments, the headless backend,
// loading a cursor file, texts for the terminal and for JSON, and writing files whole.

#include "ANICursorList/TANICursor.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace anicursor {

// The arguments of one command: its operands, its flags and the options with a value. An
// argument "--" ends the options; everything after it is an operand.
class TArguments {
public:
    // flags: options without a value ("--json"); options: those with one ("-o", "--step").
    TArguments(std::set<std::string> flags, std::set<std::string> options);

    // False, with the reason in Error(), on an unknown option or an option without its value.
    bool Parse(const std::vector<std::string>& args);
    const std::string& Error() const { return FError; }

    const std::vector<std::string>& Operands() const { return FOperands; }
    // Whether exactly one operand, a cursor file, was given; false, with the reason in Error(),
    // when none or more were.
    bool OneCursorFile();
    bool Flag(const std::string& name) const { return FSetFlags.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;

    // The option's value as an integer, the fallback when it is absent; false, with the reason
    // in Error(), when the value is no integer.
    bool Integer(const std::string& name, int fallback, int& value);

private:
    std::set<std::string> FFlags;
    std::set<std::string> FOptions;
    std::vector<std::string> FOperands;
    std::set<std::string> FSetFlags;
    std::map<std::string, std::string> FValues;
    std::string FError;
};

// The largest side of anything the commands draw (a rendered picture, a played window): four
// times the largest frame, 64 MB of pixels. More is a typing error, not a picture anyone wants.
constexpr int MaxDrawnSide = 4096;

// Prints "anicursor: PROBLEM" and the command's usage line to stderr; returns ExitUsage.
int UsageError(const char* usage, const std::string& problem);
// Prints "anicursor: WHAT", its control characters escaped, to stderr; returns ExitRefused.
int Refused(const std::string& what);

bool ParseInteger(const std::string& text, int& value);
// A colour written RRGGBB in hexadecimal (a leading '#' allowed).
bool ParseColor(const std::string& text, vcl::TColor& color);

// Makes the headless backend the active one, unless it already is, and holds the texts of
// its message boxes (what the reader and the list report to the user) for the commands, which
// put them into their own line on the file.
void UseHeadlessBackend();
// Holds the texts of the active backend's message boxes for TakeMessageBoxes, answering the
// boxes without a user: for a command that has loaded a desktop backend to run a script.
void HoldMessageBoxes();
// The texts of the message boxes shown since they were last taken, joined by ": "; empty when
// none was shown.
std::string TakeMessageBoxes();
// Prints each message box text not taken yet as a line "anicursor: TEXT", so that none is lost.
void ReportMessageBoxes();

// A cursor read from a file with the package's reader; Cursor is null when the file was
// refused. Error is then the reader's message with the reason after it ("Error reading cursor
// file: not a RIFF file: ..."), Reason the reason alone (or the file's open error). The
// reader's message box is taken: Error says what it said.
struct TLoadedCursor {
    std::unique_ptr<ANICursorList::TANICursor> Cursor;
    std::string Error;
    std::string Reason;
    // A static .cur or .ico read as a one-step cursor.
    bool Static = false;
    // What the reader reported: where the frames lie, or why it refused the file.
    ANICursorList::TANIReadReport Read;
};
// With iconFiles, a static .cur or .ico file is read as a cursor of one step and one frame.
TLoadedCursor LoadCursorFile(const std::string& fileName, bool iconFiles = false);
// The same for a file that the caller opened, read from where it stands to its end.
TLoadedCursor LoadCursorFile(vcl::TStream& file, bool iconFiles = false);
// The reader's message for a failure: "Error reading cursor file", and the reason after a
// colon when the exception carries one.
std::string ReaderMessage(const std::exception& error);

// The cursor's texts are Windows-1252; terminals and JSON want UTF-8.
using vcl::AnsiToUtf8;
// Text for the terminal with its control characters (C0, DEL and, in UTF-8, C1) written
// \xHH, so that nothing read from a file or a form can move the cursor, recolour the
// terminal or start a line of its own.
std::string PrintableText(const std::string& text);
// Text in double quotes for a line of terminal output: quotes and backslashes escaped, control
// characters written \xHH, so that every file keeps to its one line.
std::string QuotedText(const std::string& utf8);
// A JSON string literal of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& utf8);
// UTF-8 text of printable characters only, for files that others show (a theme's name): each
// control character (C0, DEL, C1, the line and paragraph separators) becomes a space, bytes
// that are not UTF-8 become U+FFFD.
std::string PrintableLine(const std::string& utf8);

} // namespace anicursor
