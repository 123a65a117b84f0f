// The ANI file reader, TANICursor::SetFields: what it takes from the bytes of a file, what it
// refuses, and what it leaves in the cursor when it refuses.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/TIcon.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TANICursorTestPeer.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <typeinfo>

using ANICursorList::TANICursor;
using anitest::Ani;
using anitest::Bytes;
using anitest::Pad;

namespace {

using CursorPeer = ANICursorList::TANICursorTestPeer;

constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

// A frame image of odd length: an icon file with one byte after its image.
Bytes OddFrame()
{
    Bytes image = anitest::SolidIcon(16, 16, Green);
    // The value is not zero, so the last byte of the image cannot be taken for the zero pad byte
    // that the reader skips after an odd image.
    image.push_back(0x5A);
    return image;
}

// Takes the string at its full length, so a text with zeros in it must come as a std::string with
// a length: std::string("Busy\0", 5) gives five bytes, the bare literal only four.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Joins bytes with no padding between, which lets a case put half an ID at the end of one chunk's
// body and the rest after it.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a read leaves in the cursor.
struct Outcome {
    // The defaults are what a cursor holds when nothing was taken from the file, so Refused()
    // without an argument expects a stop before any entry left a trace. The table fills the fields
    // by position: ok, title, author, steps, rate, rates, sequence, icons.
    bool Ok = true;
    std::string Title;
    std::string Author;
    int Steps = 0;
    int DefaultRate = 0;
    std::vector<int> Rates;
    std::vector<int> Sequence;
    int Icons = 0;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this overload by the type's namespace and prints a failed comparison with it
// field by field; otherwise it would show the raw bytes of the struct.
void PrintTo(const Outcome& o, std::ostream* os)
{
    auto list = [&](const std::vector<int>& values) {
        *os << "{";
        for (size_t i = 0; i < values.size(); ++i)
            *os << (i ? "," : "") << values[i];
        *os << "}";
    };
    *os << (o.Ok ? "ok" : "refused") << " title='" << o.Title << "' author='" << o.Author
        << "' steps=" << o.Steps << " rate=" << o.DefaultRate << " rates=";
    list(o.Rates);
    *os << " sequence=";
    list(o.Sequence);
    *os << " icons=" << o.Icons;
}

// Takes the values out by copy, as the cursor in Read is destroyed before its outcome is compared.
std::vector<int> Integers(const vcl::TList* list)
{
    std::vector<int> values;
    values.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
        values.push_back(list->GetInteger(i));
    return values;
}

// The values follow the field order of Outcome. Whether the read succeeded comes from the caller,
// who saw if SetFields threw.
Outcome Collect(const TANICursor& cursor, bool ok)
{
    return { ok, CursorPeer::Title(cursor), CursorPeer::Author(cursor), CursorPeer::StepCount(cursor),
        CursorPeer::DefaultRate(cursor), Integers(CursorPeer::Rates(cursor)),
        Integers(CursorPeer::Sequence(cursor)), CursorPeer::Icons(cursor)->Count() };
}

// The loader's EInvalidGraphic is caught here with the reader's plain exceptions, so the table
// does not tell them apart; the tests of single refusals below do. The state is collected after
// the catch, since a refused read keeps what it had taken so far.
Outcome Read(const Bytes& file)
{
    TANICursor cursor;
    anitest::SetData(cursor, file);
    bool ok = true;
    try {
        cursor.SetFields();
    } catch (const vcl::Exception&) {
        ok = false;
    }
    return Collect(cursor, ok);
}

// Lets a row give the state of a refused read as a plain Outcome: the true that stands first in
// such a row is there to reach the later fields and is replaced here.
Outcome Refused(Outcome o = {})
{
    o.Ok = false;
    return o;
}

// A cursor of one step showing its one frame at rate 5, as most fixtures below end up.
Outcome OneStep(std::string title = {}, std::string author = {})
{
    // Fixtures without rate and sequence entries end here too: the reader then gives the one step
    // the header's rate 5 and lets step 0 show frame 0.
    return { true, std::move(title), std::move(author), 1, 5, { 5 }, { 0 }, 1 };
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ReadCase {
    const char* Name;
    Bytes File;
    Outcome Expected;
};

// Test names carry the case's name, never its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.Name;
}

// A refused read is expected to keep what its entries had stored up to the stop, with no defaults
// added: RiffMetAgain has one step at rate 5 but two empty lists. Defaults come only with a
// complete read, and only for an empty list, one value per step: Anih(4, 10) gives four rates of
// 10 and the sequence 0 to 3. A list of another length than the step count is kept, as
// CountsNotCompared shows with one rate for three steps.
std::vector<ReadCase> ReadCases()
{
    // Its length is even, which EvenIconZeroByteNotSkipped builds on: after an even image a zero
    // byte counts as the start of the next ID, so that case is refused, while after an odd image
    // one zero byte is skipped. IconBeyondTheData claims one byte more than this image has.
    const Bytes frame = anitest::SolidIcon(16, 16, Red);
    // Integer lists take whole values and leave the rest of their size unread. In RateOfSize10, 10
    // / 4 gives the two values 3 and 4; the bytes 'se' stay and join 'q ' to form the ID 'seq ',
    // whose 4 bytes hold the value 1. A size of 3 or a negative one gives no value. Texts end at
    // their first zero, so 'Bu\0sy' gives 'Bu', and a text cut short keeps the part it has. A
    // single byte left at the end is ignored; two or three are refused as a cut ID.
    return {
        { "FewerThanFourBytes", Ani::Empty().Raw("RIF").Bytes(), Refused() },
        { "FirstIdNotRiff", Ani::Empty().Id("RIFX").Int(4).Id("ACON").Anih(1, 5).Icon(frame).Bytes(),
            Refused() },
        { "RiffSizeCutShort", Ani::Empty().Id("RIFF").Raw("\x04").Bytes(), Refused() },
        { "RiffSizeDisagreeing", Ani().RiffSize(7).Anih(1, 5).Icon(frame).Bytes(), OneStep() },
        { "RiffSizeNegative", Ani().RiffSize(-1).Anih(1, 5).Icon(frame).Bytes(), OneStep() },
        { "FormTypeNotAcon", Ani::Empty().Id("RIFF").Int(100).Id("WAVE").Anih(1, 5).Bytes(), Refused() },
        { "FormTypeNotRightAfterRiff",
            Ani::Empty().Id("RIFF").Int(0).Anih(1, 5).Id("ACON").Icon(frame).Bytes(), OneStep() },
        { "IdsCompareCase", Ani().Id("acon").Bytes(), Refused() },
        { "RiffMetAgain", Ani().Anih(1, 5).Id("RIFF").Int(4).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },
        { "TypeIdsAnywhereAndOften",
            Ani()
                .Id("ACON")
                .Id("fram")
                .Anih(1, 5)
                .Id("INFO")
                .Id("INFO")
                .Icon(frame)
                .Id("ACON")
                .Id("fram")
                .Bytes(),
            OneStep() },
        { "EntriesOutsideTheirLists", Ani().Inam("Busy").Anih(1, 5).Icon(frame).Iart("Me").Bytes(),
            OneStep("Busy", "Me") },
        { "InfoListWithComment",
            Ani().List("INFO").Inam("Busy").Chunk("ICMT", Text("note")).End().Anih(1, 5).Bytes(),
            Refused({ true, "Busy", "", 0, 0, {}, {}, 0 }) },
        { "ListSizeIgnored", Ani().Id("LIST").Int(2).Id("INFO").Inam("Busy").Anih(1, 5).Icon(frame).Bytes(),
            OneStep("Busy") },

        { "AnihSize40",
            Ani().Chunk("anih", anitest::Int32s({ 40, 1, 1, 0, 0, 0, 0, 5, 1, 0 })).Icon(frame).Bytes(),
            Refused() },
        { "AnihSize35", Ani().Chunk("anih", 35, anitest::Int32s({ 36, 1, 1, 0, 0, 0, 0, 5, 1 })).Bytes(),
            Refused() },
        { "AnihSizeCutShort", Ani().Id("anih").Raw("\x24").Bytes(), Refused() },
        { "AnihHeaderCutShort", Ani().Chunk("anih", 36, anitest::Int32s({ 36, 1, 1, 0, 0, 0, 0 })).Bytes(),
            Refused() },
        { "AnihTwice", Ani().Anih(3, 7).Anih(1, 5).Icon(frame).Bytes(), OneStep() },
        { "AnihFieldsOtherThanStepsAndRateIgnored",
            Ani().Chunk("anih", anitest::Int32s({ 99, 42, 1, -1, -1, 77, 0, 5, -1 })).Icon(frame).Bytes(),
            OneStep() },
        { "AnihStepsAtTheLimit", Ani().Anih(65535, 5).Seq({ 0 }).Rate({ 5 }).Icon(frame).Bytes(),
            { true, "", "", 65535, 5, { 5 }, { 0 }, 1 } },
        { "AnihStepsBeyondTheLimit", Ani().Anih(65536, 5).Icon(frame).Bytes(), Refused() },
        { "AnihStepsBeyondTheLimitKeepsEarlierHeader", Ani().Anih(2, 9).Anih(0x7FFFFFFF, 5).Bytes(),
            Refused({ true, "", "", 2, 9, {}, {}, 0 }) },
        { "NoAnih", Ani().Inam("Busy").Seq({ 0 }).Icon(frame).Bytes(),
            Refused({ true, "Busy", "", 0, 0, {}, { 0 }, 1 }) },

        { "TextWithPadByte",
            Ani().Chunk("INAM", Text(std::string("Busy\0", 5))).Anih(1, 5).Icon(frame).Bytes(),
            OneStep("Busy") },
        { "TextWithFurtherZeros",
            Ani()
                .Chunk("INAM", Text(std::string("Busy\0", 5)))
                .Raw(Bytes(7, 0))
                .Anih(1, 5)
                .Icon(frame)
                .Bytes(),
            OneStep("Busy") },
        { "TextWithoutZero", Ani().Chunk("IART", Text("Jo"), Pad::None).Anih(1, 5).Icon(frame).Bytes(),
            OneStep("", "Jo") },
        { "TextWithZeroInTheMiddle",
            Ani().Chunk("INAM", Text(std::string("Bu\0sy", 5))).Anih(1, 5).Icon(frame).Bytes(),
            OneStep("Bu") },
        { "TextEmpty", Ani().Chunk("INAM", Bytes {}).Anih(1, 5).Icon(frame).Bytes(), OneStep() },
        { "TextEndingTheData", Ani().Anih(1, 5).Icon(frame).Chunk("INAM", Text("End"), Pad::None).Bytes(),
            OneStep("End") },
        { "TextFollowedOnlyByZeros",
            Ani().Anih(1, 5).Icon(frame).Chunk("INAM", Text("End"), Pad::None).Raw(Bytes(5, 0)).Bytes(),
            OneStep("End") },
        { "TextTwice", Ani().Inam("First").Inam("Second").Iart("A").Iart("B").Anih(1, 5).Icon(frame).Bytes(),
            OneStep("Second", "B") },
        { "TextNegativeSize", Ani().Inam("Busy").Chunk("IART", -1, Text("Me")).Bytes(),
            Refused({ true, "Busy", "", 0, 0, {}, {}, 0 }) },
        { "TextCutShortStoresItsPart", Ani().Anih(1, 5).Chunk("INAM", 10, Text("Bus")).Bytes(),
            Refused({ true, "Bus", "", 1, 5, {}, {}, 0 }) },
        { "TextSizeFarBeyondTheData", Ani().Chunk("INAM", 0x7FFFFFFF, Text("Busy")).Bytes(),
            Refused({ true, "Busy", "", 0, 0, {}, {}, 0 }) },
        { "TextSizeCutShort", Ani().Id("INAM").Raw("\x01").Bytes(), Refused() },

        { "OneByteLeftOver", Ani().Anih(1, 5).Icon(frame).Raw("\x01").Bytes(), OneStep() },
        { "TwoBytesLeftOver", Ani().Anih(1, 5).Icon(frame).Raw("\x01\x02").Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 1 }) },
        { "ThreeBytesLeftOver", Ani().Anih(1, 5).Icon(frame).Raw("\x01\x02\x03").Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 1 }) },
        { "UnknownId", Ani().Anih(1, 5).Chunk("JUNK", Bytes(4, 0)).Icon(frame).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },

        { "OddIconWithPadBeforeFurtherEntries", Ani().Anih(1, 5).Icon(OddFrame()).Inam("After").Bytes(),
            OneStep("After") },
        { "OddIconWithPadAtTheEnd", Ani().Anih(1, 5).Icon(OddFrame()).Bytes(), OneStep() },
        { "OddIconWithoutPadAtTheEnd", Ani().Anih(1, 5).Icon(OddFrame(), Pad::None).Bytes(), OneStep() },
        { "OddIconFollowedByNonZeroByte",
            Ani().Anih(1, 5).Icon(OddFrame(), Pad::None).Raw("xINAM").Int(2).Raw("A").Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 1 }) },
        { "OddIconFollowedDirectlyByEntry",
            Ani().Anih(1, 5).Icon(OddFrame(), Pad::None).Inam("After").Bytes(), OneStep("After") },
        { "EvenIconZeroByteNotSkipped", Ani().Anih(1, 5).Icon(frame).Raw(Bytes(1, 0)).Inam("After").Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 1 }) },
        { "IconSizeZero", Ani().Anih(1, 5).Icon(Bytes {}).Inam("After").Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },
        { "IconTooShortForItsType", Ani().Anih(1, 5).Icon(Bytes { 0, 0 }).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },
        { "IconNegativeSize", Ani().Anih(1, 5).Chunk("icon", -2, frame).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },
        { "IconBeyondTheData",
            Ani().Anih(1, 5).Icon(frame).Chunk("icon", static_cast<int32_t>(frame.size() + 1), frame).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 1 }) },
        { "IconSizeFarBeyondTheData", Ani().Anih(1, 5).Chunk("icon", 0x7FFFFFF0, frame).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },
        { "IconThatDoesNotDecode",
            Ani().Anih(2, 5).Icon(frame).Icon(Text("not an icon at all")).Icon(frame).Bytes(),
            Refused({ true, "", "", 2, 5, {}, {}, 1 }) },
        { "IconCutShortInsideItsImage", Ani().Anih(1, 5).Icon(Bytes(frame.begin(), frame.end() - 40)).Bytes(),
            Refused({ true, "", "", 1, 5, {}, {}, 0 }) },

        { "RateOfSize10",
            Ani()
                .Anih(2, 5)
                .Chunk("rate", 10, Concat(anitest::Int32s({ 3, 4 }), Text("se")))
                .Raw("q ")
                .Int(4)
                .Int(1)
                .Icon(frame)
                .Bytes(),
            { true, "", "", 2, 5, { 3, 4 }, { 1 }, 1 } },
        { "SeqOfSize6KeepsTwoBytesForTheNextId",
            Ani()
                .Anih(1, 5)
                .Chunk("seq ", 6, Concat(anitest::Int32s({ 0 }), Text("ic")))
                .Raw("on")
                .Int(static_cast<int32_t>(frame.size()))
                .Raw(frame)
                .Bytes(),
            OneStep() },
        { "RateOfSizeBelowFour",
            Ani().Anih(2, 5).Chunk("rate", 3, Bytes {}).Raw("seq ").Int(0).Icon(frame).Bytes(),
            { true, "", "", 2, 5, { 5, 5 }, { 0, 1 }, 1 } },
        { "RateOfNegativeSizeAddsNothing", Ani().Anih(2, 5).Chunk("rate", -8, Bytes {}).Icon(frame).Bytes(),
            { true, "", "", 2, 5, { 5, 5 }, { 0, 1 }, 1 } },
        { "RateCutShortKeepsLeadingValues",
            Ani()
                .Anih(4, 5)
                .Icon(frame)
                .Chunk("rate", 16, Concat(anitest::Int32s({ 7, 8 }), Bytes { 1, 2 }))
                .Bytes(),
            Refused({ true, "", "", 4, 5, { 7, 8 }, {}, 1 }) },
        { "RateSizeFarBeyondTheData",
            Ani().Anih(4, 5).Chunk("rate", 0x7FFFFFFC, anitest::Int32s({ 7, 8 })).Bytes(),
            Refused({ true, "", "", 4, 5, { 7, 8 }, {}, 0 }) },
        { "SeqTwice", Ani().Anih(4, 5).Seq({ 3, 2 }).Icon(frame).Seq({ 1, 0 }).Bytes(),
            { true, "", "", 4, 5, { 5, 5, 5, 5 }, { 3, 2, 1, 0 }, 1 } },
        { "ValuesTakenAsStored", Ani().Anih(2, 5).Rate({ -1, 0 }).Seq({ 99, -7 }).Icon(frame).Bytes(),
            { true, "", "", 2, 5, { -1, 0 }, { 99, -7 }, 1 } },
        { "DefaultsFromTheHeader", Ani().Anih(4, 10).Icon(frame).Bytes(),
            { true, "", "", 4, 10, { 10, 10, 10, 10 }, { 0, 1, 2, 3 }, 1 } },
        { "SeqWithoutRateGetsDefaultRates", Ani().Anih(3, 6).Seq({ 0, 0, 0 }).Icon(frame).Bytes(),
            { true, "", "", 3, 6, { 6, 6, 6 }, { 0, 0, 0 }, 1 } },
        { "RateWithoutSeqGetsDefaultSequence", Ani().Anih(2, 6).Rate({ 1, 2 }).Icon(frame).Bytes(),
            { true, "", "", 2, 6, { 1, 2 }, { 0, 1 }, 1 } },
        { "EmptySeqAndRateGetDefaults", Ani().Anih(2, 6).Seq({}).Rate({}).Icon(frame).Bytes(),
            { true, "", "", 2, 6, { 6, 6 }, { 0, 1 }, 1 } },
        { "ZeroStepsNoDefaults", Ani().Anih(0, 6).Icon(frame).Bytes(), { true, "", "", 0, 6, {}, {}, 1 } },
        { "NegativeStepsNoDefaults", Ani().Anih(-3, 6).Icon(frame).Bytes(),
            { true, "", "", -3, 6, {}, {}, 1 } },
        { "LowestStepsNoDefaults", Ani().Anih(INT32_MIN, 6).Icon(frame).Bytes(),
            { true, "", "", INT32_MIN, 6, {}, {}, 1 } },
        { "LowestStepsWithTheirOwnLists", Ani().Anih(INT32_MIN, 6).Seq({ 0 }).Rate({ 7 }).Icon(frame).Bytes(),
            { true, "", "", INT32_MIN, 6, { 7 }, { 0 }, 1 } },
        { "CountsNotCompared",
            Ani()
                .Anih(3, 6)
                .Seq({ 0, 1 })
                .Rate({ 4 })
                .Icon(frame)
                .Icon(frame)
                .Icon(frame)
                .Icon(frame)
                .Bytes(),
            { true, "", "", 3, 6, { 4 }, { 0, 1 }, 4 } },
        { "ACompleteFile",
            Ani()
                .Info("Busy", "Somebody")
                .Anih(4, 10)
                .Rate({ 10, 20, 30, 40 })
                .Seq({ 3, 2, 1, 0 })
                .List("fram")
                .Frame(16, 16, Red)
                .Frame(16, 16, Green)
                .Frame(16, 16, Blue)
                .Frame(32, 32, Red)
                .End()
                .Bytes(),
            { true, "Busy", "Somebody", 4, 10, { 10, 20, 30, 40 }, { 3, 2, 1, 0 }, 4 } },
    };
}

class TANICursorReaderCases : public testing::TestWithParam<ReadCase> { };

TEST_P(TANICursorReaderCases, LeavesTheCursorAsExpected)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(Read(c.File), c.Expected);
    // Read does not clear the boxes, so the test counts on a list that is empty when it starts.
    EXPECT_EQ(anitest::Headless().MessageBoxes().size(), c.Expected.Ok ? 0u : 1u);
}

// Each row runs as a test of its own, named by the lambda after the row, so a failure in one does
// not stop the rest.
INSTANTIATE_TEST_SUITE_P(Table, TANICursorReaderCases, testing::ValuesIn(ReadCases()),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TANICursorReader, RefusalShowsOneErrorBoxThenRaisesAnExceptionWithoutText)
{
    TANICursor cursor;
    anitest::SetData(cursor, Ani().Anih(1, 5).Id("JUNK").Bytes());
    try {
        cursor.SetFields();
        // Ends the test when nothing was thrown; the checks of the box below are reached only
        // after a refusal.
        FAIL() << "the read succeeded";
    } catch (const vcl::Exception& error) {
        // The catch above takes derived types as well, so the exact type is checked to tell this
        // from a loader's exception.
        EXPECT_EQ(typeid(error), typeid(vcl::Exception));
        EXPECT_EQ(error.Message(), "");
    }
    const auto& boxes = anitest::Headless().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error reading cursor file");
    EXPECT_EQ(boxes[0].Type, vcl::mtError);
    EXPECT_EQ(boxes[0].Buttons, vcl::TMsgDlgButtons { vcl::mbOK });
    EXPECT_EQ(boxes[0].HelpContext, 0);
}

TEST(TANICursorReader, RefusedFrameImageRaisesTheLoadersOwnExceptionAfterTheBox)
{
    TANICursor cursor;
    // The chunk is whole and long enough for the reader's own checks, so the refusal comes from
    // decoding its 13 bytes.
    anitest::SetData(cursor, Ani().Anih(1, 5).Icon(Text("garbage bytes")).Bytes());
    try {
        cursor.SetFields();
        FAIL() << "the read succeeded";
    } catch (const vcl::EInvalidGraphic& error) {
        EXPECT_NE(error.Message(), "");
        // Checked inside the handler to show that the box was already there when the exception
        // arrived.
        EXPECT_EQ(anitest::Headless().MessageBoxes().size(), 1u);
    }
    ASSERT_EQ(anitest::Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(anitest::Headless().MessageBoxes()[0].Text, "Error reading cursor file");
}

TEST(TANICursorReader, LeavesTheDataAsGivenOnSuccessAndOnFailure)
{
    // A frame stored as a cursor is the telling case: the reader loads it as an icon, and a change
    // of its type in place would show in the comparison. The 256 pixels fill 16 x 16.
    Bytes cursorFrame = anitest::Ico().Cursor(3, 4).Bmp32(16, 16, std::vector<uint32_t>(256, Blue)).Bytes();
    // The second file is refused at JUNK, after its frame has been loaded.
    for (const Bytes& file : { Ani().Anih(1, 5).Icon(cursorFrame).Bytes(),
             Ani().Anih(1, 5).Icon(cursorFrame).Id("JUNK").Bytes() }) {
        TANICursor cursor;
        anitest::SetData(cursor, file);
        try {
            cursor.SetFields();
        } catch (const vcl::Exception&) {
        }
        // The size comes first because the next check reads file.size() bytes from Memory().
        ASSERT_EQ(CursorPeer::Data(cursor)->Size(), static_cast<int64_t>(file.size()));
        EXPECT_EQ(Bytes(CursorPeer::Data(cursor)->Memory(), CursorPeer::Data(cursor)->Memory() + file.size()),
            file);
    }
}

TEST(TANICursorReader, LoadsCursorFramesAsIcons)
{
    Bytes cursorFrame
        = anitest::Ico().Cursor(3, 4).Bmp32(24, 24, std::vector<uint32_t>(size_t { 24 } * 24, Blue)).Bytes();
    Bytes file = Ani().Anih(1, 5).Icon(cursorFrame).Bytes();
    TANICursor cursor;
    anitest::SetData(cursor, file);
    cursor.SetFields();
    ASSERT_EQ(CursorPeer::Icons(cursor)->Count(), 1);
    auto* icon = static_cast<vcl::TIcon*>(CursorPeer::Icons(cursor)->Get(0));
    EXPECT_EQ(icon->Width(), 24);
    EXPECT_EQ(icon->Height(), 24);
    // The image was read as an icon, so the hotspot of the cursor frame is not taken.
    EXPECT_EQ(icon->Handle()->HotspotX, 0);
    // Offset of the type field in the stored frame: 12 bytes of RIFF header, 44 of anih chunk, 8
    // of icon chunk header and the 2 reserved bytes that open an icon file, 66 in all.
    const size_t typeField = 12 + 44 + 8 + 2;
    // The stored type still says cursor (2), though the frame was loaded as an icon (1).
    EXPECT_EQ(CursorPeer::Data(cursor)->Memory()[typeField], 2);
}

TEST(TANICursorReader, RefusedCursorIsDestroyedWithTheFramesItLoaded)
{
    // Run under the leak checker: the two icons read before the refusal are freed with the cursor.
    auto cursor = std::make_unique<TANICursor>();
    // Three bytes are one more than the two that the reader refuses by itself, so the last frame
    // reaches the loader, as the EInvalidGraphic below confirms. The two frames before it are
    // loaded by then.
    anitest::SetData(
        *cursor, Ani().Anih(3, 5).Frame(8, 8, Red).Frame(8, 8, Green).Icon(Bytes { 0, 0, 1 }).Bytes());
    EXPECT_THROW(cursor->SetFields(), vcl::EInvalidGraphic);
    EXPECT_EQ(CursorPeer::Icons(*cursor)->Count(), 2);
    // Destroys the cursor here, so that freeing frames after a refusal is part of the test.
    cursor.reset();
}

// The real-world files: every one reads, and its frames are those that a walk of the RIFF
// tree as RIFF defines it finds, in the same order.
TEST(TANICursorReaderCorpus, EveryFileReadsWithTheFramesOfItsRiffTree)
{
    ANI_REQUIRE_SHARED();
    auto files = anitest::CorpusFiles();
    // An empty list would let the loop below pass without reading a file.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        Bytes file = anitest::ReadFileBytes(path);
        TANICursor cursor;
        anitest::SetData(cursor, file);
        ASSERT_NO_THROW(cursor.SetFields());
        auto frames = anitest::RiffIconFrames(file);
        // Equal counts also keep the index into frames below in range.
        ASSERT_EQ(CursorPeer::Icons(cursor)->Count(), static_cast<int>(frames.size()));
        for (int k = 0; k < CursorPeer::Icons(cursor)->Count(); ++k) {
            auto* icon = static_cast<vcl::TIcon*>(CursorPeer::Icons(cursor)->Get(k));
            Bytes image = frames[static_cast<size_t>(k)];
            // Byte 2 is the low byte of the type field. The reader loads cursor frames as icons,
            // so the image to compare with is decoded as type 1 too, in a copy that leaves frames
            // unchanged.
            image[2] = 1;
            std::unique_ptr<vcl::TIconImage> expected;
            try {
                expected = vcl::DecodeIconImage(image.data(), image.size());
            } catch (const vcl::EInvalidGraphic&) {
                continue; // cut short by its list's end, so the RIFF walk has no picture to compare
            }
            EXPECT_EQ(icon->Width(), expected->Width) << "frame " << k;
            EXPECT_EQ(icon->Height(), expected->Height) << "frame " << k;
            EXPECT_TRUE(icon->Handle()->Colors == expected->Colors) << "frame " << k;
        }
        EXPECT_GT(CursorPeer::StepCount(cursor), 0);
        // At least one entry per step, whether stored or filled in by default; a file may store
        // more.
        EXPECT_EQ(CursorPeer::Sequence(cursor)->Count() >= CursorPeer::StepCount(cursor), true);
        EXPECT_EQ(CursorPeer::Rates(cursor)->Count() >= CursorPeer::StepCount(cursor), true);
        // Each step must lead to an icon, which the counts above do not show by themselves.
        for (int step = 0; step < CursorPeer::StepCount(cursor); ++step)
            EXPECT_NO_THROW(cursor.GetIcon(step)) << "step " << step;
    }
    // Covers the whole corpus, since nothing in the loop clears the boxes between files.
    EXPECT_TRUE(anitest::Headless().MessageBoxes().empty());
}

} // namespace

namespace {

// Frames of one flat colour each, every one its own bytes: well compressed, and no two alike.
Bytes FlatFrames(int frames, int side)
{
    Ani ani;
    ani.Anih(frames, 6, frames).List("fram");
    // Multiplying by 0x010305 adds i to red, 3 * i to green and 5 * i to blue. For i = 39, the
    // last of forty frames, that is 39, 117 and 195, so no channel overflows into the next.
    for (int i = 0; i < frames; ++i)
        ani.Icon(anitest::Ico()
                     .Png(side, side,
                         std::vector<uint32_t>(size_t(side) * side, 0xFF000000u | uint32_t(i * 0x010305)))
                     .Bytes());
    return ani.End().Bytes();
}

} // namespace

// A well-formed file is read whatever its frames' compression: forty flat 256 x 256 frames in
// a few kilobytes, a 1024 x 1024 frame in a file of any size. What the cursor holds decoded
// until it is drawn stays within a fixed number of pixels per byte of its file; a frame drawn
// is decoded then, to the very pixels that decoding it at once gives, and kept.
TEST(TANICursorReader, WellCompressedFramesAreReadAndDecodedWhenDrawn)
{
    // Forty frames of 65536 pixels make 2621440, one large frame has 1048576, and twelve such make
    // 12582912. Each of these files must be read with some pixels left undecoded.
    for (const auto& [frames, side] :
        { std::pair { 40, 256 }, std::pair { 1, 1024 }, std::pair { 12, 1024 } }) {
        const Bytes file = FlatFrames(frames, side);
        TANICursor cursor;
        anitest::SetData(cursor, file);
        ASSERT_NO_THROW(cursor.SetFields()) << frames << " of " << side;
        ASSERT_EQ(cursor.FrameCount(), frames);
        // Bounds what is held before anything is drawn; the next check makes sure that the bound
        // was not met with all frames decoded.
        EXPECT_LE(cursor.HeldPixels(), TANICursor::HeldPixelsPerByte * int64_t(file.size()));
        EXPECT_LT(cursor.HeldPixels(), int64_t { frames } * side * side) << "some frames wait to be drawn";
        const int last = frames - 1;
        // The last frame is looked at because the frames before it may already be held. In the
        // file of one frame it is that frame, which waits as well.
        EXPECT_FALSE(cursor.Frame(last)->HoldsPixels());
        // The size is known from the read, while the pixels wait.
        EXPECT_EQ(cursor.Frame(last)->Width(), side);
        vcl::TBitmap bitmap(side, side);
        // The file stores no sequence, so step and frame numbers are the same here.
        cursor.DrawIcon(bitmap.Canvas(), 0, 0, last, -1, -1, nullptr);
        ASSERT_TRUE(cursor.Frame(last)->HoldsPixels());
        const uint32_t expected = 0xFF000000u | uint32_t(last * 0x010305);
        // Index side * side / 2 is the first pixel of the middle row: for side 256, 32768 = 128 *
        // 256.
        EXPECT_EQ(bitmap.Pixels()[size_t(side) * side / 2], expected);
        const vcl::TIconImage* drawn = cursor.Frame(last)->Handle();
        EXPECT_EQ(drawn->Colors[0], expected);
        // The same address twice shows that the image was not decoded anew.
        EXPECT_EQ(drawn, cursor.Frame(last)->Handle()) << "decoded once, then kept";
    }
}

// Frames whose pixels fit in what the file's bytes allow are kept as read.
TEST(TANICursorReader, FramesWithinTheBytesAllowanceAreKeptAsRead)
{
    TANICursor cursor;
    anitest::SetData(
        cursor, Ani().Anih(3, 6, 3).Frame(32, 32, Red).Frame(32, 32, Green).Frame(16, 16, Blue).Bytes());
    ASSERT_NO_THROW(cursor.SetFields());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cursor.Frame(i)->HoldsPixels()) << i;
    // These are all the pixels the three frames have, 2 * 1024 + 256 = 2304, so none is left
    // waiting.
    EXPECT_EQ(cursor.HeldPixels(), 32 * 32 * 2 + 16 * 16);
}

// Every frame is checked as it is read: a frame that the icon loader refuses fails the read
// after any number of well-compressed frames, the frames before it staying in the cursor.
TEST(TANICursorReader, AFrameTheLoaderRefusesFailsTheReadAfterWellCompressedOnes)
{
    Bytes bad = anitest::Ico().Png(256, 256, std::vector<uint32_t>(size_t(256) * 256, 0xFF00FF00u)).Bytes();
    // Takes off the closing 12-byte IEND chunk and part of what stands before it. The icon chunk
    // is built from the shortened bytes, so the RIFF structure stays whole and only the decoding
    // can fail.
    bad.resize(bad.size() - 30);
    Ani ani;
    ani.Anih(21, 6, 21).List("fram");
    // Twenty sound frames go in first, each in its own shade of blue, so the refused one is number
    // 20 counting from 0.
    for (int i = 0; i < 20; ++i)
        ani.Icon(anitest::Ico()
                     .Png(256, 256, std::vector<uint32_t>(size_t(256) * 256, 0xFF000000u | uint32_t(i)))
                     .Bytes());
    ani.Icon(bad);
    TANICursor cursor;
    anitest::SetData(cursor, ani.End().Bytes());
    EXPECT_THROW(cursor.SetFields(), vcl::EInvalidGraphic);
    EXPECT_EQ(cursor.FrameCount(), 20);
    ASSERT_EQ(anitest::Headless().MessageBoxes().size(), 1u);
}

// Where a refused read stopped, for the messages of its callers.
TEST(TANICursorReader, ARefusalSaysWhereTheReaderStopped)
{
    struct TCase {
        const char* Name;
        Bytes File;
        const char* Stop;
    };
    // The one good file, read after the cases to show that no stop is named when the read
    // succeeds.
    const Bytes one = Ani().Anih(1, 5).Frame(4, 4, Red).Bytes();
    // Offset 56 follows 12 bytes of RIFF header and the 44 of the anih chunk; without that chunk
    // the first entry is at 12. The ID literal is split because a \x escape takes every hex digit
    // after it, and 'a' and 'b' are hex digits.
    const TCase cases[] = {
        { "no RIFF", Text("JUNKxxxx"), "in its RIFF header" },
        { "an unknown ID", Ani().Anih(1, 5).Id("JUNK").Bytes(), "in entry 'JUNK' at offset 56" },
        { "an ID of control bytes",
            Ani()
                .Anih(1, 5)
                .Id("\x01\x02"
                    "ab")
                .Bytes(),
            "in entry '\\x01\\x02ab' at offset 56" },
        { "an ID cut short", Concat(Ani().Anih(1, 5).Bytes(), Text("ab")),
            "at offset 56, where an entry ID is cut short" },
        { "no header", Ani().Frame(4, 4, Red).Bytes(), "at its end: it has no header (entry 'anih')" },
        { "a bad header size", Ani().Id("anih").Bytes(), "in entry 'anih' at offset 12" },
    };
    for (const TCase& c : cases) {
        TANICursor cursor;
        anitest::SetData(cursor, c.File);
        EXPECT_THROW(cursor.SetFields(), vcl::Exception) << c.Name;
        // The stop stays readable after the exception.
        EXPECT_EQ(cursor.ReadStop(), c.Stop) << c.Name;
    }
    TANICursor good;
    anitest::SetData(good, one);
    EXPECT_NO_THROW(good.SetFields());
    EXPECT_EQ(good.ReadStop(), "");
}

TEST(TANICursorReader, ThePixelBudgetGrowsWithTheFileUpToItsCap)
{
    // An empty file still gets the floor. On top of it each byte adds 8 pixels, so 1000 bytes add
    // 8000.
    EXPECT_EQ(TANICursor::PixelBudget(0), TANICursor::PixelBudgetFloor);
    EXPECT_EQ(TANICursor::PixelBudget(1000), TANICursor::PixelBudgetFloor + 8000);
    // By that rule 2^40 bytes would add 2^43 pixels, which the cap replaces.
    EXPECT_EQ(TANICursor::PixelBudget(int64_t { 1 } << 40), TANICursor::MaxDecodedPixels);
}
