// The cursor list in the form stream: "Cursors" written and read back, what reading does to
// the list, and how bad stored files and lengths end the reading.
#include "tests/ANICursorList/CursorListFixture.h"

#include "ANICursorList/TANICursorListStreaming.h"
#include "builders/IcoBuilder.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/Graphics.h"
#include "platform/Streaming.h"
#include "tests/support/TANICursorTestPeer.h"

#include <fstream>
#include <sstream>

using namespace anitest;
using ANICursorList::TANICursorList;

namespace {

using CursorPeer = ANICursorList::TANICursorTestPeer;
using ListPeer = ANICursorList::TANICursorListTestPeer;

// Turns hexadecimal numbers parted by white space into bytes, so "01 04 ff" gives 1, 4 and 255.
// Each number must fit in one byte, since the cast keeps just its low eight bits. Reading stops at
// the end of the text or at the first word that is no hexadecimal number.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// A stored file that claims a size without holding the bytes.
class TClaimedSizeStream : public vcl::TMemoryStream {
public:
    explicit TClaimedSizeStream(int64_t size)
        : FClaimed(size)
    {
    }
    // Only the size is overridden. The memory underneath stays empty, so a test can stand for a
    // file of 2 GB without allocating it.
    int64_t Size() override { return FClaimed; }

private:
    int64_t FClaimed;
};

// A form the reader can create by itself: ClassName gives the name that goes into the stream, and
// Class registers a factory under that same name. The two strings must stay equal, or a written
// form finds no class when it is read back. Changes counts the calls of the handler that a list's
// OnChange is bound to.
class TStreamingForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }
    void ANICursorList1Change(vcl::TObject*) { ++Changes; }
    int Changes = 0;

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TStreamingForm(owner); },
            [](vcl::TClassInfo& c) {
                // The handler is published under its name because a stream can hold an event only
                // as a method name, which reading looks up again in the form's class.
                c.Method<TStreamingForm>("ANICursorList1Change", &TStreamingForm::ANICursorList1Change);
            });
        return info;
    }
};

// Fixture for trips through the form stream. MakeForm, Write and Read go through a whole form,
// while CursorsValue and ReadDataInto exercise the one property without a form around it, on the
// inherited List or another one.
class TANICursorListStreaming : public CursorListTest {
public:
    void SetUp() override
    {
        // The base goes first, since it creates List and points the temporary directory at the
        // test's own. Both classes are registered because the stream names them only by class
        // name.
        CursorListTest::SetUp();
        vcl::RegisterClass(TStreamingForm::Class());
        vcl::RegisterClass(ANICursorList::TANICursorListClass());
    }

    // Form1 owning ANICursorList1 holding the files, its OnChange bound to the form.
    std::unique_ptr<TStreamingForm> MakeForm(const std::vector<std::string>& files)
    {
        auto form = std::make_unique<TStreamingForm>(nullptr);
        form->SetName("Form1");
        // The form owns the list and deletes it, so the raw pointer must not outlive the form.
        auto* list = new TANICursorList(form.get());
        list->SetName("ANICursorList1");
        list->BeginUpdate();
        for (const std::string& file : files)
            list->Add(file);
        list->EndUpdate();
        // Bound only after the cursors are in, so that adding them does not call the form's
        // handler. The event holds the form's address, which stays the same when the unique_ptr is
        // returned.
        list->SetOnChange(vcl::TNotifyEvent::Bind(form.get(), &TStreamingForm::ANICursorList1Change));
        form->Changes = 0;
        return form;
    }

    static Bytes Write(vcl::TComponent* root)
    {
        vcl::TMemoryStream stream;
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(root);
        // The bytes are copied out while the stream still lives, because Memory points into the
        // stream's own buffer.
        return Bytes(stream.Memory(), stream.Memory() + stream.Size());
    }

    // Reads a form from bytes, letting the reader create the root from the class name in the
    // stream. The mode is set before reading starts, since it decides whether the list registers
    // its cursors once loaded. An error of the reader passes through to the caller; the result is
    // null when the root is no TStreamingForm.
    static std::unique_ptr<TStreamingForm> Read(const Bytes& bytes, bool designing = false)
    {
        vcl::TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        reader.SetDesigning(designing);
        auto* root = reader.ReadRootComponent();
        return std::unique_ptr<TStreamingForm>(dynamic_cast<TStreamingForm*>(root));
    }

    static TANICursorList* ListOf(vcl::TComponent* form)
    {
        // Null when the form has no component of this name or it is of another class.
        return dynamic_cast<TANICursorList*>(form->FindComponent("ANICursorList1"));
    }

    static Bytes FileBytes(TANICursorList* list, int index)
    {
        const ANICursorList::TANICursor& cursor = list->GetCursor(index);
        return Bytes(cursor.DataBytes(), cursor.DataBytes() + cursor.DataSize());
    }

    // The value of "Cursors" holding these stored files (each its length, then its bytes).
    static Bytes CursorsValue(const std::vector<Bytes>& files)
    {
        vcl::TMemoryStream stream;
        {
            // The writer has a scope of its own so that it is destroyed before the stream's bytes
            // are copied out.
            vcl::TBinaryObjectWriter writer(&stream);
            writer.BeginList();
            for (const Bytes& file : files) {
                writer.WriteInteger(static_cast<int64_t>(file.size()));
                // The file's bytes follow their length raw, without a type mark of their own, so a
                // reader can find the end of a file only by its length.
                writer.Write(file.data(), static_cast<int64_t>(file.size()));
            }
            writer.EndList();
        }
        return Bytes(stream.Memory(), stream.Memory() + stream.Size());
    }

    // Runs the list's own reading routine over value, as the reader does when it meets
    // "Cursors"; the error it ends with, or "" when none.
    std::string ReadDataInto(TANICursorList* list, const Bytes& value)
    {
        vcl::TMemoryStream stream;
        stream.WriteBuffer(value.data(), static_cast<int32_t>(value.size()));
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        try {
            list->ReadData(&reader);
        } catch (const vcl::Exception& error) {
            // The prefix keeps an error with an empty message apart from success, which returns an
            // empty string.
            return "raised: " + error.Message();
        }
        return {};
    }

    Bytes CursorFile(const std::string& name, const std::string& title, int steps)
    {
        // Goes through a file on disk so that the bytes are the very ones List would load from
        // there. The name matters besides the title, as WriteCursor derives the frames' colour
        // from it.
        return ReadFileBytes(WriteCursor(name, title, steps));
    }
};

TEST_F(TANICursorListStreaming, ThreeCorpusCursorsComeBackByteForByte)
{
    ANI_REQUIRE_SHARED();
    const std::filesystem::path corpus = SharedDir() / "corpus" / "ani";
    const std::vector<std::string> files = {
        (corpus / "katahiromz__wait" / "wait.ani").string(),
        (corpus / "libsdl-org__SDL_image" / "test__rgbrgb.ani").string(),
        (corpus / "HimadriChakra12__Him-Cursors" / "Loading.ani").string(),
    };
    auto form = MakeForm(files);
    TANICursorList* written = ListOf(form.get());
    ASSERT_EQ(written->GetCount(), 3);
    Bytes bytes = Write(form.get());

    auto read = Read(bytes);
    ASSERT_NE(read, nullptr);
    TANICursorList* list = ListOf(read.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[static_cast<size_t>(i)]);
        EXPECT_EQ(FileBytes(list, i), ReadFileBytes(files[static_cast<size_t>(i)]));
        EXPECT_EQ(list->GetTitle(i), written->GetTitle(i));
        EXPECT_EQ(list->GetAuthor(i), written->GetAuthor(i));
        EXPECT_EQ(list->GetStepCount(i), written->GetStepCount(i));
        EXPECT_FALSE(list->GetAnimation(i));
    }
    // Writing the form that was read must give the same stream again, which also covers the
    // properties not compared one by one above.
    EXPECT_EQ(Write(read.get()), bytes);
}

TEST_F(TANICursorListStreaming, AnEmptyListWritesNoCursorsAndReadsBackEmpty)
{
    auto form = MakeForm({});
    Bytes bytes = Write(form.get());
    const std::string text(bytes.begin(), bytes.end());
    // The component and class names contain "Cursor" but not "Cursors", so finding that word would
    // mean that the property was written.
    EXPECT_EQ(text.find("Cursors"), std::string::npos);
    // The three zeros end the list's properties, the list's children and the form's children, so
    // nothing follows the list.
    EXPECT_EQ(text.substr(text.size() - 3), std::string(3, '\0'));
    auto read = Read(bytes);
    EXPECT_EQ(ListOf(read.get())->GetCount(), 0);
    EXPECT_EQ(read->Changes, 0);
}

TEST_F(TANICursorListStreaming, LoadedRegistersOnceAfterAllCursorsAndFiresNoOnChange)
{
    AddThree();
    auto form = MakeForm(
        { (Files / "one.ani").string(), (Files / "two.ani").string(), (Files / "three.ani").string() });
    Bytes bytes = Write(form.get());
    // AddThree and MakeForm have registered cursors of their own by now; counting starts again
    // here so that the next check sees the reading alone.
    ResetCounts();
    auto read = Read(bytes);
    EXPECT_EQ(Registrations(), 1);
    EXPECT_EQ(read->Changes, 0);
    TANICursorList* list = ListOf(read.get());
    EXPECT_FALSE(ListPeer::Modified(*list));
    for (int number = 1; number <= 3; ++number)
        EXPECT_NE(vcl::Screen()->Cursors(number), nullptr) << number;
    // Called by hand, because loading fires no event. The count that rises is that of the form
    // just read, not of the form that was written.
    list->OnChange()(list);
    EXPECT_EQ(read->Changes, 1) << "OnChange is bound to the form's method by name";
}

TEST_F(TANICursorListStreaming, ADesignerReadingRegistersNothing)
{
    auto form = MakeForm({ WriteCursor("one.ani", "one") });
    Bytes bytes = Write(form.get());
    // MakeForm registered its cursor at run time, so the count has to start again before the
    // designer's reading.
    ResetCounts();
    auto read = Read(bytes, true);
    EXPECT_EQ(Registrations(), 0);
    EXPECT_EQ(ListOf(read.get())->GetCount(), 1);
    EXPECT_TRUE(ListOf(read.get())->ComponentState().Contains(vcl::csDesigning));
}

TEST_F(TANICursorListStreaming, ReadingAppendsWithoutTheChangeProtocol)
{
    AddThree();
    // Cleared by hand, so that a true value below could come only from ReadData. AddThree has
    // already set the other two counts back to zero.
    ListPeer::Modified(*List) = false;
    std::string error = ReadDataInto(
        List.get(), CursorsValue({ CursorFile("four.ani", "four", 4), CursorFile("five.ani", "five", 5) }));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Titles(), (std::vector<std::string> { "one", "two", "three", "four", "five" }));
    EXPECT_EQ(List->GetStepCount(4), 5);
    EXPECT_FALSE(ListPeer::Modified(*List));
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(Registrations(), 0);
}

TEST_F(TANICursorListStreaming, ABadStoredFileEndsReadingAtThatCursor)
{
    // A well-formed RIFF header whose size of 4 covers just the form type, which is JUNK where an
    // animated cursor has ACON.
    Bytes bad = { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K' };
    std::string error = ReadDataInto(List.get(),
        CursorsValue({ CursorFile("one.ani", "one", 1), bad, CursorFile("three.ani", "three", 3) }));
    EXPECT_EQ(error.rfind("raised:", 0), 0u);
    // The cursor read before the bad one stays in the list, and the good one after it is not
    // reached: the error ends the whole property, not just one entry.
    EXPECT_EQ(Titles(), std::vector<std::string> { "one" });
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Error reading cursor file" });
}

TEST_F(TANICursorListStreaming, AStoredLengthOfZeroIsAnEmptyFileTheReaderRejects)
{
    auto form = MakeForm({ WriteCursor("one.ani", "one") });
    Bytes bytes = Write(form.get());
    const std::string text(bytes.begin(), bytes.end());
    // The offset just past the seven letters of the property's name, where its value begins. What
    // comes before is kept from a real form and the rest is replaced.
    size_t value = text.find("Cursors") + 7;
    Bytes empty(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(value));
    // 01 opens the list, 02 00 is a one-byte integer of value 0, and the next 00 closes the list.
    // The last three zeros end the list component's properties, its children and the form's
    // children, so only the empty file is wrong with this form.
    Bytes tail = Hex("01 02 00 00 00 00 00");
    empty.insert(empty.end(), tail.begin(), tail.end());
    try {
        Read(empty);
        ADD_FAILURE() << "read";
    } catch (const vcl::EReadError& error) {
        // Only the beginning is compared: the reader puts the component and the property in front
        // of the reason.
        EXPECT_EQ(std::string(error.Message()).rfind("Error reading ANICursorList1.Cursors:", 0), 0u)
            << error.Message();
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Error reading cursor file" });
}

struct LengthCase {
    const char* Name;
    Bytes Value;
    const char* Message;
};

TEST_F(TANICursorListStreaming, NegativeAndOversizedLengthsAddNothing)
{
    AddThree();
    // 01 opens a list; 02 marks a one-byte integer, 04 a four-byte one with its low byte first,
    // and 06 a short string. So 04 ff ff ff 7f is 2147483647 with five bytes behind it, and 02 10
    // asks for 16 bytes where four are left. In the last two cases a string stands where the
    // length belongs, and an integer where the list should open.
    const LengthCase cases[] = {
        { "negative", Hex("01 04 ff ff ff ff 00"), "raised: Invalid length -1" },
        { "larger than the stream", Hex("01 04 ff ff ff 7f 52 49 46 46 00"),
            "raised: Stream read error: 2147483647 bytes wanted, 5 left" },
        { "cut short", Hex("01 02 10 52 49 46 46"), "raised: Stream read error: 16 bytes wanted, 4 left" },
        { "no integer", Hex("01 06 02 68 69 00"), "raised: Invalid value for property" },
        { "no list", Hex("02 05"), "raised: Invalid value for property" },
    };
    // The cases run on one list, so a cursor added by an earlier case would show in the count of
    // the later ones.
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadDataInto(List.get(), c.Value), c.Message);
        EXPECT_EQ(List->GetCount(), 3);
    }
    // These errors arise before there are file bytes to parse, so no message box shows, unlike for
    // a stored file that is no cursor.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(TANICursorListStreaming, AStoredFileBeyondThirtyTwoBitsIsRefusedBeforeAnythingIsWritten)
{
    AddThree();
    // The sum is made in 64 bits, as INT32_MAX + 1 would overflow an int. It gives 2147483648, one
    // byte more than the largest length allowed. The cursor is the last of three, so two valid
    // ones come before it.
    CursorPeer::ReplaceData(
        *ListPeer::Cursor(*List, 2), std::make_unique<TClaimedSizeStream>(int64_t { INT32_MAX } + 1));
    vcl::TMemoryStream stream;
    {
        // The writer ends with this scope, before the stream's size is checked, so that nothing it
        // may still hold back goes unnoticed.
        vcl::TWriter writer(&stream);
        try {
            List->WriteData(&writer);
            ADD_FAILURE() << "no error";
        } catch (const vcl::EWriteError& error) {
            EXPECT_EQ(error.Message(),
                "Cannot store cursor 2: its file of 2147483648 bytes is longer than the 2147483647 bytes a "
                "form stream can hold");
        }
    }
    // The two valid cursors in front were not written either, so the lengths are checked for the
    // whole list before the first byte goes out.
    EXPECT_EQ(stream.Size(), 0) << "not even the list's beginning";
}

TEST_F(TANICursorListStreaming, CursorsHaveNoTextForm)
{
    auto form = MakeForm({ WriteCursor("one.ani", "one") });
    Bytes bytes = Write(form.get());
    vcl::TMemoryStream in, out;
    in.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    in.SetPosition(0);
    EXPECT_THROW(vcl::ObjectBinaryToText(&in, &out), vcl::EReadError);
    // The conversion must also leave no half-written text behind when it fails.
    EXPECT_EQ(out.Size(), 0);
}

} // namespace

namespace {

// A cursor of frames of one flat colour each, side x side: few bytes for many pixels. The
// frames of cursors of another variant differ.
Bytes FlatCursor(int frames, int side, uint32_t variant)
{
    Ani ani;
    ani.Info("flat " + std::to_string(variant), "").Anih(frames, 6, frames).List("fram");
    // The frame number is added to a multiple of the variant, so the frames of a cursor differ in
    // colour and none is a repeat. Variant 1 starts with 0xFF9E3779 and 0xFF9E377A, variant 2 with
    // 0xFF3C6EF2; what the product carries beyond 24 bits is swallowed by the full alpha.
    for (int i = 0; i < frames; ++i)
        ani.Icon(anitest::Ico()
                     .Png(side, side,
                         std::vector<uint32_t>(
                             size_t(side) * side, 0xFF000000u | (variant * 0x9E3779u + uint32_t(i))))
                     .Bytes());
    return ani.End().Bytes();
}

struct TRoundTrip {
    const char* Name;
    std::vector<Bytes> Files;
};

// The cases grow in pixels rather than in bytes: forty frames of 256 x 256 are 2621440 pixels, and
// 8000 cursors of eight 64 x 64 frames are 262144000, about 1 GB at four bytes each. A limit that
// reading applied but inserting did not would show as a case that fails to read back.
std::vector<TRoundTrip> RoundTrips()
{
    std::vector<TRoundTrip> cases;
    cases.push_back({ "small",
        { Ani().Anih(2, 6, 2)
                .List("fram")
                .Frame(32, 32, 0xFF336699u)
                .Frame(16, 16, 0xFF993366u)
                .End()
                .Bytes(),
            Ani().Anih(1, 6, 1).List("fram").Frame(4, 4, 0xFF102030u).End().Bytes() } });
    cases.push_back(
        { "two of sixteen 256 x 256 frames", { FlatCursor(16, 256, 1), FlatCursor(16, 256, 2) } });
    cases.push_back({ "forty 256 x 256 frames", { FlatCursor(40, 256, 3) } });
    cases.push_back({ "one 1024 x 1024 frame", { FlatCursor(1, 1024, 4) } });
    // Many cursors alike, and some that differ among them.
    std::vector<Bytes> many(8000, FlatCursor(8, 64, 5));
    // Positions 0, 1000 and so on up to 7000 get variants 6 to 13, so the 8000 files hold nine
    // distinct contents, with the differing ones spread among the copies.
    for (uint32_t i = 0; i < 8; ++i)
        many[size_t { i } * 1000] = FlatCursor(8, 64, 6 + i);
    cases.push_back({ "8000 cursors of eight 64 x 64 frames", std::move(many) });
    return cases;
}

} // namespace

// Whatever Insert accepted reads back from the form it was written in, in design mode and at
// run time, however many cursors the form holds and however well their frames compress: the
// same files in the same order, every step drawable, the screen cursors registered once.
TEST_F(TANICursorListStreaming, WhatTheListAcceptedReadsBackFromItsForm)
{
    for (const TRoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> names;
        for (size_t i = 0; i < c.Files.size(); ++i)
            names.push_back(WriteFile("c" + std::to_string(i) + ".ani", c.Files[i]));
        auto form = MakeForm(names);
        ASSERT_EQ(ListOf(form.get())->GetCount(), int(c.Files.size()));
        // A message box here would mean that a file was refused on the way in, and the round trip
        // would then prove nothing.
        ASSERT_TRUE(MessageTexts().empty());
        const Bytes bytes = Write(form.get());
        for (bool designing : { true, false }) {
            SCOPED_TRACE(designing ? "design mode" : "run time");
            // Needed in each pass, since MakeForm and the run-time reading register cursors too.
            ResetCounts();
            std::unique_ptr<TStreamingForm> read;
            // Declared outside the macro, because a variable declared within its statement would
            // end with it.
            ASSERT_NO_THROW(read = Read(bytes, designing));
            TANICursorList* list = ListOf(read.get());
            ASSERT_EQ(list->GetCount(), int(c.Files.size()));
            // First, middle and last. Among the 8000 cursors, 0 and 4000 are differing ones and
            // 7999 is one of the copies; with a single file the three are the same index.
            for (int i : { 0, list->GetCount() / 2, list->GetCount() - 1 }) {
                EXPECT_EQ(FileBytes(list, i), c.Files[size_t(i)]) << i;
                const int last = list->GetStepCount(i) - 1;
                vcl::TBitmap bitmap(8, 8);
                // The last step is drawn because its frame may have been left undecoded by
                // loading, so a failure to decode it would surface only here.
                EXPECT_NO_THROW(list->DrawIcon(i, last, bitmap.Canvas(), 0, 0, 8, 8, nullptr)) << i;
            }
            EXPECT_EQ(Registrations(), designing ? 0 : 1);
            if (!designing) {
                // The highest number used belongs to the last cursor, as index i is registered
                // under i + 1.
                EXPECT_NE(vcl::Screen()->Cursors(list->GetCount()), nullptr);
            }
            EXPECT_TRUE(MessageTexts().empty());
            EXPECT_EQ(Write(read.get()), bytes);
        }
    }
}

// A form whose stored file the reader refuses by its own checks names the cursor and where
// the reader stopped.
TEST_F(TANICursorListStreaming, ARefusedStoredFileIsNamedWithWhereTheReaderStopped)
{
    auto form = MakeForm({ WriteCursor("one.ani", "one"), WriteCursor("two.ani", "two") });
    Bytes bytes = Write(form.get());
    const Bytes two = FileBytes(ListOf(form.get()), 1);
    const std::string text(bytes.begin(), bytes.end());
    // The whole file is searched for; its title differs from that of the first, so the match
    // cannot be the first cursor.
    const size_t at = text.find(std::string(two.begin(), two.end()));
    ASSERT_NE(at, std::string::npos);
    // The second file's first entry after its form type becomes an ID the reader does not know.
    std::copy_n("JUNK", 4, bytes.begin() + std::ptrdiff_t(at + 12));
    try {
        Read(bytes);
        ADD_FAILURE() << "read";
    } catch (const vcl::EReadError& error) {
        // Cursors are counted from zero, so the second file is cursor 1, and the offset counts
        // from the start of the stored file, not of the form.
        EXPECT_EQ(error.Message(),
            "Error reading ANICursorList1.Cursors: cursor 1, a stored file of " + std::to_string(two.size())
                + " bytes, is no animated cursor: the reader stops in entry 'JUNK' at offset 12");
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Error reading cursor file" });
}
