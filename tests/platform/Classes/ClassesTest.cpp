/*
 * Checks the platform's list, streams, component ownership, method references and file name
 * helpers against exact values, messages and orders. The list tests go through three helpers: Fill
 * and Values move integers in and out of the pointer-sized items, and ListErrorOf turns a raised
 * error into text that a table can hold. The component and event tests use Probe, which writes its
 * label to a log owned by the test when it is destroyed. The tests share no state, and the file
 * stream test alone touches the disk, in a directory named after the process id.
 */
#include "platform/Classes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vcl;

namespace {

// An exception of another type passes through and fails the test in gtest. The text "no error"
// makes a call that wrongly succeeds show up as a message mismatch.
template <typename F> std::string ListErrorOf(F&& action)
{
    try {
        action();
    } catch (const EListError& e) {
        return e.Message();
    }
    return "no error";
}

void Fill(TList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.AddInteger(v);
}

std::vector<int> Values(const TList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetInteger(i));
    return out;
}

} // namespace

TEST(TList, EveryIndexOutsideTheRangeRaisesAndLeavesTheListAlone)
{
    TList list;
    list.AddInteger(1);
    list.AddInteger(2);
    // The actions capture the one list by reference, so damage done by a failing call would show
    // in the comparison right after it. Insert accepts Count itself as an index, which is why its
    // bad case is 3 and not 2. Move(7, 7) shows that equal indexes do not skip the range check.
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        { "Get -1", [&] { list.Get(-1); }, "List index out of bounds (-1)" },
        { "Get Count", [&] { list.Get(2); }, "List index out of bounds (2)" },
        { "Insert Count+1", [&] { list.Insert(3, nullptr); }, "List index out of bounds (3)" },
        { "Insert -1", [&] { list.Insert(-1, nullptr); }, "List index out of bounds (-1)" },
        { "Delete Count", [&] { list.Delete(2); }, "List index out of bounds (2)" },
        { "Exchange second bad", [&] { list.Exchange(0, 5); }, "List index out of bounds (5)" },
        { "Move to Count", [&] { list.Move(0, 2); }, "List index out of bounds (2)" },
        { "Move equal but bad", [&] { list.Move(7, 7); }, "List index out of bounds (7)" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListErrorOf(c.action), c.message) << c.what;
        EXPECT_EQ(Values(list), (std::vector<int> { 1, 2 })) << c.what;
    }
}

TEST(TList, InsertMoveAndExchangeKeepTheOrderTheyPromise)
{
    TList list;
    Fill(list, { 0, 1, 2, 3 });
    list.Insert(4, TList::FromInteger(4));
    EXPECT_EQ(Values(list), (std::vector<int> { 0, 1, 2, 3, 4 }));
    // The item is taken out first and the target index counts in the shortened list: 0 leaves { 1,
    // 2, 3, 4 } and goes back in at 3, in front of the 4.
    list.Move(0, 3);
    EXPECT_EQ(Values(list), (std::vector<int> { 1, 2, 3, 0, 4 }));
    list.Move(4, 0);
    EXPECT_EQ(Values(list), (std::vector<int> { 4, 1, 2, 3, 0 }));
    list.Exchange(1, 3);
    EXPECT_EQ(Values(list), (std::vector<int> { 4, 3, 2, 1, 0 }));
    list.Delete(0);
    EXPECT_EQ(Values(list), (std::vector<int> { 3, 2, 1, 0 }));
    // A negative value has to survive the trip through a pointer-sized item.
    list.AddInteger(-7);
    EXPECT_EQ(list.GetInteger(4), -7);
}

TEST(TMemoryStream, ReadsWritesAndSizesLikeTheBlockItHolds)
{
    TMemoryStream stream;
    stream.SetSize(4);
    EXPECT_EQ(std::vector<uint8_t>(stream.Memory(), stream.Memory() + 4), (std::vector<uint8_t>(4, 0)));
    stream.SetPosition(2);
    const char text[] = "abcdef";
    // Writing 6 bytes from position 2 runs past the size of 4 and grows the block to 8.
    EXPECT_EQ(stream.Write(text, 6), 6);
    EXPECT_EQ(stream.Size(), 8);
    stream.SetPosition(6);
    char buffer[8] = {};
    // Read may return less than asked: 2 bytes from position 6, then 0 at the end. ReadBuffer
    // wants the full count and raises, since one byte is left at position 7.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    stream.SetPosition(7);
    EXPECT_THROW(stream.ReadBuffer(buffer, 2), EReadError);
    stream.SetSize(3);
    // Shrinking pulls a position beyond the new end back to that end.
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
    EXPECT_EQ(stream.Size(), 3);
}

TEST(TStream, CopyFromWithCountZeroCopiesTheWholeSourceFromItsStart)
{
    TMemoryStream source;
    source.Write("RIFF1234", 8);
    source.SetPosition(5);
    TMemoryStream target;
    // A count of 0 rewinds the source, so its position of 5 does not matter.
    EXPECT_EQ(target.CopyFrom(&source, 0), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target.Memory()), 8), "RIFF1234");
    source.SetPosition(4);
    EXPECT_EQ(target.CopyFrom(&source, 2), 2);
    EXPECT_EQ(target.Size(), 10);
    // The copy before left the source at 6 with 2 bytes to go, so asking for 5 has to raise.
    EXPECT_THROW(target.CopyFrom(&source, 5), EReadError);
}

TEST(TFileStream, OpenModesNeverCreateAndFailuresNameTheFile)
{
    auto dir = std::filesystem::temp_directory_path() / ("classes-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string name = (dir / "data.bin").string();
    try {
        TFileStream(name, fmOpenWrite);
        FAIL() << "opened a file that does not exist";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    {
        TFileStream created(name, fmCreate);
        created.WriteBuffer("hello", 5);
    }
    {
        // Opening for writing keeps the contents and starts at 0, so one byte turns "hello" into
        // "Jello". The blocks close each file before it is opened again.
        TFileStream writer(name, fmOpenWrite);
        writer.WriteBuffer("J", 1);
    }
    TMemoryStream loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Memory()), 5), "Jello");
    // A directory exists and POSIX would open it for reading, yet it has to be refused like a
    // missing file.
    EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError);
    std::filesystem::remove_all(dir);
}

namespace {
struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name)
        : TComponent(owner)
        , Log(log)
        , Label(std::move(name))
    {
    }
    // Runs before the base destructor frees the owned components, so a parent's label comes ahead
    // of its children's. Log is borrowed and must outlive the probe.
    ~Probe() override { Log->push_back(Label); }
    void Handler(TObject*) { }
    std::vector<std::string>* Log;
    std::string Label;
};
} // namespace

TEST(TComponent, AnOwnerFreesWhatItOwnsAndPassesTheDesignFlagOn)
{
    std::vector<std::string> log;
    auto* root = new TComponent(nullptr);
    auto* a = new Probe(root, &log, "a");
    new Probe(root, &log, "b");
    new Probe(a, &log, "a.child");
    root->SetDesigning(true);
    // The flag set on the root reaches a component two levels down.
    EXPECT_TRUE(a->Components(0)->ComponentState().Contains(csDesigning));
    a->SetName("ANICursorList1");
    EXPECT_EQ(root->FindComponent("anicursorlist1"), a);
    // The root owns a and b; a.child belongs to a and is not counted, so 2 is out of range.
    EXPECT_THROW(root->Components(2), EListError);
    delete root;
    // Owned components go last made first; each logs before its own children are freed.
    EXPECT_EQ(log, (std::vector<std::string> { "b", "a", "a.child" }));
}

TEST(TNotifyEvent, IsEmptyUntilBoundAndComparesObjectAndMethod)
{
    std::vector<std::string> log;
    // Declared after the log, so both are destroyed before it and can still write to it.
    Probe one(nullptr, &log, "one"), two(nullptr, &log, "two");
    TNotifyEvent empty;
    EXPECT_FALSE(empty.Assigned());
    // Calling an unbound event does nothing.
    empty(nullptr);
    auto bound = TNotifyEvent::Bind(&one, &Probe::Handler);
    EXPECT_TRUE(bound.Assigned());
    EXPECT_EQ(bound, TNotifyEvent::Bind(&one, &Probe::Handler));
    EXPECT_FALSE(bound == TNotifyEvent::Bind(&two, &Probe::Handler));
}

TEST(SysUtils, ExtractFileNameDropsDriveAndDirectory)
{
    EXPECT_EQ(ExtractFileName("C:\\Cursors\\busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("/tmp/cursors/busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFileName("C:busy.ani"), "busy.ani");
    EXPECT_EQ(ExtractFilePath("/tmp/x.ani"), "/tmp/");
}

TEST(TMemoryStream, BytesItAddsAreZeroWhetherSizedOrWrittenPastTheEnd)
{
    TMemoryStream stream;
    stream.Write("abcdefgh", 8);
    stream.SetSize(2);
    stream.SetSize(6);
    // The explicit length keeps the zeros in the literal. The old "cdef" must not come back when
    // the stream grows again.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 6), std::string("ab\0\0\0\0", 6));
    stream.SetSize(1);
    // A position beyond the size is allowed; the write then fills bytes 1 to 3 with zeros.
    stream.SetPosition(4);
    stream.Write("z", 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 5), std::string("a\0\0\0z", 5));
}
