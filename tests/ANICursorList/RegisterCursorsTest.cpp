#include "tests/ANICursorList/CursorListFixture.h"

#include "platform/Windows/CursorLoader.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <thread>

using namespace anitest;
using ANICursorList::TANICursorList;

namespace {

struct RegisterCursors : CursorListTest {
    // The number of steps of the cursor registered under number; 0 for none.
    static size_t StepsUnder(int number)
    {
        vcl::HCURSOR cursor = vcl::Screen()->Cursors(number);
        return cursor == nullptr ? 0 : cursor->Steps.size();
    }
    // The screen cursors shown, in order.
    static std::vector<int> History() { return ShownCursorNumbers(); }
};

} // namespace

TEST_F(RegisterCursors, AnEmptyListStillShowsTheHourglassThenTheDefault)
{
    List->RegisterCursors();
    EXPECT_EQ(History(), (std::vector<int> { vcl::crHourGlass, vcl::crDefault }));
    ASSERT_EQ(Headless().ShownCursors().size(), 2u);
    EXPECT_EQ(Headless().ShownCursors()[0].Number, vcl::crHourGlass);
    EXPECT_EQ(Headless().ShownCursors()[1].Number, vcl::crDefault);
    EXPECT_TRUE(vcl::Screen()->CursorNumbers().empty());
    EXPECT_TRUE(Temp.Entries().empty());
}

TEST_F(RegisterCursors, EachIndexBecomesTheNumberAfterItAndNoFileStays)
{
    AddThree();
    EXPECT_EQ(vcl::Screen()->CursorNumbers(), (std::vector<int> { 1, 2, 3 }));
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(StepsUnder(number), static_cast<size_t>(number));
    EXPECT_EQ(History(), (std::vector<int> { vcl::crHourGlass, vcl::crDefault }));
    EXPECT_TRUE(Temp.Entries().empty());
}

TEST_F(RegisterCursors, NumbersFollowPositions)
{
    AddThree();
    List->Move(2, 0);
    EXPECT_EQ(StepsUnder(1), 3u);
    EXPECT_EQ(StepsUnder(2), 1u);
    EXPECT_EQ(StepsUnder(3), 2u);
    List->Exchange(0, 2);
    EXPECT_EQ(StepsUnder(1), 2u);
    EXPECT_EQ(StepsUnder(3), 3u);
}

TEST_F(RegisterCursors, NumbersAboveTheListKeepWhatTheyHeld)
{
    AddThree();
    vcl::HCURSOR third = vcl::Screen()->Cursors(3);
    List->Delete(0);
    EXPECT_EQ(StepsUnder(1), 2u);
    EXPECT_EQ(StepsUnder(2), 3u);
    EXPECT_EQ(vcl::Screen()->Cursors(3), third);
    List->Clear();
    EXPECT_EQ(StepsUnder(1), 2u);
}

TEST_F(RegisterCursors, ACursorTheSystemRefusesLeavesNoneUnderItsNumber)
{
    List->BeginUpdate();
    List->Add(WriteCursor("one.ani", "one", 1));
    List->Add(WriteCursor("raw.ani", "raw frames", 2, 0)); // read by the list, not by the system
    List->Add(WriteCursor("three.ani", "three", 3));
    List->EndUpdate();
    ASSERT_EQ(List->GetCount(), 3);
    EXPECT_EQ(vcl::Screen()->CursorNumbers(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(vcl::Screen()->Cursors(2), nullptr);
    EXPECT_EQ(StepsUnder(3), 3u);
    EXPECT_TRUE(Temp.Entries().empty());
}

TEST_F(RegisterCursors, TheCursorSetBeforeIsTheDefaultAfter)
{
    AddThree();
    List->SetCursor(1);
    List->RegisterCursors();
    EXPECT_EQ(History(),
        (std::vector<int> { vcl::crHourGlass, vcl::crDefault, 2, vcl::crHourGlass, vcl::crDefault }));
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
}

TEST_F(RegisterCursors, SetCursorChecksNothing)
{
    AddThree();
    struct Case {
        int Index;
        vcl::TCursor Number;
    };
    for (const Case& c :
        { Case { -1, 0 }, Case { -5, 0 }, Case { 0, 1 }, Case { 2, 3 }, Case { 3, 4 }, Case { 99, 100 } }) {
        List->SetCursor(c.Index);
        EXPECT_EQ(vcl::Screen()->Cursor(), c.Number) << c.Index;
    }
    List->SetCursor(0);
    EXPECT_EQ(Headless().ShownCursors().back().Number, 1);
    EXPECT_EQ(Headless().ShownCursors().back().Cursor, vcl::Screen()->Cursors(1));
    // A number without a cursor shows the default one.
    List->SetCursor(50);
    EXPECT_EQ(Headless().ShownCursors().back().Number, vcl::crDefault);
    EXPECT_EQ(Headless().ShownCursors().back().Cursor, nullptr);
}

TEST_F(RegisterCursors, TheLastListToRegisterOwnsTheNumbers)
{
    AddThree();
    TANICursorList other(nullptr);
    other.Add(WriteCursor("five.ani", "five", 5));
    EXPECT_EQ(StepsUnder(1), 5u);
    EXPECT_EQ(StepsUnder(2), 2u);
    List->RegisterCursors();
    EXPECT_EQ(StepsUnder(1), 1u);
}

// Where the system supplies no temporary file, nothing is registered from then on, the error
// reaches the caller, the default cursor shows, and no file is left behind.
TEST_F(RegisterCursors, WithoutATemporaryFileTheErrorReachesTheCaller)
{
    AddThree();
    vcl::HCURSOR first = vcl::Screen()->Cursors(1);
    List->Exchange(0, 2);
    for (const std::string& dir :
        { (Temp.Path() / "gone").string(), Temp.Path().string() + "/" + std::string(260, 'x') }) {
        ::setenv("TMPDIR", dir.c_str(), 1);
        EXPECT_THROW(List->RegisterCursors(), vcl::EOSError);
        EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
        EXPECT_EQ(History().back(), vcl::crDefault);
    }
    EXPECT_NE(vcl::Screen()->Cursors(1), first);
    EXPECT_EQ(StepsUnder(1), 3u);
    Temp.UseAsTmpDir();
    EXPECT_TRUE(Temp.Entries().empty());
}

// A temporary file that cannot be written in full (here: the process may write no file beyond
// 64 bytes, as on a full disk) ends the registration and is deleted.
TEST_F(RegisterCursors, ATemporaryFileThatCannotBeWrittenIsDeleted)
{
    AddThree();
    vcl::HCURSOR first = vcl::Screen()->Cursors(1);
    List->Exchange(0, 2);
    vcl::HCURSOR exchanged = vcl::Screen()->Cursors(1);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        List->RegisterCursors();
    } catch (const vcl::EWriteError&) {
        raised = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
    EXPECT_EQ(vcl::Screen()->Cursors(1), exchanged);
    EXPECT_NE(exchanged, first);
    EXPECT_TRUE(Temp.Entries().empty());
}

// In a temporary folder that anyone may write into (no sticky bit), another user can swap
// the new file's name for a link between its creation and its writing. The file is written
// through the descriptor that created it, so a file the link points at is never written.
TEST_F(RegisterCursors, ALinkSwappedInForTheTemporaryFileIsNeverWrittenThrough)
{
    std::filesystem::permissions(Temp.Path(), std::filesystem::perms::all);
    const std::filesystem::path victim = Files / "victim.txt";
    {
        std::ofstream(victim) << "keep";
    }
    AddThree();
    std::atomic<bool> stop { false };
    std::atomic<int> swaps { 0 };
    std::thread racer([&] {
        while (!stop) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(Temp.Path(), error)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("ANI", 0) != 0 || entry.is_symlink(error))
                    continue;
                std::filesystem::remove(entry.path(), error);
                std::filesystem::create_symlink(victim, entry.path(), error);
                if (!error)
                    ++swaps;
            }
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
        List->RegisterCursors();
    stop = true;
    racer.join();
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep") << "after " << swaps << " swaps";
}
