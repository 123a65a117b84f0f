// anicursor form: packing cursor files into a form, listing and extracting them, the text
// conversions, and what is refused without writing anything.
#include "tests/support/AniBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>

using anitest::Ani;

namespace {

class FormCommand : public anitest::CliTest {
protected:
    std::string WriteText(const std::string& name, const std::string& text)
    {
        return Write(name, anitest::Bytes(text.begin(), text.end()));
    }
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
        for (int i = 0; i < steps; ++i)
            ani.Frame(4, 4, 0xFF102030u + static_cast<uint32_t>(i));
        ani.End();
        return Write(name, ani.Bytes());
    }
    static std::string Sha256Of(const std::string& file)
    {
        std::string command = "sha256sum '" + file + "' 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return {};
        char digest[65] = {};
        size_t got = std::fread(digest, 1, 64, pipe);
        ::pclose(pipe);
        return got == 64 ? std::string(digest, 64) : std::string();
    }
};

TEST_F(FormCommand, PackListAndExtractGiveBackTheFiles)
{
    std::string one = Cursor("one.ani", "One", "Ann", 2);
    std::string two = Cursor("two.ani", "Two \xe9", "Bob", 3);
    ASSERT_EQ(Run({ "pack", Path("cursors.dfm"), one, two }).Exit, 0);

    anitest::CliResult json = Run({ "list", "--json", Path("cursors.dfm") });
    ASSERT_EQ(json.Exit, 0) << json.Err;
    std::string sha1 = Sha256Of(one), sha2 = Sha256Of(two);
    if (sha1.empty())
        GTEST_SKIP() << "sha256sum is not available to check the digests";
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

    anitest::CliResult extract = Run({ "extract", Path("cursors.dfm"), Path("out") });
    ASSERT_EQ(extract.Exit, 0) << extract.Err;
    EXPECT_EQ(anitest::ReadText(Path("out/cursor0.ani")), anitest::ReadText(one));
    EXPECT_EQ(anitest::ReadText(Path("out/cursor1.ani")), anitest::ReadText(two));
}

TEST_F(FormCommand, ARefusedCursorFileWritesNoForm)
{
    std::string good = Cursor("good.ani", "Good", "", 1);
    std::string bad = Write("bad.ani", { 'R', 'I', 'F', 'F', 0, 0, 0, 0 });
    anitest::CliResult result = Run({ "pack", Path("out.dfm"), good, bad });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("bad.ani"), std::string::npos) << result.Err;
    EXPECT_EQ(FDir.Entries(), (std::vector<std::string> { "bad.ani", "good.ani" }));
}

TEST_F(FormCommand, EventsBoundToMethodsTheToolDoesNotHaveAreKept)
{
    std::string text = "object Form1: TForm1\n"
                       "  object ANICursorList1: TANICursorList\n"
                       "    OnChange = ANICursorList1Change\n"
                       "    Left = 24\n"
                       "  end\n"
                       "end\n";
    ASSERT_EQ(Run({ "tobinary", WriteText("form.txt", text), Path("form.dfm") }).Exit, 0);
    anitest::CliResult list = Run({ "list", Path("form.dfm") });
    EXPECT_EQ(list.Exit, 0) << list.Err;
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
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Cannot convert ANICursorList1.Cursors to text"), std::string::npos)
        << result.Err;
}

TEST_F(FormCommand, BadInputIsRefusedAndBadUsageIsReported)
{
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
    };
    WriteText("broken.txt", "object Form1: TForm1\n  Tag = \n");
    Write("short.dfm", { 'T', 'P', 'F', '0', 6 });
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
    std::copy_n("XXXX", 4, riff);
    std::string badCursor = Write("bad-cursor.dfm", bytes);
    std::string notAForm = WriteText("not-a-form.dfm", "hello\n");
    struct Case {
        std::vector<std::string> Args;
        std::string Line;
    };
    const Case cases[] = {
        { { "list", notAForm }, notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "extract", notAForm, Path("out") },
            notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "totext", notAForm }, notAForm + ": Invalid stream format: the signature \"TPF0\" is missing" },
        { { "list", badCursor },
            badCursor + ": Error reading ANICursorList1.Cursors: Error reading cursor file" },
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
        form.insert(form.end(), { 0, 0 });
    }
    str(form, "TANICursorList");
    str(form, "ANICursorList1");
    form.insert(form.end(), { 0, 0, 0 });
    ASSERT_GT(form.size(), size_t { 1000000 });
    auto result = CliTest::Run({ "form", "list", Write("siblings.dfm", form) }, 60);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_LT(result.CpuSeconds, 5.0);
}

} // namespace
