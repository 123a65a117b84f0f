// anicursor info: the line of each file, as text and as JSON, refusals and wrong usage.
#include "tests/support/AniBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

using anitest::Ani;

namespace {

class InfoCommand : public anitest::CliTest {
protected:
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
    std::string plain = Write("plain.ani", Ani().Anih(3, 7).Frame(32, 32, 0xFF0000FF).Bytes());
    auto result = Run({ "info", busy, plain });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        busy
            + ": title \"Busy\" author \"Me\" steps 2 default_rate 10 rates 10,30 sequence 1,0 frames 16x16 "
              "8x4\n"
            + plain
            + ": title \"\" author \"\" steps 3 default_rate 7 rates 7,7,7 sequence 0,1,2 frames 32x32\n");
    EXPECT_EQ(result.Err, "");
}

TEST_F(InfoCommand, PrintsOneJsonObjectPerFile)
{
    std::string busy = Busy();
    auto result = Run({ "info", "--json", busy });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        "{\"file\":\"" + busy
            + "\",\"ok\":true,\"title\":\"Busy\",\"author\":\"Me\",\"steps\":2,\"default_rate\":10,\"rates\":"
              "[10,30],"
              "\"sequence\":[1,0],\"frames\":[{\"width\":16,\"height\":16},{\"width\":8,\"height\":4}]}\n");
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
    EXPECT_NE(text.Out.find("title \"Caf\xC3\xA9 \xE2\x80\x9C"
                            "a\\\"b\\\\c\xE2\x80\x9D\" author \"x\\x09y\\x01\" steps 1"),
        std::string::npos)
        << text.Out;
}

TEST_F(InfoCommand, RefusedFileGivesTheReadersMessageAndExit1)
{
    std::string busy = Busy();
    std::string junk = Write("junk.ani", Ani().Anih(1, 5).Id("JUNK").Bytes());
    std::string badFrame = Write("frame.ani", Ani().Anih(1, 5).Icon({ 0, 0, 1, 0, 0, 0 }).Bytes());
    auto result = Run({ "info", "--json", busy, junk, badFrame });
    EXPECT_EQ(result.Exit, 1);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = result.Out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.Out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << result.Out;
    EXPECT_NE(lines[0].find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(lines[0].find("\"error\""), std::string::npos);
    EXPECT_EQ(lines[1],
        "{\"file\":\"" + junk
            + "\",\"ok\":false,\"error\":\"Error reading cursor file\",\"title\":\"\",\"author\":\"\","
              "\"steps\":0,\"default_rate\":0,\"rates\":[],\"sequence\":[],\"frames\":[]}");
    // The frame loader's refusal carries its reason after the reader's message.
    EXPECT_NE(lines[2].find("\"ok\":false,\"error\":\"Error reading cursor file: "), std::string::npos)
        << lines[2];
    EXPECT_NE(result.Err.find("Error reading cursor file"), std::string::npos);
    EXPECT_NE(result.Err.find(junk), std::string::npos);
}

TEST_F(InfoCommand, MissingFileIsRefusedNamingIt)
{
    std::string missing = (FDir / "missing.ani").string();
    auto result = Run({ "info", missing });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out.rfind(missing + ": refused: ", 0), 0u) << result.Out;
    EXPECT_NE(result.Err.find(missing), std::string::npos);
}

TEST_F(InfoCommand, WrongUsageExits2WithTheUsageLine)
{
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "info" }, { "info", "--json" }, { "info", "--xml", "a.ani" } }) {
        auto result = Run(args);
        EXPECT_EQ(result.Exit, 2);
        EXPECT_NE(result.Err.find("usage: anicursor info [--json] FILE..."), std::string::npos) << result.Err;
        EXPECT_EQ(result.Out, "");
    }
}

} // namespace
