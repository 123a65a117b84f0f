// Text forms: the layout of the platform's converter, round trips both ways, and the raw
// "Cursors" bytes that have no text form.
#include "tests/support/StreamingFixtures.h"

#include <gtest/gtest.h>

using namespace anitest;
using namespace vcl;

namespace {

// The suite's fixture: SetUp runs before each test, so the class registration happens anew every
// time and no test depends on another having run first.
class ObjectText : public testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
};

// Wraps properties and children in a root object named Form1 of class TForm1. The first four bytes
// are the signature "TPF0"; the first 00 ends the root's property list and the last one its child
// list. So rootProperties must come without a terminator of its own, while a child passed in
// children must bring both of its zeros.
Bytes Form(const Bytes& rootProperties, const Bytes& children = {})
{
    return Cat(
        { "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), rootProperties, "00"_hex, children, "00"_hex });
}

TEST_F(ObjectText, ShowsAFormAsThePlatformDoes)
{
    // Tag 07 marks an identifier, which is how an event's method name is stored and why the text
    // shows it without quotes. The "00 00" ends the child's properties and then its own empty
    // child list.
    Bytes binary = Form({},
        Cat({ Str("TANICursorList"), Str("ANICursorList1"), Str("OnChange"), "07"_hex,
            Str("ANICursorList1Change"), "00 00"_hex }));
    const std::string text = "object Form1: TForm1\n"
                             "  object ANICursorList1: TANICursorList\n"
                             "    OnChange = ANICursorList1Change\n"
                             "  end\n"
                             "end\n";
    EXPECT_EQ(ToText(binary), text);
    EXPECT_EQ(ToBinary(text), binary);
}

TEST_F(ObjectText, EveryKindOfValueRoundTrips)
{
    // Integers are little-endian: d4 fe is FED4, or -300 in two bytes. Big is one more than 32
    // bits hold signed, so it takes the eight-byte tag 13. Long has 300 characters, too many for
    // the one-byte length after tag 06, hence tag 0c with the length 2c 01 00 00. Wide counts
    // UTF-16 units: 0041 and 20AC, which is 8364. Sets end with an empty name, lists and
    // collections with 00. In Columns the second item has its index, 02 03, before its 01. Ratio
    // is an 80-bit float: exponent 3fff, mantissa c000..., so 1.5.
    Bytes binary = Form(Cat({
        Str("Int"),
        "03 d4 fe"_hex,
        Str("Big"),
        "13 00 00 00 80 00 00 00 00"_hex,
        Str("Text"),
        "06"_hex,
        Str("It's\r\nok \xe9"),
        Str("Empty"),
        "06 00"_hex,
        Str("Long"),
        "0c 2c 01 00 00"_hex,
        Bytes(300, 'L'),
        Str("Wide"),
        "12 02 00 00 00 41 00 ac 20"_hex,
        Str("Flags"),
        "0b"_hex,
        Str("fsBold"),
        Str("fsItalic"),
        "00"_hex,
        Str("NoFlags"),
        "0b 00"_hex,
        Str("Yes"),
        "09"_hex,
        Str("No"),
        "08"_hex,
        Str("Nothing"),
        "0d"_hex,
        Str("Font.Name"),
        "07"_hex,
        Str("Null"),
        Str("Items"),
        "01 02 01 06 01 61 01 02 02 00 00"_hex,
        Str("None"),
        "01 00"_hex,
        Str("Data"),
        "0a 28 00 00 00"_hex,
        Bytes(40, 0xAB),
        Str("Columns"),
        "0e 01"_hex,
        Str("Width"),
        "02 40 00 02 03 01"_hex,
        Str("Width"),
        "02 41 00 00"_hex,
        Str("Ratio"),
        "05 00 00 00 00 00 00 00 c0 ff 3f"_hex,
    }));
    std::string hexLine;
    // Binary data is broken after 32 bytes, which is 64 hex digits. The 40 bytes of Data therefore
    // give one full line and a second one of 8 bytes.
    for (int i = 0; i < 32; ++i)
        hexLine += "AB";
    // A quote inside a string is doubled, and characters outside printable ASCII leave the quotes
    // as #n. The odd spacing, such as the blanks in "(  )", after "<" and after the first "end",
    // belongs to the layout and is compared exactly.
    const std::string text = "object Form1: TForm1\n"
                             "  Int = -300\n"
                             "  Big = 2147483648\n"
                             "  Text = 'It''s'#13#10'ok '#233\n"
                             "  Empty = ''\n"
                             "  Long = '"
        + std::string(300, 'L')
        + "'\n"
          "  Wide = 'A'#8364\n"
          "  Flags = [fsBold, fsItalic]\n"
          "  NoFlags = []\n"
          "  Yes = True\n"
          "  No = False\n"
          "  Nothing = nil\n"
          "  Font.Name = Null\n"
          "  Items = (\n"
          "    1\n"
          "    'a'\n"
          "    (\n"
          "      2\n"
          "    )\n"
          "  )\n"
          "  None = (  )\n"
          "  Data = {\n"
          "    "
        + hexLine
        + "\n"
          "    ABABABABABABABAB\n"
          "  }\n"
          "  Columns = <  \n"
          "    item\n"
          "      Width = 64\n"
          "    end  \n"
          "    item[3]\n"
          "      Width = 65\n"
          "    end>\n"
          "  Ratio = 1.5\n"
          "end\n";
    EXPECT_EQ(ToText(binary), text);
    // The way back gives the same bytes only because each value above already has the encoding
    // that the text reader chooses, such as two bytes for -300.
    EXPECT_EQ(ToBinary(text), binary);
}

TEST_F(ObjectText, ComponentHeadsKeepTheirFlags)
{
    // The format's descendant example: an inherited root, a new child at 0, an inherited one at 1.
    Bytes binary = Cat({ "54 50 46 30 f1"_hex, Str("TForm1"), Str("Form1"), "00 f2 02 00"_hex,
        Str("TANICursorList"), Str("B"), "00 00 f3 02 01"_hex, Str("TANICursorList"), Str("A"), Str("Tag"),
        "02 07 00 00"_hex, "f4"_hex, Str("TANICursorList"), Str("Y"), "00 00 00"_hex });
    // The byte before a class name is F0 plus flag bits: 1 gives "inherited", 2 says that a child
    // position follows, 4 gives "inline". So f3 02 01 is an inherited child whose position is the
    // one-byte integer 1, shown as [1]. Without bit 2 no brackets are written, as for Y, and a
    // component with no flag byte at all is a plain "object".
    const std::string text = "inherited Form1: TForm1\n"
                             "  object B: TANICursorList[0]\n"
                             "  end\n"
                             "  inherited A: TANICursorList[1]\n"
                             "    Tag = 7\n"
                             "  end\n"
                             "  inline Y: TANICursorList\n"
                             "  end\n"
                             "end\n";
    EXPECT_EQ(ToText(binary), text);
    EXPECT_EQ(ToBinary(text), binary);
}

TEST_F(ObjectText, TextIsReadLeniently)
{
    // Keywords in capitals, a root without a name, several properties on one line, hex numbers,
    // leading zeros, strings joined by "+" across a line break and hex data with free spacing are
    // all accepted. The converter writes none of these forms itself, so this test goes one way
    // only.
    const std::string text = "OBJECT TForm1\n"
                             "  Tag = $7F  Small = 00000005 Neg = -$10\n"
                             "  Caption = 'a' + #66 +\n"
                             "    'c'#$44\n"
                             "  Data = { de AD\n be ef }\n"
                             "END";
    // The missing name becomes an empty string. Each number takes the smallest encoding: $7F is
    // 127 and still fits one signed byte, and -$10 is -16, byte f0. The characters #66 and #$44
    // are B and D, so the pieces join to "aBcD" under a single string tag.
    EXPECT_EQ(ToBinary(text),
        Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), Str("Tag"), "02 7f"_hex, Str("Small"), "02 05"_hex,
            Str("Neg"), "02 f0"_hex, Str("Caption"), "06"_hex, Str("aBcD"), Str("Data"),
            "0a 04 00 00 00 de ad be ef 00 00"_hex }));
}

TEST_F(ObjectText, NonMinimalIntegersComeBackMinimal)
{
    // Tag 04 stores 5 in four bytes. The text says just 5, so the width is lost and the way back
    // picks the one-byte tag 02. Binary forms with wide integers thus keep their values but not
    // their bytes.
    Bytes binary = Form(Cat({ Str("Tag"), "04 05 00 00 00"_hex }));
    EXPECT_EQ(ToBinary(ToText(binary)), Form(Cat({ Str("Tag"), "02 05"_hex })));
}

TEST_F(ObjectText, TheRawCursorsPropertyHasNoTextForm)
{
    TMemoryStream in, out;
    Bytes example = WorkedExample();
    in.WriteBuffer(example.data(), static_cast<int32_t>(example.size()));
    // Writing leaves the position at the end; without the rewind the converter would find nothing
    // to read.
    in.SetPosition(0);
    try {
        ObjectBinaryToText(&in, &out);
        // Reached only if the conversion raises nothing; without this line the test would then
        // pass silently.
        ADD_FAILURE() << "converted";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(),
            "Cannot convert ANICursorList1.Cursors to text: the property holds raw bytes, not values");
    }
    EXPECT_EQ(out.Size(), 0) << "nothing is written when the conversion fails";
}

struct BinaryFailure {
    const char* Name;
    Bytes Value;
    // A part of the expected message, since the comparison searches for it instead of asking for
    // equality.
    const char* Message;
};

TEST_F(ObjectText, ValuesWithoutATextFormAreRefused)
{
    // The messages give the tag in decimal: 0f is 15, 52 is 82. The truncated string claims 16
    // characters, but only 41 and the two zeros added by Form are left. The huge binary states the
    // length 7fffffff, so the error must come from the stated length and not from an attempt to
    // supply that much data.
    const BinaryFailure cases[] = {
        { "single", "0f 00 00 00 00"_hex, "Invalid property type from streamed property: 15" },
        { "currency", "10 00 00 00 00 00 00 00 00"_hex, "Invalid property type from streamed property: 16" },
        { "date", "11 00 00 00 00 00 00 00 00"_hex, "Invalid property type from streamed property: 17" },
        { "qword", "16 00 00 00 00 00 00 00 00"_hex, "Invalid property type from streamed property: 22" },
        { "null as a value", "00"_hex, "Invalid property type from streamed property: 0" },
        { "unknown tag", "52"_hex, "Invalid property type from streamed property: 82" },
        { "truncated string", "06 10 41"_hex, "Stream read error" },
        { "huge binary", "0a ff ff ff 7f"_hex, "Stream read error: 2147483647 bytes wanted" },
    };
    for (const BinaryFailure& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ToText(Form(Cat({ Str("P"), c.Value })));
            ADD_FAILURE() << "converted";
        } catch (const EReadError& error) {
            EXPECT_NE(error.Message().find(c.Message), std::string::npos) << error.Message();
        }
    }
}

struct TextFailure {
    const char* Text;
    const char* Message;
};

TEST_F(ObjectText, BadTextIsRefusedWithItsLine)
{
    const TextFailure cases[] = {
        { "", "Line 1: 'object' expected but end of text found" },
        { "thing X: T\nend", "Line 1: 'object' expected but 'thing' found" },
        { "object X: T\n  Tag 5\nend", "Line 2: '=' expected but '5' found" },
        { "object X: T\n  Tag = \nend", "Line 3: A property name expected but end of text found" },
        { "object X: T\n  Tag = =\nend", "Line 2: A property value expected but '=' found" },
        { "object X: T\n  S = 'open\nend", "Line 2: Unterminated string" },
        { "object X: T\n  D = { ABC }\nend", "Line 2: Invalid binary value: an odd number of hex digits" },
        { "object X: T\n  D = { XY }\nend", "Line 2: Invalid binary value: 'X'" },
        { "object X: T\n  N = 99999999999999999999\nend", "Line 2: Invalid number '99999999999999999999'" },
        { "object X: T\n  L = (1 2\nend", "Line 3: A property value expected but end of text found" },
        { "object X: T\n  S = [a b]\nend", "Line 2: ',' expected but 'b' found" },
        { "object X: T\n  S = #99999999\nend", "Line 2: Invalid character code after '#'" },
        { "object X: T[x]\nend", "Line 1: A child position expected" },
    };
    for (const TextFailure& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ToBinary(c.Text);
            ADD_FAILURE() << "converted";
        } catch (const EParserError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

// A stream that says it holds more than one read can move (3 GiB) and has nothing to read.
class HugeStream : public TStream {
public:
    int32_t Read(void*, int32_t) override
    {
        // A read is a failure in itself, so the refusal has to rest on Size alone.
        ADD_FAILURE() << "read from the huge stream";
        return 0;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    // The shift is done in 64 bits because 3 << 30 is 3221225472, more than an int holds.
    int64_t Size() override { return int64_t(3) << 30; }
};

TEST_F(ObjectText, ATextTooLargeForOneReadIsRefusedBeforeAnythingIsReadOrWritten)
{
    HugeStream input;
    TMemoryStream output;
    // Earlier contents make a cleared output visible as well as one written to; an empty stream
    // would show only the latter.
    output.WriteBuffer("kept", 4);
    try {
        ObjectTextToBinary(&input, &output);
        ADD_FAILURE() << "converted";
    } catch (const EReadError& error) {
        EXPECT_EQ(
            error.Message(), "The text form is too large to convert: 3221225472 bytes, at most 2147483647");
    }
    EXPECT_EQ(StreamBytes(output), Bytes({ 'k', 'e', 'p', 't' }));
}

TEST_F(ObjectText, DeepNestingInTextIsRefused)
{
    std::string text = "object X: T\n  L = " + std::string(1000, '(') + "\nend\n";
    EXPECT_THROW(ToBinary(text), EParserError);
}

} // namespace

namespace {

// A property whose value is lists nested depth deep, the innermost holding items False values.
Bytes NestedLists(int depth, size_t items)
{
    // Each 01 opens a list and each 00 closes one, so a depth of 2 with one item gives 01 01 08 00
    // 00.
    Bytes value(size_t(depth), 0x01);
    value.insert(value.end(), items, 0x08);
    value.insert(value.end(), size_t(depth), 0x00);
    return Cat({ Str("Deep"), value });
}

// A collection of items empty items, each three lines of text, inside lists 40 deep.
Bytes WideCollection(size_t items)
{
    // An item costs two bytes, 01 to open it and 00 to end its empty property list. Inside 40
    // lists its lines are past the point where indentation stops growing, so each is indented by
    // the full 64 spaces.
    Bytes value(40, 0x01);
    value.push_back(0x0E);
    for (size_t i = 0; i < items; ++i)
        value.insert(value.end(), { 0x01, 0x00 });
    value.push_back(0x00);
    value.insert(value.end(), 40, 0x00);
    return Cat({ Str("Wide"), value });
}

} // namespace

// Indentation stops growing 32 levels in; the text still reads back to the same bytes.
TEST_F(ObjectText, IndentationStopsGrowingThirtyTwoLevelsIn)
{
    // At two spaces a level, 32 levels make the 64 expected below; 150 levels would reach 300 if
    // the indentation kept growing.
    Bytes binary = Form(NestedLists(150, 2));
    std::string text = ToText(binary);
    size_t widest = 0;
    // Measures the run of spaces that starts each line. The loop needs the text to end with a line
    // break: otherwise find gives npos, and adding 1 would set start back to 0.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        size_t line = text.find_first_not_of(' ', start);
        widest = std::max(widest, std::min(line, end) - start);
        start = end + 1;
    }
    EXPECT_EQ(widest, 64u);
    EXPECT_EQ(ToBinary(text), binary);
}

// A form made to be enlarged (deep lists, wide collections of empty items) is refused once
// its text would pass 32 times its size, with an error that says so; nothing is written.
TEST_F(ObjectText, TextBeyondAStatedMultipleOfTheFormIsRefused)
{
    // In the first form each False is one byte but a line of 64 spaces, five letters and a line
    // break, 70 characters. Its 262144 items would give about 18 million characters, while 32
    // times the form is about 8.4 million. The second form gets there with two-byte items.
    for (const Bytes& properties :
        { NestedLists(190, size_t { 256 } * 1024), WideCollection(size_t { 128 } * 1024) }) {
        Bytes binary = Form(properties);
        TMemoryStream in, out;
        in.WriteBuffer(binary.data(), static_cast<int32_t>(binary.size()));
        in.SetPosition(0);
        try {
            ObjectBinaryToText(&in, &out);
            ADD_FAILURE() << "converted " << binary.size() << " bytes into " << out.Size();
        } catch (const ETextTooLarge& error) {
            EXPECT_EQ(error.Message(),
                Format("The text form would be more than 32 times the %zu bytes of the binary form; it is "
                       "refused",
                    binary.size()));
        }
        EXPECT_EQ(out.Size(), 0);
    }
}
