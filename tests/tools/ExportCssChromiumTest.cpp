// anicursor export css in a real browser: headless Chromium loads the stylesheets, the test
// sets the animation's clock to the middle of every step and to either side of every step's
// start, and the computed cursor of an element of the class must be that step's frame, with
// its hotspot and its image for twice the density; every picture must load.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/CssStylesheet.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using anitest::Ani;
using anitest::Ico;

namespace {

std::optional<std::filesystem::path> FindChromium()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        for (const char* name : { "chromium", "chromium-browser" }) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    return std::nullopt;
}

#define REQUIRE_CHROMIUM(chromium)                                                                           \
    do {                                                                                                     \
        if (!(chromium)) {                                                                                   \
            if (anitest::InCi())                                                                             \
                FAIL() << "chromium is not installed (the Debian package chromium), and CI=true";            \
            GTEST_SKIP() << "chromium is not installed (the Debian package chromium)";                       \
        }                                                                                                    \
    } while (0)

// Runs headless Chromium on a page with a private home and profile under home, and gives back
// the page's DOM after its scripts ran. The browser and every process it started share a
// process group of their own, which is killed when it ends or takes too long.
std::string DumpDom(const std::filesystem::path& chromium, const std::filesystem::path& page,
    const std::filesystem::path& home, std::string& problem)
{
    std::filesystem::create_directories(home / "profile");
    const std::string out = (home / "dom.html").string(), err = (home / "chromium.log").string();
    std::vector<std::string> argv { chromium.string(), "--headless=new", "--no-sandbox", "--disable-gpu",
        "--no-first-run", "--no-default-browser-check", "--disable-extensions",
        "--disable-background-networking", "--user-data-dir=" + (home / "profile").string(),
        "--virtual-time-budget=5000", "--dump-dom", "file://" + page.string() };
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        problem = "cannot start chromium";
        return {};
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(126);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::unsetenv("DISPLAY");
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool timedOut = false;
    for (;;) {
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (!timedOut && std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            ::kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the browser left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    if (timedOut)
        problem = "chromium did not end within 60 s";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        problem = "chromium failed: " + anitest::ReadText(err);
    return anitest::ReadText(out);
}

// What the probe page reports, one line each: "image SRC WIDTH HEIGHT" for every picture,
// "duration CLASS MS" for every animated class, "at CLASS INDEX VALUE" for every time probed,
// "still CLASS VALUE" for a class without animation.
struct ProbeReport {
    std::map<std::string, std::pair<int, int>> Images;
    std::map<std::string, double> Durations;
    std::map<std::string, std::vector<std::string>> Values;
    std::map<std::string, std::string> Still;
};

ProbeReport ParseReport(const std::string& dom)
{
    ProbeReport report;
    size_t begin = dom.find("<pre id=\"out\">"), end = dom.find("</pre>", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return report;
    std::stringstream lines(dom.substr(begin + 14, end - begin - 14));
    std::string line;
    static const std::regex image(R"(^image (\S+) (\d+) (\d+)$)"), duration(R"(^duration (\S+) (\S+)$)"),
        at(R"(^at (\S+) (\d+) (.*)$)"), still(R"(^still (\S+) (.*)$)");
    std::smatch m;
    while (std::getline(lines, line)) {
        // The page's text comes back as HTML.
        for (size_t amp; (amp = line.find("&amp;")) != std::string::npos;)
            line.replace(amp, 5, "&");
        if (std::regex_match(line, m, image))
            report.Images[m[1]] = { std::stoi(m[2]), std::stoi(m[3]) };
        else if (std::regex_match(line, m, duration))
            report.Durations[m[1]] = std::stod(m[2]);
        else if (std::regex_match(line, m, at))
            report.Values[m[1]].push_back(m[3]);
        else if (std::regex_match(line, m, still))
            report.Still[m[1]] = m[2];
    }
    return report;
}

// A page of an element per class, the stylesheets linked (or, for inline ones, their text), an
// image of every picture, and a script that probes each animation at the times given (ms).
std::string ProbePage(const std::vector<std::string>& sheets, const std::vector<std::string>& classes,
    const std::vector<std::string>& images, const std::map<std::string, std::vector<double>>& times)
{
    std::string page = "<!DOCTYPE html>\n<html><head>\n";
    for (const std::string& sheet : sheets)
        page += sheet.find('{') == std::string::npos ? "<link rel=\"stylesheet\" href=\"" + sheet + "\">\n"
                                                     : "<style>\n" + sheet + "</style>\n";
    page += "</head><body>\n";
    for (const std::string& name : classes)
        page.append("<div id=\"probe-")
            .append(name)
            .append("\" class=\"")
            .append(name)
            .append("\">")
            .append(name)
            .append("</div>\n");
    for (const std::string& src : images)
        page += "<img src=\"" + src + "\">\n";
    page += "<pre id=\"out\"></pre>\n<script>\nconst times = {";
    for (const auto& [name, list] : times) {
        page += "\"" + name + "\": [";
        for (double t : list)
            page += std::to_string(t) + ",";
        page += "],";
    }
    page += "};\n"
            "window.addEventListener('load', () => {\n"
            "  let out = '';\n"
            "  for (const img of document.images)\n"
            "    out += 'image ' + img.getAttribute('src') + ' ' + img.naturalWidth + ' ' + "
            "img.naturalHeight + '\\n';\n"
            "  for (const el of document.querySelectorAll('div[id^=probe-]')) {\n"
            "    const name = el.className, animations = el.getAnimations();\n"
            "    if (animations.length === 0) { out += 'still ' + name + ' ' + getComputedStyle(el).cursor + "
            "'\\n'; "
            "continue; }\n"
            "    const animation = animations[0];\n"
            "    animation.pause();\n"
            "    out += 'duration ' + name + ' ' + animation.effect.getComputedTiming().duration + '\\n';\n"
            "    (times[name] || []).forEach((t, i) => {\n"
            "      animation.currentTime = t;\n"
            "      out += 'at ' + name + ' ' + i + ' ' + getComputedStyle(el).cursor + '\\n';\n"
            "    });\n"
            "  }\n"
            "  document.getElementById('out').textContent = out;\n"
            "});\n</script>\n</body></html>\n";
    return page;
}

std::vector<uint32_t> Solid(int side, uint32_t argb)
{
    return std::vector<uint32_t>(static_cast<size_t>(side) * static_cast<size_t>(side), argb);
}

// A frame of the fixtures as the browser must show it: its picture's file and, where it has
// one, the file of twice the density; the hotspot.
struct WantFrame {
    std::string File;
    std::string Double;
    int HotspotX = 0, HotspotY = 0;
};

struct Fixture {
    std::string Name;
    std::vector<int32_t> Rates;
    std::vector<int32_t> Sequence;
    std::vector<WantFrame> Frames;
};

// The times probed in a cycle: the middle of every step that shows, and 0.01 ms either side of
// its start; and the frame that each must show.
std::vector<std::pair<double, size_t>> ProbeTimes(const Fixture& fixture)
{
    std::vector<std::pair<double, size_t>> probes;
    uint64_t start = 0;
    std::optional<size_t> previous;
    for (size_t s = 0; s < fixture.Rates.size(); ++s) {
        auto jiffies = static_cast<uint32_t>(fixture.Rates[s]);
        if (jiffies == 0)
            continue;
        auto frame = static_cast<size_t>(fixture.Sequence[s]);
        double begin = double(start) * 1000.0 / 60.0, length = double(jiffies) * 1000.0 / 60.0;
        if (previous)
            probes.emplace_back(begin - 0.01, *previous);
        probes.emplace_back(begin + 0.01, frame);
        probes.emplace_back(begin + length / 2, frame);
        previous = frame;
        start += jiffies;
    }
    return probes;
}

class ExportCssChromium : public anitest::CliTest {
protected:
    // What Chromium computes for a frame: absolute URLs, densities as dppx.
    std::string Computed(const WantFrame& frame, const std::string& base)
    {
        std::string hotspot
            = " " + std::to_string(frame.HotspotX) + " " + std::to_string(frame.HotspotY) + ", auto";
        if (frame.Double.empty())
            return "url(\"" + base + frame.File + "\")" + hotspot;
        return "image-set(url(\"" + base + frame.File + "\") 1dppx, url(\"" + base + frame.Double
            + "\") 2dppx)" + hotspot;
    }

    std::vector<Fixture> WriteFixtures()
    {
        std::vector<Fixture> fixtures;
        // Four frames: 32 with 64, 32 alone, 24 with 48, 32 with the hotspot at its corner;
        // the sequence goes back and forth and one step shows for no time.
        Fixture walk { "walk", { 2, 5, 1, 3, 4, 0, 7 }, { 0, 1, 2, 1, 3, 2, 0 },
            { { "walk-00.png", "walk-00-64.png", 3, 4 }, { "walk-01.png", "", 10, 11 },
                { "walk-02.png", "walk-02-48.png", 2, 20 }, { "walk-03.png", "", 0, 31 } } };
        Write("walk.ani",
            Ani()
                .Anih(7, 1, 4)
                .Rate(walk.Rates)
                .Seq(walk.Sequence)
                .Icon(Ico()
                          .Cursor(3, 4)
                          .Png(32, 32, Solid(32, 0xFFFF0000))
                          .Cursor(6, 8)
                          .Png(64, 64, Solid(64, 0xFF00FF00))
                          .Bytes())
                .Icon(Ico().Cursor(10, 11).Png(32, 32, Solid(32, 0xFF0000FF)).Bytes())
                .Icon(Ico()
                          .Cursor(2, 20)
                          .Png(24, 24, Solid(24, 0x80FF00FF))
                          .Png(48, 48, Solid(48, 0x8000FFFF))
                          .Bytes())
                .Icon(Ico().Cursor(0, 31).Png(32, 32, Solid(32, 0xFF101010)).Bytes())
                .Bytes());
        fixtures.push_back(walk);
        // 240 steps of uneven rates over three frames: a cycle long enough that offsets rounded
        // to a few decimals would change frames a fraction of a millisecond early or late.
        Fixture many { "many", {}, {},
            { { "many-00.png", "", 0, 0 }, { "many-01.png", "", 0, 0 }, { "many-02.png", "", 0, 0 } } };
        for (int s = 0; s < 240; ++s) {
            many.Rates.push_back((s * 7) % 5 + 1);
            many.Sequence.push_back(s % 3);
        }
        Write("many.ani",
            Ani()
                .Anih(240, 1, 3)
                .Rate(many.Rates)
                .Seq(many.Sequence)
                .Frame(8, 8, 0xFFFF0000)
                .Frame(8, 8, 0xFF00FF00)
                .Frame(8, 8, 0xFF0000FF)
                .Bytes());
        fixtures.push_back(many);
        return fixtures;
    }

    void ExpectShown(const std::vector<Fixture>& fixtures, const ProbeReport& report, const std::string& base)
    {
        for (const Fixture& fixture : fixtures) {
            SCOPED_TRACE(fixture.Name);
            uint64_t total = 0;
            for (int32_t rate : fixture.Rates)
                total += static_cast<uint32_t>(rate);
            ASSERT_EQ(report.Durations.count(fixture.Name), 1u);
            EXPECT_NEAR(report.Durations.at(fixture.Name), double(total) * 1000.0 / 60.0, 1e-5);
            std::vector<std::pair<double, size_t>> probes = ProbeTimes(fixture);
            const std::vector<std::string>& values = report.Values.at(fixture.Name);
            ASSERT_EQ(values.size(), probes.size());
            for (size_t i = 0; i < probes.size(); ++i)
                EXPECT_EQ(values[i], Computed(fixture.Frames[probes[i].second], base))
                    << "at " << probes[i].first << " ms";
        }
    }

    std::optional<std::filesystem::path> FChromium = FindChromium();
};

TEST_F(ExportCssChromium, EveryStepShowsItsFrameWithItsHotspot)
{
    REQUIRE_CHROMIUM(FChromium);
    std::vector<Fixture> fixtures = WriteFixtures();
    Write("still.cur", Ico().Cursor(5, 6).Png(32, 32, Solid(32, 0xFF123456)).Bytes());
    // A file named after a keyword of the animation shorthand still animates.
    Write("linear.ani", Ani().Anih(2, 3).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFFFF0000).Bytes());
    auto result = Run({ "export", "css", Path("walk.ani"), Path("many.ani"), Path("still.cur"),
        Path("linear.ani"), "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;

    std::map<std::string, std::vector<double>> times;
    std::vector<std::string> images { "still-00.png" };
    for (const Fixture& fixture : fixtures) {
        for (const auto& probe : ProbeTimes(fixture))
            times[fixture.Name].push_back(probe.first);
        for (const WantFrame& frame : fixture.Frames) {
            images.push_back(frame.File);
            if (!frame.Double.empty())
                images.push_back(frame.Double);
        }
    }
    std::filesystem::path page = FDir / "out" / "probe.html";
    anitest::WriteBytes(page, [&] {
        std::string text = ProbePage({ "walk.css", "many.css", "still.css", "_linear.css" },
            { "walk", "many", "still", "_linear" }, images, times);
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    std::string problem;
    std::string dom = DumpDom(*FChromium, page, FDir / "home", problem);
    ASSERT_EQ(problem, "");
    ProbeReport report = ParseReport(dom);
    std::string base = "file://" + (FDir / "out").string() + "/";
    ExpectShown(fixtures, report, base);
    EXPECT_EQ(report.Still["still"], Computed({ "still-00.png", "", 5, 6 }, base));
    EXPECT_EQ(report.Durations.count("still"), 0u);
    EXPECT_EQ(report.Durations["_linear"], 100.0);
    // Every picture loads, at its own size.
    const std::map<std::string, int> sides { { "walk-00-64.png", 64 }, { "walk-02.png", 24 },
        { "walk-02-48.png", 48 } };
    ASSERT_EQ(report.Images.size(), images.size()) << dom;
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        int side = sides.count(image) ? sides.at(image) : image.starts_with("many") ? 8 : 32;
        EXPECT_EQ(report.Images.at(image), std::make_pair(side, side));
    }
}

// With --inline the same steps show the same pictures, from data URIs that hold the PNG files
// the other form writes.
TEST_F(ExportCssChromium, InlineStylesheetsShowTheSameFrames)
{
    REQUIRE_CHROMIUM(FChromium);
    std::vector<Fixture> fixtures = WriteFixtures();
    ASSERT_EQ(Run({ "export", "css", Path("walk.ani"), Path("many.ani"), "-o", Path("files") }).Exit, 0);
    auto result
        = Run({ "export", "css", "--inline", Path("walk.ani"), Path("many.ani"), "-o", Path("inline") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    std::map<std::string, std::vector<double>> times;
    std::vector<std::string> sheets;
    for (const Fixture& fixture : fixtures) {
        for (const auto& probe : ProbeTimes(fixture))
            times[fixture.Name].push_back(probe.first);
        sheets.push_back(anitest::ReadText(FDir / "inline" / (fixture.Name + ".css")));
    }
    std::filesystem::path page = FDir / "inline" / "probe.html";
    std::string text = ProbePage(sheets, { "walk", "many" }, {}, times);
    anitest::WriteBytes(page, std::vector<uint8_t>(text.begin(), text.end()));
    std::string problem;
    ProbeReport report = ParseReport(DumpDom(*FChromium, page, FDir / "home", problem));
    ASSERT_EQ(problem, "");
    // Each data URI in what Chromium computed, put back as the file it holds.
    static const std::regex uri(R"re(url\("data:image/png;base64,([A-Za-z0-9+/=]+)"\))re");
    std::map<std::vector<uint8_t>, std::string> fileOf;
    for (const auto& entry : std::filesystem::directory_iterator(FDir / "files"))
        if (entry.path().extension() == ".png")
            fileOf[anitest::ReadFileBytes(entry.path())] = entry.path().filename().string();
    for (auto& [name, values] : report.Values)
        for (std::string& value : values) {
            std::string named;
            std::sregex_iterator it(value.begin(), value.end(), uri), end;
            size_t last = 0;
            for (; it != end; ++it) {
                std::vector<uint8_t> png = anitest::DecodeBase64((*it)[1]);
                named.append(value, last, static_cast<size_t>(it->position()) - last)
                    .append("url(\"")
                    .append(fileOf.count(png) ? fileOf[png] : "unknown")
                    .append("\")");
                last = static_cast<size_t>(it->position() + it->length());
            }
            named.append(value, last);
            value = named;
        }
    ExpectShown(fixtures, report, "");
}

} // namespace
