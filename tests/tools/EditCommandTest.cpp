// anicursor edit --actions: the dialog driven through its handlers on the headless backend,
// the state lines, and the form written back only when the dialog changed it.
#include "builders/AniBuilder.h"
#include "platform/Graphics/TBitmap.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

using anitest::Ani;

namespace {

// Runs anicursor as a program of its own on small forms and judges it by its exit code, its two
// output streams and the form left on disk. A typical test packs a form with Form, passes an
// action list to edit, and then compares the printed state lines, the titles read back by Titles,
// or the form's bytes with those read before the run. Exit 0 stands for a script that ran, 1 for a
// refusal and 2 for wrong usage. Form writes the same path at each call, so the old bytes must be
// read after it and before the run.
class EditCommand : public anitest::CliTest {
protected:
    std::string Cursor(const std::string& name, const std::string& title)
    {
        Ani ani;
        ani.Info(title, "by " + title).Anih(1, 6, 1, 1).List("fram").Frame(4, 4, 0xFF336699u).End();
        return Write(name, ani.Bytes());
    }
    // A form holding cursors a and b.
    std::string Form()
    {
        std::string form = Path("form.dfm");
        auto packed = Run({ "form", "pack", form, Cursor("a.ani", "a"), Cursor("b.ani", "b") });
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a string. A failed pack is recorded and the path
        // is still returned.
        EXPECT_EQ(packed.Exit, 0) << packed.Err;
        return form;
    }
    // Reads the form back through a second command, form list, so that the order on disk is
    // checked and not what edit printed. Each title is followed by a space: a form of a, b and d
    // gives "a b d ".
    std::string Titles(const std::string& form)
    {
        auto listed = Run({ "form", "list", "--json", form });
        EXPECT_EQ(listed.Exit, 0) << listed.Err;
        std::string titles;
        for (size_t at = listed.Out.find("\"title\":\""); at != std::string::npos;
             at = listed.Out.find("\"title\":\"", at + 1)) {
            // The searched key with its colon and opening quote is 9 characters long, so the title
            // begins there and ends at the next quote. An escaped quote would cut a title short;
            // the one-letter titles used here have none.
            size_t begin = at + 9;
            titles += listed.Out.substr(begin, listed.Out.find('"', begin) - begin) + " ";
        }
        return titles;
    }
};

TEST_F(EditCommand, PrintsOneLinePerActionAndWritesTheChangedForm)
{
    std::string form = Form();
    std::string c = Cursor("c.ani", "c"), d = Cursor("d.ani", "d");
    // The rows go from a b to a b c d with d selected; select 2 takes c, up gives a c b d, down
    // restores a b c d, and delete removes c. That leaves a b d, which Titles must find.
    auto result = Run({ "edit", form, "--actions",
        "add " + c + " " + d + "; select 2; up; down; delete; cancel-add; select 0; close" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // modified grows by one for each action that changes the list, whatever the number of files:
    // adding c and d together counts once, then up, down and delete bring it to 4. select and
    // cancel-add leave it as it is. up and down are 0 where the selected row has no neighbour on
    // that side.
    EXPECT_EQ(result.Out,
        "open count=2 rows=2 row=0 delete=1 up=0 down=1 modified=0\n"
        "add count=4 rows=4 row=3 delete=1 up=1 down=0 modified=1\n"
        "select count=4 rows=4 row=2 delete=1 up=1 down=1 modified=1\n"
        "up count=4 rows=4 row=1 delete=1 up=1 down=1 modified=2\n"
        "down count=4 rows=4 row=2 delete=1 up=1 down=1 modified=3\n"
        "delete count=3 rows=3 row=2 delete=1 up=1 down=0 modified=4\n"
        "cancel-add count=3 rows=3 row=2 delete=1 up=1 down=0 modified=4\n"
        "select count=3 rows=3 row=0 delete=1 up=0 down=1 modified=4\n"
        "close count=3 rows=3 row=0 delete=1 up=0 down=1 modified=4\n");
    EXPECT_EQ(Titles(form), "a b d ");
}

TEST_F(EditCommand, AnUnchangedFormIsNotWritten)
{
    std::string form = Form();
    std::string before = anitest::ReadText(form);
    // The script moves the selection and cancels an add, neither of which changes the list, so
    // modified stays 0 to the end and the form must keep the very bytes it had.
    auto result = Run({ "edit", form, "--actions", "select 1; cancel-add; close-box" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        "open count=2 rows=2 row=0 delete=1 up=0 down=1 modified=0\n"
        "select count=2 rows=2 row=1 delete=1 up=1 down=0 modified=0\n"
        "cancel-add count=2 rows=2 row=1 delete=1 up=1 down=0 modified=0\n"
        "close-box count=2 rows=2 row=1 delete=1 up=1 down=0 modified=0\n");
    EXPECT_EQ(anitest::ReadText(form), before);
}

TEST_F(EditCommand, ADialogLeftOpenIsClosedByItsCloseBoxAndKeepsTheChanges)
{
    std::string form = Form();
    auto result = Run({ "edit", form, "--actions", "delete" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // The script names no closing action, so no line is printed for the close. That the deletion
    // was kept shows only in the titles read back from the form.
    EXPECT_EQ(result.Out,
        "open count=2 rows=2 row=0 delete=1 up=0 down=1 modified=0\n"
        "delete count=1 rows=1 row=0 delete=1 up=0 down=0 modified=1\n");
    EXPECT_EQ(Titles(form), "b ");
}

TEST_F(EditCommand, ABadActionExits2AndLeavesTheFormAlone)
{
    struct Case {
        const char* Actions;
        const char* Reason;
    };
    // The first three lists start with a valid delete, so the unchanged form shows that a later
    // bad action keeps the earlier change from being written. "the grid has 1 rows" also proves
    // that the delete had run: the form started with two.
    for (const Case& c : { Case { "delete; select 5", "action 'select 5': the grid has 1 rows" },
             Case { "delete; close; up", "action 'up' comes after the dialog was closed" },
             Case { "delete; jump", "unknown action 'jump'" }, Case { "select x", "one row number" },
             Case { "add", "at least one file" }, Case { " ; ", "names no action" } }) {
        SCOPED_TRACE(c.Actions);
        std::string form = Form();
        std::string before = anitest::ReadText(form);
        auto result = Run({ "edit", form, "--actions", c.Actions });
        EXPECT_EQ(result.Exit, 2);
        EXPECT_NE(result.Err.find(c.Reason), std::string::npos) << result.Err;
        EXPECT_EQ(anitest::ReadText(form), before);
    }
}

// Holds the file-size limit of this process, and so of the programs it starts, while it lives.
class TFileSizeLimit {
public:
    // Lowers the soft limit alone and keeps the hard one, because a process without privileges may
    // raise its soft limit again only up to the hard limit. Lowering both would leave the
    // destructor unable to restore the old value.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        rlimit limit = FBefore;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FBefore); }
    // A copy would restore the limit a second time, perhaps while the first object still has to
    // hold it.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FBefore {};
};

// A file that cannot be written whole (here: past the file-size limit) is a refusal, not wrong
// usage: whether it is the screen cursor's temporary file, as an added cursor is registered, or
// the form itself. The form is left as it was.
TEST_F(EditCommand, AWriteThatFailsUnderAFileSizeLimitIsARefusal)
{
    struct Case {
        const char* Name;
        int FrameSide;
        int Files;
        const char* Reason;
    };
    // A frame takes four bytes a pixel, and the limit below is 40960 bytes. One 128 x 128 frame
    // has 65536 bytes of pixels, so a single cursor is already too large. A 64 x 64 frame has
    // 16384, so each file fits by itself, but three come to 49152 and only the form that holds
    // them all goes over.
    for (const Case& c : { Case { "temporary file", 128, 1, "Cannot write the temporary file" },
             Case { "form", 64, 3, "File too large" } }) {
        SCOPED_TRACE(c.Name);
        std::string form = Form();
        std::string before = anitest::ReadText(form);
        std::string add = "add";
        for (int i = 0; i < c.Files; ++i)
            add += " "
                + Write("big" + std::to_string(i) + ".ani",
                    Ani()
                        .Anih(1, 6, 1, 1)
                        .List("fram")
                        .Frame(c.FrameSide, c.FrameSide, 0xFF336699u)
                        .End()
                        .Bytes());
        // Declared outside the block so that it outlives the limit. The big cursor files are
        // written before the limit is set, as this process is held by it too.
        anitest::CliResult result;
        {
            TFileSizeLimit limit(rlim_t { 40 } * 1024);
            // Writing past the limit also raises SIGXFSZ, whose default action ends a process.
            // Exit 1 with a message therefore shows that the program met the failed write as an
            // error and was not killed by the signal.
            result = Run({ "edit", form, "--actions", add + "; close" });
        }
        EXPECT_EQ(result.Exit, 1) << result.Err;
        EXPECT_NE(result.Err.find("anicursor: " + form + ": "), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find(c.Reason), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("usage:"), std::string::npos) << result.Err;
        // Compared inside EXPECT_TRUE so that a failure does not print the bytes of two binary
        // forms.
        EXPECT_TRUE(anitest::ReadText(form) == before);
    }
}

// Action lists made to be large: each is refused as wrong usage or worked through, within a
// few seconds of processor time, with a message where it is refused.
TEST_F(EditCommand, LargeAndStrangeActionListsStayBounded)
{
    // An argument is at most 128 KiB on Linux.
    std::string many, files = "add", semicolons(120000, ';'), longWord(120000, 'x');
    // "select 0; " is 10 characters, so 12000 of them make 120000 bytes, which with "close" stays
    // under the 131072 bytes of one argument.
    for (int i = 0; i < 12000; ++i)
        many += "select 0; ";
    // The names n0.ani to n11999.ani come to about 121000 bytes. The test creates none of these
    // files, and the run is still expected to end with exit 0.
    for (int i = 0; i < 12000; ++i)
        files += " n" + std::to_string(i) + ".ani";
    struct Case {
        const char* Name;
        std::string Actions;
        int Exit;
    };
    // The row number in the last case, 10^20 - 1, is beyond even an unsigned 64-bit integer, so it
    // has to be refused while being read and not wrapped into a row that exists.
    for (const Case& c : { Case { "many actions", many + "close", 0 }, Case { "many files", files, 0 },
             Case { "only separators", semicolons, 2 }, Case { "one long word", longWord, 2 },
             Case { "a row past any integer", "select 99999999999999999999", 2 } }) {
        SCOPED_TRACE(c.Name);
        std::string form = Form();
        auto result = Run({ "edit", form, "--actions", c.Actions }, 60);
        EXPECT_FALSE(result.TimedOut);
        // The message may repeat the 120000-character word, so a failure shows its first 400
        // characters only.
        EXPECT_EQ(result.Exit, c.Exit) << result.Err.substr(0, 400);
        // Processor time is compared, not elapsed time, so that a busy machine does not fail the
        // test.
        EXPECT_LT(result.CpuSeconds, 10.0);
        if (c.Exit != 0) {
            EXPECT_NE(result.Err.find("anicursor: "), std::string::npos);
        }
    }
}

TEST_F(EditCommand, TheUsageShowsTheScreenshotAsAPartOfTheActions)
{
    auto result = Run({ "edit", "--help" });
    EXPECT_EQ(result.Exit, 0);
    EXPECT_EQ(result.Out.substr(0, result.Out.find('\n')),
        "usage: anicursor edit FORM.dfm [--actions \"ACTION; ...\" [--screenshot OUT.png]]");
    // A screenshot without actions is wrong usage, exit 2, even though the form itself is good.
    auto alone = Run({ "edit", Form(), "--screenshot", Path("shot.png") });
    EXPECT_EQ(alone.Exit, 2);
    EXPECT_NE(alone.Err.find("--screenshot needs --actions"), std::string::npos) << alone.Err;
}

TEST_F(EditCommand, AFormWithoutACursorListIsRefused)
{
    std::string text = Path("plain.txt");
    anitest::WriteBytes(text,
        anitest::Bytes { 'o', 'b', 'j', 'e', 'c', 't', ' ', 'F', 'o', 'r', 'm', '1', ':', ' ', 'T', 'F', 'o',
            'r', 'm', '1', '\n', 'e', 'n', 'd', '\n' });
    std::string form = Path("plain.dfm");
    // Asserted because without the binary form the edit below could exit 1 for another reason than
    // the missing list.
    ASSERT_EQ(Run({ "form", "tobinary", text, form }).Exit, 0);
    auto result = Run({ "edit", form, "--actions", "close" });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("no TANICursorList"), std::string::npos) << result.Err;
}

} // namespace

namespace {

TEST_F(EditCommand, ScreenshotGrabsTheDialogOnQtOffscreenAfterTheLastAction)
{
    std::string form = Form();
    std::string shot = Path("shot.png");
    auto result = Run({ "edit", form, "--actions", "select 1", "--screenshot", shot });
    // Skips on this one message alone; another failure with exit 1 goes on to the assertion below
    // and fails the test.
    if (result.Exit == 1 && result.Err.find("without the Qt backend") != std::string::npos)
        GTEST_SKIP() << "anicursor was built without Qt";
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        "open count=2 rows=2 row=0 delete=1 up=0 down=1 modified=0\n"
        "select count=2 rows=2 row=1 delete=1 up=1 down=0 modified=0\n");
    vcl::TBitmap picture;
    picture.LoadFromPngFile(shot);
    // The exact size of the grabbed dialog, so a change of its layout has to be followed here.
    EXPECT_EQ(picture.Width(), 543);
    EXPECT_EQ(picture.Height(), 151);
}

// On Qt nobody is there to close a box either: a file the list refuses is told on the action's
// line and the script goes on, as on the headless backend.
TEST_F(EditCommand, ARefusedFileOnQtIsToldWithoutWaitingForAClick)
{
    std::string form = Form();
    // These bytes lack the RIFF signature that an .ani file starts with, so the list must refuse
    // them.
    std::string bad = Write("bad.ani", { 0x6E, 0x6F, 0x74, 0x20, 0x61, 0x20, 0x63, 0x75 });
    auto result
        = Run({ "edit", form, "--actions", "add " + bad + "; close", "--screenshot", Path("shot.png") }, 20);
    if (result.Exit == 1 && result.Err.find("without the Qt backend") != std::string::npos)
        GTEST_SKIP() << "anicursor was built without Qt";
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // The refusal is looked for on the error stream although the run ends with exit 0: a refused
    // file does not stop the script. The close line below, still with two rows, shows that the
    // next action ran and that nothing was added.
    EXPECT_NE(
        result.Err.find("anicursor: action 'add " + bad + "': Error reading cursor file"), std::string::npos)
        << result.Err;
    EXPECT_NE(result.Out.find("close count=2 rows=2"), std::string::npos) << result.Out;
}

} // namespace
