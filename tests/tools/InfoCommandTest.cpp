// anicursor info: the line of each file, as text and as JSON, refusals and wrong usage.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>
#include <sstream>

using anitest::Ani;

namespace {

// Builds small cursor files in code, runs the program on them through Run and compares exit code,
// output and error text with written-out expectations. Those expectations contain the path that
// Write returned, because results and messages name the file. Exit 0 means that the files were
// read, 1 that at least one was refused, 2 that the arguments were wrong. The expected times
// follow from the rates in jiffies: component_ms counts 14 ms a jiffy, system_ms a sixtieth of a
// second rounded to the nearest millisecond. Each test writes the files it needs.
class InfoCommand : public anitest::CliTest {
protected:
    // The two frames differ in size and the sequence runs backwards, so a mix-up of frame order
    // and play order shows. The second rate differs from the default of 10, so printing the
    // default for each step would show too.
    std::string Busy()
    {
        return Write("busy.ani",
            Ani()
                .Info("Busy", "Me")
                .Anih(2, 10)
                .Rate({ 10, 30 })
                .Seq({ 1, 0 })
                .Frame(16, 16, 0xFFFF0000)
                .Frame(8, 4, 0xFF00FF00)
                .Bytes());
    }
};

TEST_F(InfoCommand, PrintsOneTextLinePerFile)
{
    std::string busy = Busy();
    // Without rates or a sequence of its own, the file gets the default rate for each of its 3
    // steps and the sequence 0,1,2. The sequence is listed that way although there is only one
    // frame; info does not refuse the file for it.
    std::string plain = Write("plain.ani", Ani().Anih(3, 7).Frame(32, 32, 0xFF0000FF).Bytes());
    auto result = Run({ "info", busy, plain });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    // Comparing the whole output fixes the order of the fields and of the files. Frames come in
    // file order, 16x16 before 8x4, although the sequence plays frame 1 first. Rates 10 and 30
    // give 10*14=140 and 30*14=420 for component_ms, and 166.7 rounded to 167 and 500 for
    // system_ms. Rate 7 gives 98 and 117.
    EXPECT_EQ(result.Out,
        busy
            + ": title \"Busy\" author \"Me\" steps 2 default_rate 10 rates 10,30 sequence 1,0 frames 16x16 "
              "8x4 images frame0=16x16/32bpp/BMP/drawn frame1=8x4/32bpp/BMP/drawn kind ani component_ms "
              "140,420 "
              "system_ms 167,500\n"
            + plain
            + ": title \"\" author \"\" steps 3 default_rate 7 rates 7,7,7 sequence 0,1,2 frames 32x32 "
              "images "
              "frame0=32x32/32bpp/BMP/drawn kind ani component_ms 98,98,98 system_ms 117,117,117\n");
    EXPECT_EQ(result.Err, "");
}

TEST_F(InfoCommand, PrintsOneJsonObjectPerFile)
{
    std::string busy = Busy();
    auto result = Run({ "info", "--json", busy });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    // The exact match also fixes the order of the keys and the absence of spaces. The path is
    // inserted as it is, so it must hold no character that JSON escapes. An image without a
    // hotspot still has the key, with null as its value.
    EXPECT_EQ(result.Out,
        "{\"file\":\"" + busy
            + "\",\"ok\":true,\"title\":\"Busy\",\"author\":\"Me\",\"steps\":2,\"default_rate\":10,\"rates\":"
              "[10,30],"
              "\"sequence\":[1,0],\"frames\":[{\"width\":16,\"height\":16,\"images\":[{\"width\":16,"
              "\"height\":16,"
              "\"bit_count\":32,\"format\":\"bmp\",\"hotspot\":null,\"drawn\":true}]},{\"width\":8,"
              "\"height\":4,"
              "\"images\":[{\"width\":8,\"height\":4,\"bit_count\":32,\"format\":\"bmp\",\"hotspot\":null,"
              "\"drawn\":true}]}],\"kind\":\"ani\",\"component_ms\":[140,420],\"system_ms\":[167,500]}\n");
}

TEST_F(InfoCommand, ConvertsWindows1252TextsToUtf8AndEscapesThemForJson)
{
    // é, “ and ” in Windows-1252, a quote, a backslash, a tab and a control character.
    std::string file = Write("texts.ani",
        Ani()
            .Info("Caf\xE9 \x93"
                  "a\"b\\c\x94",
                "x\ty\x01")
            .Anih(1, 5)
            .Frame(4, 4, 0xFFFFFFFF)
            .Bytes());
    auto json = Run({ "info", "--json", file });
    EXPECT_NE(json.Out.find("\"title\":\"Caf\xC3\xA9 \xE2\x80\x9C"
                            "a\\\"b\\\\c\xE2\x80\x9D\",\"author\":\"x\\ty\\u0001\""),
        std::string::npos)
        << json.Out;
    auto text = Run({ "info", file });
    // The text form escapes quote and backslash as JSON does, but writes both the tab and the
    // control character as \x and two hex digits.
    EXPECT_NE(text.Out.find("title \"Caf\xC3\xA9 \xE2\x80\x9C"
                            "a\\\"b\\\\c\xE2\x80\x9D\" author \"x\\x09y\\x01\" steps 1"),
        std::string::npos)
        << text.Out;
}

TEST_F(InfoCommand, RefusedFileGivesTheReadersMessageAndExit1)
{
    std::string busy = Busy();
    // The entry's offset of 56 in the message is the sum of what stands before it: 12 bytes of
    // RIFF, size and form, 8 bytes of entry name and size for the header, and its 36 bytes of
    // data.
    std::string junk = Write("junk.ani", Ani().Anih(1, 5).Id("JUNK").Bytes());
    // These six bytes are an icon directory of type 1 that counts 0 images, so the entry itself is
    // well formed and the refusal has to come from loading the frame.
    std::string badFrame = Write("frame.ani", Ani().Anih(1, 5).Icon({ 0, 0, 1, 0, 0, 0 }).Bytes());
    // The good file comes first and a refused one stands in the middle, which shows that a refusal
    // neither stops the run nor is outweighed by a success: three lines are printed and the exit
    // code is 1.
    auto result = Run({ "info", "--json", busy, junk, badFrame });
    EXPECT_EQ(result.Exit, 1);
    std::vector<std::string> lines;
    // Only text that ends in a newline counts as a line, so the check for 3 lines also fails if
    // the last object lacks its newline.
    for (size_t start = 0, end; (end = result.Out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.Out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << result.Out;
    EXPECT_NE(lines[0].find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(lines[0].find("\"error\""), std::string::npos);
    // A refused file keeps the full set of keys with empty values, so a program reading the JSON
    // need not test whether a key is there. The error key is the exception: it is absent from the
    // line of the good file.
    EXPECT_EQ(lines[1],
        "{\"file\":\"" + junk
            + "\",\"ok\":false,\"error\":\"Error reading cursor file: entry 'JUNK' at offset 56 is not one "
              "an "
              "animated cursor holds\",\"title\":\"\",\"author\":\"\","
              "\"steps\":0,\"default_rate\":0,\"rates\":[],\"sequence\":[],\"frames\":[],\"kind\":\"\","
              "\"component_ms\":[],\"system_ms\":[]}");
    // The frame loader's refusal carries its reason after the reader's message.
    EXPECT_NE(lines[2].find("\"ok\":false,\"error\":\"Error reading cursor file: "), std::string::npos)
        << lines[2];
    // One line naming the file: the component's message, then the reason once.
    EXPECT_NE(result.Err.find("anicursor: " + junk
                  + ": Error reading cursor file: entry 'JUNK' at offset 56 is not one an animated cursor "
                    "holds\n"),
        std::string::npos)
        << result.Err;
}

TEST_F(InfoCommand, MissingFileIsRefusedNamingIt)
{
    std::string missing = (FDir / "missing.ani").string();
    auto result = Run({ "info", missing });
    EXPECT_EQ(result.Exit, 1);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // output begins with the path.
    EXPECT_EQ(result.Out.rfind(missing + ": refused: ", 0), 0u) << result.Out;
    EXPECT_NE(result.Err.find(missing), std::string::npos);
}

TEST_F(InfoCommand, WrongUsageExits2WithTheUsageLine)
{
    // No arguments, an option without a file, and an unknown option. The last one names a file
    // that is never written; exit 2 rather than 1 shows that the arguments are judged before the
    // file matters.
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "info" }, { "info", "--json" }, { "info", "--xml", "a.ani" } }) {
        auto result = Run(args);
        EXPECT_EQ(result.Exit, 2);
        EXPECT_NE(result.Err.find("usage: anicursor info [--json] FILE..."), std::string::npos) << result.Err;
        EXPECT_EQ(result.Out, "");
    }
}

} // namespace

TEST_F(InfoCommand, RefusedFilesSayWhyOnceAfterTheReadersMessage)
{
    // Name serves as the file's stem and as the label of a failure. Reason is the text that
    // follows the reader's message, and it is searched for unchanged in the JSON too, so a new
    // case must not use a quote or backslash there.
    struct Case {
        const char* Name;
        anitest::Bytes Bytes;
        std::string Reason;
    };
    // The offsets can be counted out. An entry after the header starts at 56, its size at 60 and
    // its data at 64. The rate entry promises 8 bytes but holds one value of 4, so reading value
    // 1, counted from 0, fails at 68 with nothing left. The icon entry promises 100 bytes at 64
    // and only the 3 of "abc" follow.
    const Case cases[] = {
        { "short", { 'R', 'I' }, "not a RIFF file: it holds only 2 bytes" },
        { "text", { 'h', 'e', 'l', 'l', 'o' },
            "not a RIFF file: it starts with 'hell', an animated cursor with 'RIFF'" },
        { "wave", Ani::Empty().Id("RIFF").Int(4).Id("WAVE").Bytes(),
            "a RIFF file of form 'WAVE', not an animated cursor (form 'ACON')" },
        { "anih40", Ani().Chunk("anih", anitest::Bytes(40, 0)).Bytes(),
            "the header (entry 'anih' at offset 12) has size 40; it must be 36" },
        { "rate", Ani().Anih(2, 5).Id("rate").Int(8).Int(1).Bytes(),
            "cut short at offset 68 in entry 'rate' at offset 56 (value 1 of 2): 4 bytes needed, 0 remain" },
        { "icon", Ani().Anih(1, 5).Id("icon").Int(100).Raw("abc").Bytes(),
            "cut short at offset 64 in frame 0 (entry 'icon' at offset 56): its size says 100 bytes, 3 "
            "remain" },
        { "noicon", Ani().Anih(1, 5).Icon({ 0, 0, 1, 0, 0, 0 }).Bytes(),
            "frame 0 (entry 'icon' at offset 56) is no icon image: Invalid icon image: the directory holds "
            "no images" },
        { "noheader", Ani().Frame(2, 2, 0xFF000000).Bytes(),
            "no header (entry 'anih'), so the file names no steps" },
    };
    for (const Case& c : cases) {
        std::string file = Write(std::string(c.Name) + ".ani", c.Bytes);
        auto result = Run({ "info", "--json", file });
        EXPECT_EQ(result.Exit, 1) << c.Name;
        // Equality rather than a search makes sure that the reason appears once and that nothing
        // else is written to the error output.
        EXPECT_EQ(result.Err, "anicursor: " + file + ": Error reading cursor file: " + c.Reason + "\n")
            << c.Name;
        EXPECT_NE(
            result.Out.find("\"error\":\"Error reading cursor file: " + c.Reason + "\""), std::string::npos)
            << c.Name << ": " << result.Out;
    }
}

TEST_F(InfoCommand, ListsEveryImageOfEachFrameWithItsHotspot)
{
    // Each pixel list must hold width times height values, such as 256 for 16x16. The images
    // differ in size, format and depth, so each can be told apart in the output.
    anitest::Bytes frame = anitest::Ico()
                               .Cursor(3, 4)
                               .Bmp32(16, 16, std::vector<uint32_t>(256, 0xFF102030))
                               .Png(32, 32, std::vector<uint32_t>(1024, 0x80FFFFFF))
                               .Bmp(8, 48, 48, std::vector<uint32_t>(size_t { 48 } * 48, 1))
                               .Bytes();
    std::string file = Write("sizes.ani", Ani().Anih(1, 6).Icon(frame).Bytes());
    auto text = Run({ "info", file });
    EXPECT_EQ(text.Exit, 0) << text.Err;
    // The search text runs from the word images to the end of the line, so an extra or missing
    // image fails it. All three share the hotspot given once for the frame, and only the 32x32
    // image is marked as drawn. Rate 6 gives 84 and 100 ms.
    EXPECT_NE(text.Out.find(" images frame0=16x16/32bpp/BMP/hotspot=3,4;32x32/32bpp/PNG/hotspot=3,4/drawn;"
                            "48x48/8bpp/BMP/hotspot=3,4 kind ani component_ms 84 system_ms 100\n"),
        std::string::npos)
        << text.Out;
    auto json = Run({ "info", "--json", file });
    EXPECT_NE(
        json.Out.find("{\"width\":32,\"height\":32,\"bit_count\":32,\"format\":\"png\",\"hotspot\":{\"x\":3,"
                      "\"y\":4},\"drawn\":true}"),
        std::string::npos)
        << json.Out;
}

TEST_F(InfoCommand, StaticCursorsAndIconsAreCursorsOfOneStep)
{
    std::string cur = Write(
        "arrow.cur", anitest::Ico().Cursor(5, 6).Bmp32(8, 8, std::vector<uint32_t>(64, 0xFF0000FF)).Bytes());
    std::string ico
        = Write("app.ico", anitest::Ico().Bmp32(4, 4, std::vector<uint32_t>(16, 0xFF00FF00)).Bytes());
    auto result = Run({ "info", cur, ico });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    // A file without animation is reported with one step of rate 0, hence times of 0. The cur file
    // shows a hotspot and the ico file leaves that part out.
    EXPECT_EQ(result.Out,
        cur
            + ": title \"\" author \"\" steps 1 default_rate 0 rates 0 sequence 0 frames 8x8 images "
              "frame0=8x8/32bpp/BMP/hotspot=5,6/drawn kind cur component_ms 0 system_ms 0\n"
            + ico
            + ": title \"\" author \"\" steps 1 default_rate 0 rates 0 sequence 0 frames 4x4 images "
              "frame0=4x4/32bpp/BMP/drawn kind ico component_ms 0 system_ms 0\n");
}

TEST_F(InfoCommand, VersionAndHelpOfEveryCommand)
{
    auto version = Run({ "--version" });
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("anicursor ", 0), 0u) << version.Out;
    // This list is kept by hand: a new command is checked only once its name is added here.
    for (const char* command :
        { "info", "render", "register", "play", "pointer", "form", "export", "sheet", "preview", "edit" }) {
        auto help = Run({ command, "--help" });
        EXPECT_EQ(help.Exit, 0) << command;
        EXPECT_EQ(help.Out.rfind(std::string("usage: anicursor ") + command, 0), 0u) << help.Out;
        // A usage line, an empty line and at least a sentence that says what it does.
        EXPECT_GT(std::count(help.Out.begin(), help.Out.end(), '\n'), 3) << help.Out;
        // Written for a terminal, in the words of cursors rather than of the program's insides.
        std::istringstream lines(help.Out);
        for (std::string line; std::getline(lines, line);) {
            // Usage lines are exempt from the limit of 100 characters.
            if (line.rfind("usage: ", 0) != 0) {
                EXPECT_LE(line.size(), 100u) << command << ": " << line;
            }
            for (const char* inside : { "TANICursor", "headless", "widgetset", "handler" })
                EXPECT_EQ(line.find(inside), std::string::npos) << command << ": " << line;
        }
    }
    // The list of commands gives each one's first line.
    auto help = Run({ "--help" });
    EXPECT_NE(help.Out.find("anicursor pointer FILE..."), std::string::npos) << help.Out;
    std::istringstream lines(help.Out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 120u) << line;
}
