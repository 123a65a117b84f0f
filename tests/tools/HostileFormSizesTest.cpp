// Forms whose grids and windows claim the largest sizes an int holds: reading, listing and
// converting them stays within a few hundred MB and a few seconds, and ends with exit 0 or a
// refusal with its message.
#include "tests/tools/CliRun.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class HostileFormSizes : public anitest::CliTest {
protected:
    // The form of the text, in its binary form, as the commands read it.
    std::string Form(const std::string& name, const std::string& text)
    {
        std::string textForm = Write(name + ".txt", std::vector<uint8_t>(text.begin(), text.end()));
        std::string form = Path(name + ".dfm");
        anitest::CliResult made = Run({ "form", "tobinary", textForm, form });
        EXPECT_EQ(made.Exit, 0) << made.Err;
        return form;
    }
    // Runs the program under a limit of its address space; a run that would take minutes is
    // ended by the processor-time limit.
    anitest::CliResult RunLimited(const std::vector<std::string>& args, rlim_t addressSpace)
    {
        return Run(args, 120, { .AddressSpace = addressSpace, .CpuSeconds = 30 });
    }
};

TEST_F(HostileFormSizes, LargestCountsAndSizesStayBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime does not start under a limit of memory";
#else
    const std::string list = "  object ANICursorList1: TANICursorList\n  end\n";
    const std::string grid = "  object StringGrid1: TStringGrid\n"
                             "    RowCount = 2147483647\n"
                             "    ColCount = 2147483647\n";
    struct Case {
        const char* Name;
        std::string Text;
    };
    const std::vector<Case> cases = {
        { "rows", "object Form1: TForm1\n" + grid + "  end\n" + list + "end\n" },
        { "rowsalone", "object Form1: TForm1\n" + grid + "  end\nend\n" },
        { "sizedrows",
            "object Form1: TForm1\n" + grid
                + "    DefaultRowHeight = 2147483647\n    DefaultColWidth = 0\n    Options = []\n  end\n"
                + list + "end\n" },
        { "window",
            "object Form1: TForm1\n  Width = 2147483647\n  Height = 2147483647\n" + list
                + "  object StringGrid1: TStringGrid\n    Width = 2147483647\n    Height = 2147483647\n"
                  "    RowCount = 2147483647\n  end\nend\n" },
        { "client",
            "object Form1: TForm1\n  ClientWidth = 2147483647\n  ClientHeight = 2147483647\n" + list
                + "end\n" },
    };
    const rlim_t limit = rlim_t { 300 } * 1024 * 1024;
    for (const Case& c : cases) {
        std::string form = Form(c.Name, c.Text);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
                 { "form", "list", form }, { "form", "list", "--json", form }, { "form", "totext", form } }) {
            anitest::CliResult result = RunLimited(args, limit);
            std::string what = std::string(c.Name) + ": " + args[1] + ": " + result.Err;
            EXPECT_TRUE(result.Exit == 0 || result.Exit == 1) << what << " (exit " << result.Exit << ")";
            if (result.Exit == 1) {
                EXPECT_NE(result.Err.find("anicursor: "), std::string::npos) << what;
            }
            EXPECT_LT(result.CpuSeconds, 5.0) << what;
        }
        // A form that holds a cursor list lists it, with no cursor.
        if (c.Text.find("TANICursorList") != std::string::npos) {
            anitest::CliResult listed = RunLimited({ "form", "list", form }, limit);
            EXPECT_EQ(listed.Exit, 0) << c.Name << ": " << listed.Err;
            EXPECT_EQ(listed.Out, "") << c.Name;
        }
        // What reads also writes back: the counts round-trip through the text form.
        anitest::CliResult text = RunLimited({ "form", "totext", form }, limit);
        if (std::string(c.Name) == "rows") {
            EXPECT_NE(text.Out.find("RowCount = 2147483647"), std::string::npos) << text.Out;
        }
    }
#endif
}

} // namespace
