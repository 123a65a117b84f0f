// A scheme's name through install.inf and back: export windows-theme writes a percent sign of it
// doubled, as Windows' setup files say one, and export theme reads it back as one.
#include "tests/tools/CliRun.h"
#include "tests/tools/XcursorBytes.h"

#include <filesystem>
#include <gtest/gtest.h>

using anitest::Xcur;

namespace {

namespace fs = std::filesystem;

class SchemeNameRoundTrip : public anitest::CliTest { };

// The name line of an X theme's index.theme.
std::string NameLine(const std::string& index)
{
    size_t at = index.find("\nName=");
    return at == std::string::npos ? std::string() : index.substr(at + 6, index.find('\n', at + 1) - at - 6);
}

TEST_F(SchemeNameRoundTrip, PercentSignsOfTheNameComeBackAsTheyWere)
{
    fs::create_directories(Path("theme/cursors"));
    Write("theme/cursors/left_ptr", Xcur().Add(32, 32, 32, 2, 3, 0, 0xFF101010u).Bytes());
    for (const std::string name : { "100% Zeiger", "50%% off", "%SCHEME_NAME% and %10%", "%" }) {
        SCOPED_TRACE(name);
        std::string index = "[Icon Theme]\nName=" + name + "\n";
        anitest::WriteBytes(Path("theme/index.theme"), std::vector<uint8_t>(index.begin(), index.end()));
        fs::remove_all(Path("set"));
        fs::remove_all(Path("x"));
        auto result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("set") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        result = Run({ "export", "theme", Path("set"), "-o", Path("x") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        EXPECT_EQ(result.Err.find("skipped"), std::string::npos) << result.Err;
        EXPECT_NE(result.Out.find("theme \"" + name + "\""), std::string::npos) << result.Out;
        EXPECT_EQ(NameLine(anitest::ReadText(Path("x/index.theme"))), name);
    }
}

} // namespace
