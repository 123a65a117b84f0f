/*
 * Exercises TANICursorList through its public calls: which of them change the list, when a change
 * registers the cursors with the screen, and when it reaches the change handler. Most tests start
 * from the entries "one", "two" and "three" that AddThree loads, after which the registration and
 * change counts stand at zero. A call is then judged by those counts, by the titles and message
 * boxes it leaves, and by the private Modified and Updating flags, which ListPeer exposes. Outside
 * a bracket a change registers first and reports second; between BeginUpdate and EndUpdate it only
 * sets Modified, and EndUpdate does both once.
 */
#include "tests/ANICursorList/CursorListFixture.h"

#include "platform/Classes/SysUtils.h"
#include "tests/support/TANICursorTestPeer.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

using namespace anitest;
using ANICursorList::TANICursorList;

namespace {

using ListPeer = ANICursorList::TANICursorListTestPeer;

// The four empty fixtures add nothing to CursorListTest; they only sort the tests into suites with
// names of their own.
struct TANICursorListProtocol : CursorListTest { };
struct TANICursorListInsert : CursorListTest { };
struct TANICursorListBracket : CursorListTest { };
struct TANICursorListQueries : CursorListTest { };

} // namespace

TEST_F(TANICursorListQueries, ANewListIsEmptyAndUnchanged)
{
    TANICursorList list(nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(ListPeer::Modified(list));
    EXPECT_FALSE(ListPeer::Updating(list));
    EXPECT_FALSE(list.OnChange().Assigned());
    // Find writes its index on a miss too, so the start value has to be one it could not leave
    // there: -7 must turn into 0, the count of an empty list.
    int index = -7;
    EXPECT_FALSE(list.Find("", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.IndexOf(""), -1);
    // Nothing is checked after these two calls; the test passes if neither throws on a list
    // without entries.
    list.ShowAnimations();
    list.HideAnimations();
}

TEST_F(TANICursorListQueries, ClearOfAnEmptyListStillReports)
{
    // Clear does not look whether there is anything to clear: it sets Modified and calls the
    // handler, but unlike the other changes it registers nothing.
    List->Clear();
    EXPECT_TRUE(ListPeer::Modified(*List));
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(Registrations(), 0);
    EXPECT_TRUE(Headless().ShownCursors().empty());
}

// Which operations register the cursors and report the change, outside and inside design mode
// and an update bracket.
TEST_F(TANICursorListProtocol, EachChangeRegistersAndReportsAsItsKindDoes)
{
    // Change gets the fixture and the list as arguments because every round builds a new list; a
    // captured reference to an earlier one would dangle.
    struct Case {
        const char* Name;
        std::function<void(CursorListTest&, TANICursorList&)> Change;
        int Registrations; // outside design mode and outside a bracket
        std::vector<std::string> Titles;
    };
    // Insert at 1 pushes "two" and "three" back. Exchange(0, 2) swaps the two ends, while Move(2,
    // 0) takes "three" out and puts it in front, so "one" and "two" keep their order. Exchange(1,
    // 1) and Move(1, 1) leave the order alone and still count as changes.
    const std::vector<Case> cases = {
        { "Insert", [](CursorListTest& t, TANICursorList& l) { l.Insert(1, t.Files.string() + "/four.ani"); },
            1, { "one", "four", "two", "three" } },
        { "Add", [](CursorListTest& t, TANICursorList& l) { l.Add(t.Files.string() + "/four.ani"); }, 1,
            { "one", "two", "three", "four" } },
        { "Append", [](CursorListTest& t, TANICursorList& l) { l.Append(t.Files.string() + "/four.ani"); }, 1,
            { "one", "two", "three", "four" } },
        { "Delete", [](CursorListTest&, TANICursorList& l) { l.Delete(1); }, 1, { "one", "three" } },
        { "Exchange", [](CursorListTest&, TANICursorList& l) { l.Exchange(0, 2); }, 1,
            { "three", "two", "one" } },
        { "Exchange of one index", [](CursorListTest&, TANICursorList& l) { l.Exchange(1, 1); }, 1,
            { "one", "two", "three" } },
        { "Move", [](CursorListTest&, TANICursorList& l) { l.Move(2, 0); }, 1, { "three", "one", "two" } },
        { "Move to where it is", [](CursorListTest&, TANICursorList& l) { l.Move(1, 1); }, 1,
            { "one", "two", "three" } },
        { "Clear", [](CursorListTest&, TANICursorList& l) { l.Clear(); }, 0, {} },
    };
    // Written once, before the rounds, since Insert, Add and Append all load the same file.
    WriteCursor("four.ani", "four");
    for (const Case& c : cases) {
        // Nine changes, each in and out of design mode and in and out of a bracket, make 36
        // rounds.
        for (bool designing : { false, true }) {
            for (bool bracketed : { false, true }) {
                SCOPED_TRACE(std::string(c.Name) + (designing ? " in design mode" : "")
                    + (bracketed ? " in a bracket" : ""));
                // A new list per round starts without the flags of the last one. The handler has
                // to be attached again, as it belongs to the list and not to the fixture.
                List = std::make_unique<TANICursorList>(nullptr);
                List->SetOnChange(Recorder.Handler());
                AddThree();
                // Set after AddThree, so the three cursors are loaded in ordinary mode and just
                // the change under test runs in design mode.
                List->SetDesigning(designing);
                if (bracketed)
                    List->BeginUpdate();
                c.Change(*this, *List);
                EXPECT_TRUE(ListPeer::Modified(*List));
                EXPECT_EQ(Titles(), c.Titles);
                if (bracketed) {
                    EXPECT_EQ(Registrations(), 0);
                    EXPECT_EQ(Changes(), 0);
                    // Clear differs here from its own behaviour: alone it registers 0 times, but
                    // EndUpdate registers once for whatever set Modified.
                    List->EndUpdate();
                    // The bracket registers and reports once, in design mode too.
                    EXPECT_EQ(Registrations(), 1);
                    EXPECT_EQ(Changes(), 1);
                } else {
                    // Design mode silences the registration and the handler of a single change;
                    // the titles and Modified have been checked above and change all the same.
                    EXPECT_EQ(Registrations(), designing ? 0 : c.Registrations);
                    EXPECT_EQ(Changes(), designing ? 0 : 1);
                }
                if (Changes() == 1) {
                    EXPECT_EQ(Recorder.Senders[0], List.get());
                    // The recorder noted the total number of registrations at the moment the
                    // handler ran. It must already contain this round's own, so the total before
                    // the round plus Registrations() has to match; a handler called too early
                    // would have seen one fewer.
                    EXPECT_EQ(Recorder.RegistrationsSeen[0], RegistrationsBefore + Registrations())
                        << "reported before it registered";
                }
            }
        }
    }
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(TANICursorListProtocol, ClearLeavesTheScreenAsItWas)
{
    AddThree();
    // Entry i of the list is screen cursor i + 1, so choosing entry 1 makes the screen's cursor 2,
    // and entry 2 is found below as cursor 3.
    List->SetCursor(1);
    vcl::HCURSOR third = vcl::Screen()->Cursors(3);
    List->Clear();
    EXPECT_EQ(vcl::Screen()->Cursor(), 2);
    EXPECT_EQ(vcl::Screen()->Cursors(3), third);
    // Without this the comparison above would also hold for two null handles.
    EXPECT_NE(third, nullptr);
}

TEST_F(TANICursorListProtocol, AFailingHandlerReachesTheCallerOfAChangeAfterTheChange)
{
    AddThree();
    Recorder.Action = [] { throw vcl::EInvalidOperation("handler failed"); };
    // Reset after the loading, so that the true found below can come from nothing but Delete.
    ListPeer::Modified(*List) = false;
    EXPECT_THROW(List->Delete(0), vcl::EInvalidOperation);
    // The entry is gone before the handler runs, and its exception does not bring it back. A
    // caller that catches the error must not repeat the deletion.
    EXPECT_EQ(Titles(), (std::vector<std::string> { "two", "three" }));
    EXPECT_TRUE(ListPeer::Modified(*List));
    EXPECT_THROW(List->Move(0, 1), vcl::EInvalidOperation);
    EXPECT_EQ(Titles(), (std::vector<std::string> { "three", "two" }));
}

TEST_F(TANICursorListProtocol, DestroyingTheListReportsNothing)
{
    AddThree();
    List.reset();
    EXPECT_EQ(Registrations(), 0);
    EXPECT_EQ(Changes(), 0);
    // The screen's cursors outlive the list that registered them.
    EXPECT_NE(vcl::Screen()->Cursors(1), nullptr);
}

TEST_F(TANICursorListBracket, RegistersAndReportsOnceForManyChanges)
{
    List->BeginUpdate();
    EXPECT_TRUE(ListPeer::Updating(*List));
    for (const char* name : { "a", "b", "c" })
        List->Add(WriteCursor(std::string(name) + ".ani", name));
    EXPECT_EQ(Registrations(), 0);
    List->EndUpdate();
    EXPECT_FALSE(ListPeer::Updating(*List));
    // EndUpdate closes the bracket but leaves Modified set; it does not mark the list as unchanged
    // again.
    EXPECT_TRUE(ListPeer::Modified(*List));
    EXPECT_EQ(Registrations(), 1);
    EXPECT_EQ(Changes(), 1);
}

TEST_F(TANICursorListBracket, WithoutAChangeNothingHappens)
{
    List->BeginUpdate();
    List->EndUpdate();
    // An EndUpdate with no bracket open is accepted and does nothing here, as Modified is false.
    List->EndUpdate();
    EXPECT_EQ(Registrations(), 0);
    EXPECT_EQ(Changes(), 0);
    EXPECT_FALSE(ListPeer::Updating(*List));
}

// The bracket has no counter: a second BeginUpdate forgets what came before it, and the first
// EndUpdate closes it.
TEST_F(TANICursorListBracket, DoesNotNest)
{
    AddThree();
    List->BeginUpdate();
    List->Delete(0);
    List->BeginUpdate();
    // BeginUpdate clears Modified, the flag EndUpdate goes by, so neither EndUpdate below has
    // anything to report for the deletion above.
    EXPECT_FALSE(ListPeer::Modified(*List));
    List->EndUpdate();
    List->EndUpdate();
    EXPECT_EQ(Registrations(), 0);
    EXPECT_EQ(Changes(), 0);
    // The bracket is closed by now, so this deletion registers and reports at once.
    List->Delete(0);
    EXPECT_EQ(Registrations(), 1);
    EXPECT_EQ(Changes(), 1);
}

TEST_F(TANICursorListBracket, AChangeMadeByTheHandlerInEndUpdateIsNotReported)
{
    AddThree();
    // Three entries become two in the bracket, so the handler deletes once and leaves one. The
    // test for a count of 2 also keeps it from deleting again if it were called a second time.
    Recorder.Action = [this] {
        if (List->GetCount() == 2)
            List->Delete(0);
    };
    List->BeginUpdate();
    List->Delete(0);
    List->EndUpdate();
    EXPECT_EQ(List->GetCount(), 1);
    // The handler runs while the bracket is still open, so its own Delete only sets Modified and
    // causes no second registration or report.
    EXPECT_EQ(Registrations(), 1);
    EXPECT_EQ(Changes(), 1);
    EXPECT_TRUE(ListPeer::Modified(*List));
}

TEST_F(TANICursorListBracket, AFailingHandlerLeavesTheBracketOpen)
{
    AddThree();
    Recorder.Action = [] { throw vcl::EInvalidOperation("handler failed"); };
    List->BeginUpdate();
    List->Delete(0);
    EXPECT_THROW(List->EndUpdate(), vcl::EInvalidOperation);
    // EndUpdate drops Updating after the handler returns; an exception skips that step.
    EXPECT_TRUE(ListPeer::Updating(*List));
    Recorder.Action = nullptr;
    List->Delete(0);
    // Still the one call that threw: the bracket is open, so the second deletion waits for the
    // next EndUpdate.
    EXPECT_EQ(Changes(), 1);
    List->EndUpdate();
    EXPECT_FALSE(ListPeer::Updating(*List));
    EXPECT_EQ(Changes(), 2);
}

TEST_F(TANICursorListInsert, AddReturnsTheCountBeforeWhateverHappens)
{
    std::string good = WriteCursor("good.ani", "good");
    // Add returns the count from before the call, whether or not an entry was made. With one entry
    // the missing file, the text file and the good file all return 1, and only the last raises the
    // count to 2. To learn whether a file was taken, compare GetCount.
    EXPECT_EQ(List->Add(good), 0);
    EXPECT_EQ(List->Add((Files / "missing.ani").string()), 1);
    EXPECT_EQ(List->Add(WriteFile("text.ani", Bytes { 'h', 'e', 'l', 'l', 'o' })), 1);
    EXPECT_EQ(List->Add(good), 1);
    EXPECT_EQ(List->GetCount(), 2);
    List->Insert(2, good);
    EXPECT_EQ(List->GetCount(), 3);
}

TEST_F(TANICursorListInsert, AFileThatCannotBeOpenedIsReportedOnceByItsName)
{
    struct Case {
        std::string Path;
        std::string Message;
    };
    std::filesystem::create_directory(Files / "folder.ani");
    // The message names the part after the last separator, slash or backslash alike. An empty path
    // leaves an empty name, hence the two spaces in a row. The folder exists but cannot be opened
    // as a file, so it gets the same message.
    const Case cases[] = {
        { (Files / "missing.ani").string(), "File missing.ani not found" },
        { (Files / "folder.ani").string(), "File folder.ani not found" },
        { "C:\\Cursors\\busy.ani", "File busy.ani not found" },
        { "", "File  not found" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Emptied per case so that a size of 1 proves one box for this path.
        Headless().ClearMessageBoxes();
        List->Append(c.Path);
        ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
        const auto& box = Headless().MessageBoxes()[0];
        EXPECT_EQ(box.Text, c.Message);
        EXPECT_EQ(box.Type, vcl::mtError);
        EXPECT_EQ(box.Buttons, vcl::TMsgDlgButtons { vcl::mbOK });
        EXPECT_EQ(box.HelpContext, 0);
    }
    EXPECT_EQ(List->GetCount(), 0);
    EXPECT_FALSE(ListPeer::Modified(*List));
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(Registrations(), 0);
}

// A file longer than the form stream can store a cursor of is refused from its size, before
// a byte of it is read: a sparse file of 2 GiB and one byte costs neither time nor memory.
TEST_F(TANICursorListInsert, AFileLongerThanACursorMayHoldIsRefusedFromItsSize)
{
    const std::filesystem::path big = Files / "big.ani";
    {
        // The inner block closes the stream, so its four bytes are in the file before the size is
        // changed.
        std::ofstream create(big, std::ios::binary);
        create << "RIFF";
    }
    // The sum is made in uintmax_t, where it cannot overflow: 2147483647 + 1 = 2147483648, one
    // byte over the limit.
    std::filesystem::resize_file(big, uintmax_t { INT32_MAX } + 1);
    AddThree();
    List->Add(big.string());
    EXPECT_EQ(MessageTexts(), (std::vector<std::string> { "File big.ani not found" }));
    EXPECT_EQ(List->GetCount(), 3);
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KB, so the bound is 1 GiB, half the size of the file. It is the
    // peak of the whole process: earlier tests count towards it as well.
    EXPECT_LT(usage.ru_maxrss, 1024 * 1024) << "KB at the peak: the file was read";
    // The list turns the refusal into its "not found" message. Loading the file straight into a
    // cursor brings out the reader's own error with both sizes.
    ANICursorList::TANICursor cursor;
    vcl::TFileStream stream(big.string(), vcl::fmOpenRead);
    try {
        cursor.LoadData(&stream);
        ADD_FAILURE() << "loaded";
    } catch (const vcl::EReadError& error) {
        EXPECT_EQ(error.Message(),
            "The file of 2147483648 bytes is longer than the 2147483647 bytes a cursor may hold");
    }
    EXPECT_EQ(cursor.DataSize(), 0);
}

TEST_F(TANICursorListInsert, AFileThatIsNoCursorShowsOnlyTheReadersMessage)
{
    AddThree();
    ListPeer::Modified(*List) = false;
    List->Add(WriteFile("text.ani", Bytes { 'h', 'e', 'l', 'l', 'o' }));
    // Exactly one message: the list does not add its "not found" text when the file opened but
    // could not be read as a cursor.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string> { "Error reading cursor file" }));
    EXPECT_EQ(List->GetCount(), 3);
    EXPECT_FALSE(ListPeer::Modified(*List));
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(Registrations(), 0);
}

TEST_F(TANICursorListInsert, AnIndexOutsideTheListDropsTheCursorSilently)
{
    AddThree();
    ListPeer::Modified(*List) = false;
    std::string file = WriteCursor("four.ani", "four");
    // With three entries the valid positions are 0 to 3, so 4 is the first one too far and -1 the
    // last one too low.
    for (int index : { -1, 4, 1000 }) {
        List->Insert(index, file);
        EXPECT_EQ(List->GetCount(), 3) << index;
    }
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(ListPeer::Modified(*List));
    EXPECT_EQ(Changes(), 0);
    // The same file goes in at 3, the position after the last entry, which shows that the index
    // and not the file was the reason above.
    List->Insert(3, file);
    EXPECT_EQ(Titles(), (std::vector<std::string> { "one", "two", "three", "four" }));
}

// A cursor that made it into the list stays there when the report of the change fails.
TEST_F(TANICursorListInsert, KeepsTheCursorWhenTheReportFails)
{
    Recorder.Action = [] { throw vcl::EInvalidOperation("handler failed"); };
    // Add does not let the handler's exception out, whereas Delete and Move pass it to their
    // caller.
    List->Add(WriteCursor("a.ani", "a"));
    EXPECT_EQ(Titles(), (std::vector<std::string> { "a" }));
    EXPECT_EQ(Changes(), 1);

    Recorder.Action = nullptr;
    ::setenv("TMPDIR", (Temp.Path() / "gone").c_str(), 1);
    List->Add(WriteCursor("b.ani", "b"));
    EXPECT_EQ(Titles(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(Changes(), 1) << "the registration failed, so the handler was not called";
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(ListPeer::Modified(*List));
}

TEST_F(TANICursorListQueries, AskEachCursorByIndex)
{
    AddThree();
    EXPECT_EQ(List->GetTitle(1), "two");
    EXPECT_EQ(List->GetAuthor(2), "by three");
    EXPECT_EQ(List->GetStepCount(2), 3);
    // "three" has three steps, so 2 is the last valid step index.
    EXPECT_NE(List->GetIcon(2, 2), nullptr);
    EXPECT_FALSE(List->GetAnimation(0));
}

TEST_F(TANICursorListQueries, FindsTheLowestIndexOfAnExactTitle)
{
    List->BeginUpdate();
    // The count in the file name gives t0 to t4, as equal titles must not overwrite each other's
    // file. "Busy" then stands at 0 and 3, the empty title at 1 and 4, "busy" at 2.
    for (const char* title : { "Busy", "", "busy", "Busy", "" })
        List->Add(WriteCursor(std::string("t") + std::to_string(List->GetCount()) + ".ani", title));
    List->EndUpdate();
    ASSERT_EQ(List->GetCount(), 5);
    struct Case {
        const char* Title;
        bool Found;
        int Index;
    };
    // Titles match as a whole and by case: "BUSY", "Busy " and "Bus" all miss. A miss sets the
    // index to the count, 5, where IndexOf returns -1.
    for (const Case& c : { Case { "Busy", true, 0 }, Case { "busy", true, 2 }, Case { "", true, 1 },
             Case { "BUSY", false, 5 }, Case { "Busy ", false, 5 }, Case { "Bus", false, 5 } }) {
        int index = -1;
        EXPECT_EQ(List->Find(c.Title, index), c.Found) << c.Title;
        EXPECT_EQ(index, c.Index) << c.Title;
        EXPECT_EQ(List->IndexOf(c.Title), c.Found ? c.Index : -1) << c.Title;
    }
}

TEST_F(TANICursorListQueries, ABadIndexRaisesTheListErrorAndChangesNothing)
{
    AddThree();
    ListPeer::Modified(*List) = false;
    // Null on purpose: DrawIcon has to reject the index before it uses the canvas.
    vcl::TCanvas* canvas = nullptr;
    struct Case {
        const char* Name;
        std::function<void()> Call;
        int BadIndex;
    };
    // BadIndex is the argument the message must name, which for Exchange(0, 3) and Move(0, 3) is
    // the second. Position 3 is refused here although Insert takes it, since these calls need an
    // existing entry. GetIcon(0, 1) has a good entry but a bad step, because "one" has a single
    // step.
    const std::vector<Case> cases = {
        { "Delete", [&] { List->Delete(3); }, 3 },
        { "Delete", [&] { List->Delete(-1); }, -1 },
        { "Exchange", [&] { List->Exchange(0, 3); }, 3 },
        { "Exchange", [&] { List->Exchange(-2, 0); }, -2 },
        { "Move", [&] { List->Move(3, 0); }, 3 },
        { "Move", [&] { List->Move(0, 3); }, 3 },
        { "GetTitle", [&] { List->GetTitle(3); }, 3 },
        { "GetAuthor", [&] { List->GetAuthor(-1); }, -1 },
        { "GetStepCount", [&] { List->GetStepCount(3); }, 3 },
        { "GetIcon", [&] { List->GetIcon(3, 0); }, 3 },
        { "GetIcon of a step", [&] { List->GetIcon(0, 1); }, 1 },
        { "GetAnimation", [&] { List->GetAnimation(3); }, 3 },
        { "SetAnimation", [&] { List->SetAnimation(3, true); }, 3 },
        { "Animate", [&] { List->Animate(3, nullptr, 0, 0, 1, 1, nullptr, true); }, 3 },
        { "DrawIcon", [&] { List->DrawIcon(3, 0, canvas, 0, 0, 1, 1, nullptr); }, 3 },
        { "ShowAnimation", [&] { List->ShowAnimation(3); }, 3 },
        { "HideAnimation", [&] { List->HideAnimation(-1); }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Call();
            ADD_FAILURE() << "no error";
        } catch (const vcl::EListError& error) {
            EXPECT_EQ(error.Message(), vcl::Format("List index out of bounds (%d)", c.BadIndex));
        }
        // Where the first index is valid, as in Move(0, 3), this shows that nothing was taken out
        // before the second one was refused.
        EXPECT_EQ(Titles(), (std::vector<std::string> { "one", "two", "three" }));
    }
    EXPECT_FALSE(ListPeer::Modified(*List));
    EXPECT_EQ(Registrations(), 0);
    EXPECT_EQ(Changes(), 0);
}
