// anicursor form: packing cursor files into a form, listing and extracting them, the text
// conversions, and what is refused without writing anything.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

using anitest::Ani;

namespace {

// Drives the command-line program from outside and judges it by exit code, standard output,
// standard error and the files it leaves. Tests build their inputs in a scratch folder, either as
// cursor files from the builders or as hand-made form bytes, and then pass paths to the program. A
// form that one run packs is usually the input of the next, so the steps within a test depend on
// their order, and ASSERT guards the steps that later ones need. Two tests also bound processor
// time, to catch work that grows faster than the input.
class FormCommand : public anitest::CliTest {
protected:
    std::string WriteText(const std::string& name, const std::string& text)
    {
        return Write(name, anitest::Bytes(text.begin(), text.end()));
    }
    // Hides the base class's Run and puts "form" in front of the arguments. A test that needs
    // another command, such as edit, or a time limit has to call CliTest::Run by its full name.
    anitest::CliResult Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> all { "form" };
        all.insert(all.end(), args.begin(), args.end());
        return CliTest::Run(all);
    }
    std::string Cursor(
        const std::string& name, const std::string& title, const std::string& author, int steps)
    {
        Ani ani;
        ani.Info(title, author).Anih(steps, 6, steps, 1).List("fram");
        // The step number is added to the colour, so frames differ: the first is 0xFF102030, the
        // second 0xFF102031. A mix-up of frames would therefore change the bytes of the file.
        for (int i = 0; i < steps; ++i)
            ani.Frame(4, 4, 0xFF102030u + static_cast<uint32_t>(i));
        ani.End();
        return Write(name, ani.Bytes());
    }
    // Gets the digest from the sha256sum tool, so the expected value does not come from the code
    // under test. Returns an empty string when the tool cannot be run or prints too little, which
    // the caller takes as a reason to skip.
    static std::string Sha256Of(const std::string& file)
    {
        std::string command = "sha256sum '" + file + "' 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return {};
        // A SHA-256 digest is 32 bytes, so 64 hex digits, and the tool prints it ahead of the file
        // name. Reading just 64 characters leaves the name out.
        char digest[65] = {};
        size_t got = std::fread(digest, 1, 64, pipe);
        ::pclose(pipe);
        return got == 64 ? std::string(digest, 64) : std::string();
    }
};

TEST_F(FormCommand, PackListAndExtractGiveBackTheFiles)
{
    std::string one = Cursor("one.ani", "One", "Ann", 2);
    // The byte E9 is é in the single-byte Latin encoding. The JSON check below expects C3 A9, its
    // UTF-8 form, so this title tests the conversion as well.
    std::string two = Cursor("two.ani", "Two \xe9", "Bob", 3);
    ASSERT_EQ(Run({ "pack", Path("cursors.dfm"), one, two }).Exit, 0);

    anitest::CliResult json = Run({ "list", "--json", Path("cursors.dfm") });
    ASSERT_EQ(json.Exit, 0) << json.Err;
    std::string sha1 = Sha256Of(one), sha2 = Sha256Of(two);
    // An empty digest skips the rest of the test, the extraction checks included, since none of
    // the expected lines could be built.
    if (sha1.empty())
        GTEST_SKIP() << "sha256sum is not available to check the digests";
    // The whole output is compared, which fixes the key order, the absence of spaces, the one
    // object per line and the order of the cursors as they were given to pack.
    EXPECT_EQ(json.Out,
        "{\"index\":0,\"size\":" + std::to_string(anitest::ReadText(one).size()) + ",\"sha256\":\"" + sha1
            + "\",\"title\":\"One\",\"author\":\"Ann\",\"steps\":2}\n"
              "{\"index\":1,\"size\":"
            + std::to_string(anitest::ReadText(two).size()) + ",\"sha256\":\"" + sha2
            + "\",\"title\":\"Two \xc3\xa9\",\"author\":\"Bob\",\"steps\":3}\n");
    anitest::CliResult text = Run({ "list", Path("cursors.dfm") });
    EXPECT_EQ(text.Exit, 0);
    EXPECT_EQ(text.Out.substr(0, text.Out.find('\n')),
        "0 size " + std::to_string(anitest::ReadText(one).size()) + " sha256 " + sha1
            + " title \"One\" author \"Ann\" steps 2");

    // The folder is not made beforehand, so extract has to create it. The number in each file name
    // is the index that list shows, and the contents must match the packed files byte for byte.
    anitest::CliResult extract = Run({ "extract", Path("cursors.dfm"), Path("out") });
    ASSERT_EQ(extract.Exit, 0) << extract.Err;
    EXPECT_EQ(anitest::ReadText(Path("out/cursor0.ani")), anitest::ReadText(one));
    EXPECT_EQ(anitest::ReadText(Path("out/cursor1.ani")), anitest::ReadText(two));
}

TEST_F(FormCommand, ARefusedCursorFileWritesNoForm)
{
    std::string good = Cursor("good.ani", "Good", "", 1);
    // Eight bytes: a RIFF tag and a size of zero, with nothing after them. The good file comes
    // first in the command, so the refusal arrives when one cursor has already been accepted.
    std::string bad = Write("bad.ani", { 'R', 'I', 'F', 'F', 0, 0, 0, 0 });
    anitest::CliResult result = Run({ "pack", Path("out.dfm"), good, bad });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("bad.ani"), std::string::npos) << result.Err;
    // Comparing the full folder listing rules out a partial out.dfm and also any temporary file
    // left under another name.
    EXPECT_EQ(FDir.Entries(), (std::vector<std::string> { "bad.ani", "good.ani" }));
}

TEST_F(FormCommand, EventsBoundToMethodsTheToolDoesNotHaveAreKept)
{
    // The text must already be laid out as totext writes it, with the same indentation and
    // property order, because the end of the test compares the round trip exactly.
    std::string text = "object Form1: TForm1\n"
                       "  object ANICursorList1: TANICursorList\n"
                       "    OnChange = ANICursorList1Change\n"
                       "    Left = 24\n"
                       "  end\n"
                       "end\n";
    ASSERT_EQ(Run({ "tobinary", WriteText("form.txt", text), Path("form.dfm") }).Exit, 0);
    anitest::CliResult list = Run({ "list", Path("form.dfm") });
    EXPECT_EQ(list.Exit, 0) << list.Err;
    // The cursor list is there but holds no cursor, so success with no output is the expected
    // answer, not an error.
    EXPECT_EQ(list.Out, "");
    anitest::CliResult back = Run({ "totext", Path("form.dfm") });
    EXPECT_EQ(back.Exit, 0);
    EXPECT_EQ(back.Out, text);
}

TEST_F(FormCommand, CursorsHaveNoTextForm)
{
    ASSERT_EQ(Run({ "pack", Path("cursors.dfm"), Cursor("one.ani", "One", "", 1) }).Exit, 0);
    anitest::CliResult result = Run({ "totext", Path("cursors.dfm") });
    EXPECT_EQ(result.Exit, 1);
    // Empty output shows that the refusal comes before any part of the form's text is printed.
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Cannot convert ANICursorList1.Cursors to text"), std::string::npos)
        << result.Err;
}

TEST_F(FormCommand, BadInputIsRefusedAndBadUsageIsReported)
{
    // Exit 2 stands for wrong usage and exit 1 for input that was refused. Says is a part of the
    // message, looked for anywhere in standard error.
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
    };
    WriteText("broken.txt", "object Form1: TForm1\n  Tag = \n");
    // After the signature, the length byte 6 announces a name of six characters, but the data ends
    // there, which gives the read error expected below.
    Write("short.dfm", { 'T', 'P', 'F', '0', 6 });
    // Some usage cases name a broken or absent file and still expect exit 2: the arguments are
    // judged before any file is read.
    const Case cases[] = {
        { {}, 2, "no form command given" },
        { { "shuffle" }, 2, "unknown form command 'shuffle'" },
        { { "pack", Path("x.dfm") }, 2, "at least one cursor file" },
        { { "totext", Path("short.dfm"), "more" }, 2, "needs one form" },
        { { "totext", "--json", Path("short.dfm") }, 2, "--json belongs to form list" },
        { { "list", Path("short.dfm") }, 1, "Stream read error" },
        { { "list", Path("missing.dfm") }, 1, "missing.dfm" },
        { { "tobinary", Path("broken.txt"), Path("broken.dfm") }, 1, "Line 3" },
    };
    for (const Case& c : cases) {
        anitest::CliResult result = Run(c.Args);
        EXPECT_EQ(result.Exit, c.Exit) << result.Err;
        EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("broken.dfm")));
}

// A refused form is one line: the program, the file, what failed and, for a cursor that the
// reader refused, the reader's message as the cause.
TEST_F(FormCommand, ARefusedFormIsOneLineNamingTheFile)
{
    std::string good = Path("good.dfm");
    ASSERT_EQ(Run({ "pack", good, Cursor("a.ani", "a", "x", 1) }).Exit, 0);
    anitest::Bytes bytes;
    {
        std::string text = anitest::ReadText(good);
        bytes.assign(text.begin(), text.end());
    }
    auto riff = std::search(bytes.begin(), bytes.end(), std::begin("RIFF"), std::end("RIFF") - 1);
    ASSERT_NE(riff, bytes.end());
    // Overwriting four bytes with four keeps the stored lengths right, so the form still parses
    // and the failure comes from the cursor's own header.
    std::copy_n("XXXX", 4, riff);
    std::string badCursor = Write("bad-cursor.dfm", bytes);
    std::string notAForm = WriteText("not-a-form.dfm", "hello\n");
    struct Case {
        std::vector<std::string> Args;
        std::string Line;
    };
    // Line leaves out the program's prefix and the final newline, which the loop adds before
    // comparing all of standard error. The 250 bytes are the size of the cursor packed above, so a
    // change to its title, author or frame can change that number.
    const Case cases[] = {
        { { "list", notAForm }, notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "extract", notAForm, Path("out") },
            notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "totext", notAForm }, notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "list", badCursor },
            badCursor
                + ": Error reading ANICursorList1.Cursors: cursor 0, a stored file of 250 bytes, is no "
                  "animated cursor: the reader stops in its RIFF header: Error reading cursor file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        anitest::CliResult result = Run(c.Args);
        EXPECT_EQ(result.Exit, 1);
        EXPECT_EQ(result.Err, "anicursor: " + c.Line + "\n");
    }
}

// A form of 71,000 sibling forms (1 MB) is read, listed and freed in linear time: each form
// that goes is found at once among its owner's components and its parent's controls.
TEST_F(FormCommand, AFormOfManySiblingFormsIsReadAndFreedWithinSeconds)
{
    // Writes a string as the binary form stores names: one length byte, then the characters. That
    // limits a name to 255 characters.
    auto str = [](anitest::Bytes& to, const std::string& text) {
        to.push_back(static_cast<uint8_t>(text.size()));
        to.insert(to.end(), text.begin(), text.end());
    };
    anitest::Bytes form { 'T', 'P', 'F', '0' };
    str(form, "TForm1");
    str(form, "Form1");
    form.push_back(0);
    for (int i = 0; i < 71000; ++i) {
        str(form, "TForm1");
        str(form, "F" + std::to_string(i));
        // The first zero ends the sibling's empty property list, the second its empty list of
        // children.
        form.insert(form.end(), { 0, 0 });
    }
    str(form, "TANICursorList");
    str(form, "ANICursorList1");
    // Three zeros close, in order, the cursor list's properties, its children and the children of
    // Form1.
    form.insert(form.end(), { 0, 0, 0 });
    // A sibling takes 11 bytes plus the digits of its number, from 12 for F0 to 16 for F70999,
    // about 1.12 million bytes together. The check keeps the input large if the loop is changed.
    ASSERT_GT(form.size(), size_t { 1000000 });
    auto result = CliTest::Run({ "form", "list", Write("siblings.dfm", form) }, 60);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    // Processor time is measured instead of elapsed time, so a busy machine does not fail the
    // test.
    EXPECT_LT(result.CpuSeconds, 5.0);
}

} // namespace

namespace {

// A cursor of frames of one colour each, side x side: a few bytes for many pixels. Cursors of
// another variant have other frames.
anitest::Bytes FlatCursor(int frames, int side, uint32_t variant)
{
    Ani ani;
    ani.Info("flat " + std::to_string(variant), "").Anih(frames, 6, frames).List("fram");
    // Each variant owns a range of 64 colours: variant 1 starts at 64, variant 2 at 128. Cursors
    // of different variants share no frame as long as they have at most 64 frames; the largest
    // here has 40.
    for (int i = 0; i < frames; ++i)
        ani.Icon(
            anitest::Ico()
                .Png(side, side,
                    std::vector<uint32_t>(size_t(side) * side, 0xFF000000u | (variant * 64 + uint32_t(i))))
                .Bytes());
    return ani.End().Bytes();
}

// The number of cursors that `form list` gives, one line each.
size_t Lines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// User and system time of the child processes that have ended and been waited for. The total grows
// over the life of the test program, so only the difference of two calls means anything.
double ChildSeconds()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// What the editor added and saved, and what `form pack` wrote, reads back: in `form list`, and
// in the editor opened on the form again, for small cursors, cursors of large well-compressed
// frames, and thousands of cursors, alike and not.
TEST_F(FormCommand, WhatWasAddedAndSavedReadsBack)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Files;
        bool Edit;
    };
    std::vector<std::string> many(8000, Write("alike.ani", FlatCursor(32, 32, 1)));
    // Puts variants 2 to 9 at positions 0, 1000, up to 7000, so a cursor unlike its neighbours
    // turns up between long runs of equal ones.
    for (int i = 0; i < 8; ++i)
        many[size_t(i) * 1000] = Write("other" + std::to_string(i) + ".ani", FlatCursor(32, 32, 2 + i));
    // The 500 cursors for the editor are positions 995 to 1494 of the large list, so the different
    // one at 1000 falls sixth among them.
    const TCase cases[] = {
        { "small", { Cursor("one.ani", "One", "Ann", 2), Cursor("two.ani", "Two", "Bob", 3) }, true },
        { "two of sixteen 256 x 256 frames",
            { Write("large1.ani", FlatCursor(16, 256, 20)), Write("large2.ani", FlatCursor(16, 256, 21)) },
            true },
        { "forty 256 x 256 frames", { Write("forty.ani", FlatCursor(40, 256, 22)) }, true },
        { "8000 cursors", many, false },
        { "500 cursors in the editor", std::vector<std::string>(many.begin() + 995, many.begin() + 1495),
            true },
    };
    const std::string start = Cursor("start.ani", "Start", "", 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> pack { "pack", Path("packed.dfm") };
        pack.insert(pack.end(), c.Files.begin(), c.Files.end());
        anitest::CliResult packed = Run(pack);
        ASSERT_EQ(packed.Exit, 0) << packed.Err;
        anitest::CliResult list = Run({ "list", Path("packed.dfm") });
        EXPECT_EQ(list.Exit, 0) << list.Err;
        EXPECT_EQ(Lines(list.Out), c.Files.size());
        if (!c.Edit)
            continue;
        // Packing again resets the form to a single cursor for each case, which is why the counts
        // below are the number of files plus one.
        ASSERT_EQ(Run({ "pack", Path("edited.dfm"), start }).Exit, 0);
        std::string add = "add";
        for (const std::string& file : c.Files)
            add += " " + file;
        anitest::CliResult edit = CliTest::Run({ "edit", Path("edited.dfm"), "--actions", add + "; close" });
        ASSERT_EQ(edit.Exit, 0) << edit.Err;
        // The trailing space ends the number, so that "count=3 " is not found in "count=30 ".
        const std::string count = "count=" + std::to_string(c.Files.size() + 1) + " ";
        EXPECT_NE(edit.Out.find("add " + count), std::string::npos) << edit.Out.substr(0, 500);
        EXPECT_EQ(edit.Err, "");
        anitest::CliResult edited = Run({ "list", Path("edited.dfm") });
        EXPECT_EQ(edited.Exit, 0) << edited.Err;
        EXPECT_EQ(Lines(edited.Out), c.Files.size() + 1);
        // A new process opens the saved form, so the count it reports comes from the file and not
        // from what the first editor held in memory.
        anitest::CliResult again = CliTest::Run({ "edit", Path("edited.dfm"), "--actions",
            "select " + std::to_string(c.Files.size()) + "; close" });
        EXPECT_EQ(again.Exit, 0) << again.Err;
        EXPECT_NE(again.Out.find("open " + count), std::string::npos) << again.Out.substr(0, 500);
    }
}

// Copies of one cursor cost the same each however many there are: 2,100 copies of a 4 KB
// cursor of 32 frames pack and list in a few seconds of processor time, not minutes.
TEST_F(FormCommand, ManyCopiesOfOneCursorPackAndListInLinearTime)
{
    std::vector<std::string> pack { "pack", Path("copies.dfm") };
    pack.insert(pack.end(), 2100, Write("copy.ani", FlatCursor(32, 32, 7)));
    // Taken just before the two runs, because the counter already includes the children of earlier
    // tests. The limit below covers pack and list together.
    const double before = ChildSeconds();
    ASSERT_EQ(Run(pack).Exit, 0);
    anitest::CliResult list = Run({ "list", Path("copies.dfm") });
    EXPECT_EQ(Lines(list.Out), 2100u);
    EXPECT_LT(ChildSeconds() - before, 30.0);
}

// A cursor file longer than a form can store is refused from its size, at once; a form whose
// stored cursor the reader refuses says which and where the reader stopped.
TEST_F(FormCommand, RefusalsSayWhy)
{
    const std::string big = Path("big.ani");
    Write("big.ani", { 'R', 'I', 'F', 'F' });
    // Grows the four-byte file to 3 x 2^30 = 3221225472 bytes without writing them out. The shift
    // is done in uintmax_t, as the result does not fit an int.
    std::filesystem::resize_file(big, uintmax_t { 3 } << 30);
    anitest::CliResult packed = Run({ "pack", Path("big.dfm"), big });
    EXPECT_EQ(packed.Exit, 1);
    EXPECT_NE(
        packed.Err.find("The file of 3221225472 bytes is longer than the 2147483647 bytes a cursor may hold"),
        std::string::npos)
        << packed.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("big.dfm")));

    // Built without title or author, so the header entry directly follows the 12 bytes of RIFF
    // tag, size and type.
    anitest::Bytes cursor = Ani().Anih(1, 6, 1).List("fram").Frame(4, 4, 0xFF102030u).End().Bytes();
    ASSERT_EQ(Run({ "pack", Path("one.dfm"), Write("one.ani", cursor) }).Exit, 0);
    const std::string text = anitest::ReadText(Path("one.dfm"));
    anitest::Bytes form(text.begin(), text.end());
    // The search succeeds only if the form stores the cursor file's bytes unchanged and in one
    // piece.
    auto at = std::search(form.begin(), form.end(), cursor.begin(), cursor.end());
    ASSERT_NE(at, form.end());
    // Renames the first entry after the RIFF header, which is why the message must name 'JUNK' and
    // offset 12. The offset counts from the start of the stored cursor, not of the form.
    std::copy_n("JUNK", 4, at + 12);
    anitest::CliResult list = Run({ "list", Write("junk.dfm", form) });
    EXPECT_EQ(list.Exit, 1);
    EXPECT_NE(list.Err.find("Error reading ANICursorList1.Cursors: cursor 0, a stored file of "
                  + std::to_string(cursor.size())
                  + " bytes, is no animated cursor: the reader stops in entry 'JUNK' at offset 12"),
        std::string::npos)
        << list.Err;
}
