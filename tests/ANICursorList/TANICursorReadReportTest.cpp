// The reader's report, TANICursor::SetFields(&report): why and where a refused read stopped,
// where each frame's image lies in the stored file, and that asking for it changes nothing
// else of the read.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Classes/LittleEndian.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TANICursorTestPeer.h"
#include "tests/support/TestPlatform.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ANICursorList::TANICursor;
using ANICursorList::TANIReadReport;
using anitest::Ani;
using anitest::Bytes;

namespace {

using CursorPeer = ANICursorList::TANICursorTestPeer;

constexpr uint32_t Red = 0xFFFF0000;

// The bytes are exactly the characters of the string; no terminating zero and no pad byte is
// added, so "RIFF\x04" gives five bytes.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The first argument is a copy, so the header that several cases extend stays as it was. Nothing
// is padded in between: the appended bytes start at the old size.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// All that a read leaves in the cursor and shows, to compare a read with a report and one without.
struct TRead {
    // The fields stand in the order in which Read lists its values, since it fills them by
    // position. The defaulted comparison takes in all of them, so a field added here is compared
    // without further work.
    bool Ok = true;
    std::string Title, Author, Stop;
    int Steps = 0, Rate = 0, Icons = 0;
    std::vector<int> Rates, Sequence;
    size_t MessageBoxes = 0;
    bool operator==(const TRead&) const = default;
};

std::vector<int> Integers(const vcl::TList* list)
{
    std::vector<int> values;
    values.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
        values.push_back(list->GetInteger(i));
    return values;
}

// Runs one read on a cursor of its own and gathers the state even when the read is refused, since
// what a refusal leaves behind must match too. A null report asks for a plain read.
TRead Read(const Bytes& file, TANIReadReport* report)
{
    // Boxes of earlier reads would otherwise count in MessageBoxes of this one.
    anitest::Headless().ClearMessageBoxes();
    TANICursor cursor;
    anitest::SetData(cursor, file);
    bool ok = true;
    try {
        cursor.SetFields(report);
    } catch (const std::exception&) {
        ok = false;
    }
    TRead read { ok, CursorPeer::Title(cursor), CursorPeer::Author(cursor), cursor.ReadStop(),
        CursorPeer::StepCount(cursor), CursorPeer::DefaultRate(cursor), CursorPeer::Icons(cursor)->Count(),
        Integers(CursorPeer::Rates(cursor)), Integers(CursorPeer::Sequence(cursor)),
        anitest::Headless().MessageBoxes().size() };
    // The count is already in read, so the box of an expected refusal can go and is not left for
    // later checks.
    anitest::Headless().ClearMessageBoxes();
    return read;
}

// Id and Offset are the expected StopId and StopOffset. The offset is that of the entry the reader
// was in, while Reason may name a later byte where the data ran out: the cut rate entry stops at
// 56, but its reason says offset 72.
struct TStopCase {
    const char* Name;
    Bytes File;
    std::string Reason;
    uint32_t Id;
    int64_t Offset;
};

// Each case is refused by the reader itself, none by the icon loader, since the test below expects
// an exception without text. Offset -1 goes with a stop before the form type; a file without a
// header entry stops at its end.
std::vector<TStopCase> StopCases()
{
    const Bytes frame = anitest::SolidIcon(4, 4, Red);
    // Holds one frame, so a chunk appended to it is frame 1, as frames count from 0, and starts at
    // twoFrames.size().
    const Bytes twoFrames = Ani().Anih(1, 5).Icon(frame).Bytes();
    // RIFF ID, size and form type take 12 bytes and the anih chunk 8 + 36 = 44, so the next entry
    // starts at 56, its size field at 60 and its body at 64.
    const Bytes header = Ani().Anih(1, 5).Bytes(); // 56 bytes: RIFF, size, ACON, anih
    const uint32_t none = 0;
    // In the cut rate case the values 7 and 8 fill bytes 64 to 71, so the third value, number 2
    // counting from 0, needs four bytes at 72 and finds two; 16 / 4 gives the 4 in 'value 2 of 4'.
    // Control bytes of an ID are escaped in the text, while StopId keeps the raw little-endian
    // number.
    return {
        { "three bytes", Text("RIF"), "not a RIFF file: it holds only 3 bytes", none, -1 },
        { "no RIFF", Text("JUNKxxxx"),
            "not a RIFF file: it starts with 'JUNK', an animated cursor with 'RIFF'", none, -1 },
        { "a RIFF size cut short", Text("RIFF\x04"),
            "cut short at offset 4 in the RIFF header: 4 bytes needed, 1 remain", none, -1 },
        { "another form", Ani::Empty().Id("RIFF").Int(4).Id("AVI ").Bytes(),
            "a RIFF file of form 'AVI ', not an animated cursor (form 'ACON')", vcl::FourCC("AVI "), 8 },
        { "an unknown entry", Ani().Anih(1, 5).Id("JUNK").Bytes(),
            "entry 'JUNK' at offset 56 is not one an animated cursor holds", vcl::FourCC("JUNK"), 56 },
        { "an ID of control bytes", Ani().Anih(1, 5).Raw(std::string("\x01\x02", 2) + "ab").Bytes(),
            "entry '\\x01\\x02ab' at offset 56 is not one an animated cursor holds",
            vcl::ReadLE32(Bytes { 1, 2, 'a', 'b' }.data()), 56 },
        { "an ID cut short", Concat(header, Text("ab")),
            "cut short at offset 56: an entry ID needs 4 bytes, 2 remain", none, 56 },
        { "no header", Ani().Icon(frame).Bytes(), "no header (entry 'anih'), so the file names no steps",
            none, static_cast<int64_t>(Ani().Icon(frame).Bytes().size()) },
        { "a header of 40 bytes", Ani().Chunk("anih", Bytes(40, 0)).Bytes(),
            "the header (entry 'anih' at offset 12) has size 40; it must be 36", vcl::FourCC("anih"), 12 },
        { "a header size cut short", Ani().Id("anih").Bytes(),
            "cut short at offset 16 in entry 'anih' at offset 12: 4 bytes needed, 0 remain",
            vcl::FourCC("anih"), 12 },
        { "a header cut short", Ani().Chunk("anih", 36, Bytes(10, 0)).Bytes(),
            "cut short at offset 20 in entry 'anih' at offset 12: the header needs 36 bytes, 10 remain",
            vcl::FourCC("anih"), 12 },
        { "too many steps", Ani().Anih(65536, 5).Bytes(),
            "the header (entry 'anih' at offset 12) names 65536 steps; at most 65535", vcl::FourCC("anih"),
            12 },
        { "a text of negative size", Ani().Anih(1, 5).Chunk("INAM", -1, Bytes {}).Bytes(),
            "entry 'INAM' at offset 56 has a negative size (-1)", vcl::FourCC("INAM"), 56 },
        { "a text cut short", Ani().Anih(1, 5).Chunk("IART", 10, Text("Bus")).Bytes(),
            "cut short at offset 64 in entry 'IART' at offset 56: its text of 10 bytes has 3",
            vcl::FourCC("IART"), 56 },
        { "a rate cut short",
            Ani().Anih(4, 5).Chunk("rate", 16, Concat(anitest::Int32s({ 7, 8 }), Bytes { 1, 2 })).Bytes(),
            "cut short at offset 72 in entry 'rate' at offset 56 (value 2 of 4): 4 bytes needed, 2 remain",
            vcl::FourCC("rate"), 56 },
        { "a sequence size cut short", Concat(header, Text("seq \x01")),
            "cut short at offset 60 in entry 'seq ' at offset 56: 4 bytes needed, 1 remain",
            vcl::FourCC("seq "), 56 },
        { "a frame of negative size", Ani().Anih(1, 5).Chunk("icon", -4, Bytes {}).Bytes(),
            "frame 0 (entry 'icon' at offset 56) has a negative size (-4)", vcl::FourCC("icon"), 56 },
        { "a frame cut short", Ani().Anih(1, 5).Chunk("icon", 100, Bytes(10, 0)).Bytes(),
            "cut short at offset 64 in frame 0 (entry 'icon' at offset 56): its size says 100 bytes, 10 "
            "remain",
            vcl::FourCC("icon"), 56 },
        { "a frame of two bytes", Concat(twoFrames, Ani::Empty().Chunk("icon", Bytes { 0, 0 }).Bytes()),
            "frame 1 (entry 'icon' at offset " + std::to_string(twoFrames.size())
                + ") holds 2 bytes, too few for an icon image",
            vcl::FourCC("icon"), static_cast<int64_t>(twoFrames.size()) },
    };
}

TEST(TANICursorReadReport, ARefusalSaysWhyAndWhereTheReaderStopped)
{
    for (const TStopCase& c : StopCases()) {
        SCOPED_TRACE(c.Name);
        TANICursor cursor;
        anitest::SetData(cursor, c.File);
        TANIReadReport report;
        try {
            cursor.SetFields(&report);
            // Reached only when the read did not throw. It is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "read";
        } catch (const vcl::Exception& error) {
            EXPECT_EQ(error.Message(), ""); // the reader's own failures carry no text
        }
        EXPECT_EQ(report.Reason, c.Reason);
        EXPECT_EQ(report.StopId, c.Id);
        EXPECT_EQ(report.StopOffset, c.Offset);
    }
}

// A frame that the icon loader refuses is named with the loader's reason; the reader raises the
// loader's own exception, as it does without a report.
TEST(TANICursorReadReport, AFrameThatIsNoIconIsNamedWithTheLoadersReason)
{
    // The header names two steps and the first frame is sound, so the refusal falls on frame 1.
    // Its chunk starts right after these bytes, at good.size().
    const Bytes good = Ani().Anih(2, 5).Frame(4, 4, Red).Bytes();
    TANICursor cursor;
    // Eight bytes of 0xFF pass the reader's own check for too short an image and reach the loader,
    // which a body of two bytes does not.
    anitest::SetData(cursor, Concat(good, Ani::Empty().Chunk("icon", Bytes(8, 0xFF)).Bytes()));
    TANIReadReport report;
    std::string loader;
    try {
        cursor.SetFields(&report);
    } catch (const vcl::EInvalidGraphic& error) {
        loader = error.Message();
    }
    // The text stays empty if the read did not throw, and the comparison below would then have no
    // loader reason to look for.
    ASSERT_FALSE(loader.empty());
    EXPECT_EQ(report.Reason,
        "frame 1 (entry 'icon' at offset " + std::to_string(good.size()) + ") is no icon image: " + loader);
    EXPECT_EQ(report.StopId, vcl::FourCC("icon"));
    EXPECT_EQ(report.StopOffset, static_cast<int64_t>(good.size()));
    EXPECT_EQ(report.Frames.size(), 1u);
}

// The frames lie where a walk of the RIFF tree finds the bodies of the "icon" chunks; a
// report given again is filled anew.
TEST(TANICursorReadReport, EachFrameLiesWhereItsIconChunkHoldsIt)
{
    // One byte more makes the length odd, so the recorded size is also checked on a chunk whose
    // body may be followed by a pad byte.
    const Bytes odd = Concat(anitest::SolidIcon(4, 4, Red), Bytes { 0x5A });
    const Bytes file = Ani()
                           .Info("Busy", "Me")
                           .Anih(3, 5)
                           .List("fram")
                           .Frame(4, 4, Red)
                           .Icon(anitest::SolidIcon(8, 8, Red))
                           .Icon(odd)
                           .End()
                           .Bytes();
    TANICursor cursor;
    anitest::SetData(cursor, file);
    TANIReadReport report;
    // Values as an earlier use would leave them: the text must be gone after a good read, and the
    // seven entries must give way to the three frames of this file.
    report.Reason = "left over";
    report.Frames.resize(7);
    cursor.SetFields(&report);
    EXPECT_EQ(report.Reason, "");
    EXPECT_EQ(report.StopOffset, -1);
    const std::vector<Bytes> frames = anitest::RiffIconFrames(file);
    ASSERT_EQ(report.Frames.size(), frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        const TANIReadReport::TFrameBytes& lies = report.Frames[f];
        // The sizes have to agree first, or the comparison below could pass on a matching
        // beginning alone.
        ASSERT_EQ(lies.Size, static_cast<int64_t>(frames[f].size())) << "frame " << f;
        EXPECT_TRUE(std::equal(frames[f].begin(), frames[f].end(), cursor.DataBytes() + lies.Offset))
            << "frame " << f;
    }
}

// The same cursor, the same message box, the same stop with a report and without, for good
// files and refused ones.
TEST(TANICursorReadReport, AskingForTheReportChangesNothingOfTheRead)
{
    std::vector<Bytes> files { Ani().Info("Busy", "Me").Anih(2, 5).Rate({ 3, 4 }).Frame(4, 4, Red).Bytes(),
        Ani().Anih(4, 5).Seq({ 0, 0 }).Frame(4, 4, Red).Bytes() };
    for (const TStopCase& c : StopCases())
        files.push_back(c.File);
    for (size_t i = 0; i < files.size(); ++i) {
        TANIReadReport report;
        // The plain read gives the expected state; the report filled by the second read is what
        // the last check looks at.
        const TRead without = Read(files[i], nullptr);
        EXPECT_EQ(Read(files[i], &report), without) << "file " << i;
        EXPECT_EQ(without.MessageBoxes, without.Ok ? 0u : 1u) << "file " << i;
        EXPECT_EQ(report.Reason.empty(), without.Ok) << "file " << i;
    }
}

// The real-world files: every frame the reader takes lies where the RIFF tree has its chunk.
TEST(TANICursorReadReportCorpus, EveryFrameLiesInItsIconChunk)
{
    ANI_REQUIRE_SHARED();
    for (const auto& path : anitest::CorpusFiles()) {
        SCOPED_TRACE(path.string());
        const Bytes file = anitest::ReadFileBytes(path);
        TANICursor cursor;
        anitest::SetData(cursor, file);
        TANIReadReport report;
        ASSERT_NO_THROW(cursor.SetFields(&report));
        const std::vector<Bytes> frames = anitest::RiffIconFrames(file);
        // Both vectors are indexed with f below, so unequal counts must end the test here.
        ASSERT_EQ(report.Frames.size(), frames.size());
        ASSERT_EQ(static_cast<int>(report.Frames.size()), cursor.FrameCount());
        for (size_t f = 0; f < frames.size(); ++f) {
            const TANIReadReport::TFrameBytes& lies = report.Frames[f];
            // A chunk that runs past the end of its list is cut there by the RIFF walk.
            ASSERT_GE(lies.Size, static_cast<int64_t>(frames[f].size())) << "frame " << f;
            // With the size check above, this keeps the comparison below from running past the end
            // of the file.
            ASSERT_LE(lies.Offset + lies.Size, static_cast<int64_t>(file.size())) << "frame " << f;
            // Compares just the bytes the walk kept, which may be fewer than lies.Size.
            EXPECT_TRUE(std::equal(frames[f].begin(), frames[f].end(), file.begin() + lies.Offset))
                << "frame " << f;
        }
    }
}

} // namespace
