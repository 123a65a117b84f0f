// SysUtils: file names and the conversion between Windows-1252 and UTF-8.
#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>
#include <string>

using namespace vcl;

TEST(SysUtils, ExtractFileNameDropsDriveAndDirectory)
{
    // The name starts after the last backslash, slash or drive colon, so "C:busy.ani" yields
    // "busy.ani" with no directory in it. ExtractFilePath keeps the closing separator: "/tmp/" and
    // "x.ani" join back into the input.
    EXPECT_EQ(ExtractFileName("C:\\Cursors\\busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("/tmp/cursors/busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("C:busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFilePath("/tmp/x.ani"), "/tmp/");
}

TEST(SysUtils, Windows1252AndUtf8ConvertBothWays)
{
    struct Case {
        const char* What;
        std::string Ansi;
        std::string Utf8;
    };
    // The row with a zero byte passes its length of 3, because a std::string made from the bare
    // literal would end at the zero and hold only "a".
    const Case cases[] = {
        { "ASCII", "plain text", "plain text" },
        { "empty", "", "" },
        { "a zero byte", std::string("a\0b", 3), std::string("a\0b", 3) },
        { "the printable 0x80 .. 0x9F", "\x80\x8A\x91\x92\x96\x99\x9F",
            "\u20AC\u0160\u2018\u2019\u2013\u2122\u0178" },
        { "the five undefined bytes are C1 controls", "\x81\x8D\x8F\x90\x9D",
            "\u0081\u008D\u008F\u0090\u009D" },
        { "Latin-1 from 0xA0", "\xA0\xE9t\xE9\xFF", "\u00A0\u00E9t\u00E9\u00FF" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.Ansi), c.Utf8) << c.What;
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.What;
    }
}

TEST(SysUtils, EveryWindows1252ByteComesBackFromUtf8)
{
    std::string every;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(every)), every);
}

TEST(SysUtils, WhatWindows1252CannotHoldBecomesAQuestionMark)
{
    struct Case {
        const char* What;
        std::string Utf8;
        std::string Ansi;
    };
    const Case cases[] = {
        { "a character of the basic plane", "a\u4E2Db", "a?b" },
        { "a character beyond it is one character", "\U0001F600", "?" },
        { "a C1 control that Windows-1252 prints", "\u0080\u0096", "??" },
        { "a lone continuation byte", "a\x80z", "a?z" },
        { "a sequence cut short", "\xE2\x82", "??" },
        { "an overlong form", "\xC0\xAF\xE0\x80\xAF", "?????" },
        { "a surrogate", "\xED\xA0\x80", "???" },
        { "past U+10FFFF", "\xF4\x90\x80\x80", "????" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.What;
}

// Names compare and index without regard to the case of ASCII letters only: bytes beyond ASCII
// (Windows-1252 letters) are left as they are, whatever the program's locale says of them.
TEST(SysUtils, CaseOfAsciiLettersOnly)
{
    // The characters @ [ ` { sit directly beside the two letter ranges, so a range that is one too
    // wide changes them.
    EXPECT_EQ(LowerCase("ANICursorList1_Z@["), "anicursorlist1_z@[");
    EXPECT_EQ(UpperCase("anicursorlist1_z`{"), "ANICURSORLIST1_Z`{");
    EXPECT_EQ(LowerCase("\xC4\xD6"), "\xC4\xD6");
    EXPECT_TRUE(SameText("ButtonAdd", "BUTTONadd"));
    EXPECT_FALSE(SameText("ButtonAdd", "ButtonAd"));
    // Both pairs here differ by 0x20, exactly as the two cases of a letter do, so a comparison
    // that merely ignores that bit would call them equal.
    EXPECT_FALSE(SameText("@", "`"));
    EXPECT_FALSE(SameText("\xC4", "\xE4"));
}
