// The gdk-pixbuf loader as a GTK program uses it: through a loaders cache made here that lists
// only ours, gdk_pixbuf_animation_new_from_file and GdkPixbufLoader read the shared corpus as
// anicursor info reads it, and hostile files are refused or read within bounds in a child.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Controls/TScreen.h"
#include "platform/Graphics/PngCodec.h"
#include "platform/Widgetset.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/plugins/FaintPixels.h"
#include "tests/plugins/HostileCases.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/StepBombs.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef ANI_PIXBUF_QUERY_PREFIX
// Goes in front of the query command without quotes, so the shell may read it as several words,
// unlike the two paths that follow it.
#define ANI_PIXBUF_QUERY_PREFIX ""
#endif

namespace {

namespace fs = std::filesystem;

// Gives what the command wrote to its standard output. A pipe that cannot be opened gives an empty
// string and the exit status is dropped, so callers can judge a run only by its text.
std::string RunOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

// Makes one shell word of the text. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A loaders cache of our module alone, which every gdk-pixbuf call of this program then uses.
class PixbufLoader : public ::testing::Test {
public:
    // Has to run before the first gdk-pixbuf call of the process, because the library reads its
    // list of loaders once and keeps it.
    static void SetUpTestSuite()
    {
        // The process id keeps runs that go on at the same time out of each other's directory.
        Dir() = fs::temp_directory_path() / ("pixbuf-loader-test-" + std::to_string(getpid()));
        fs::create_directories(Dir());
        fs::path cache = Dir() / "loaders.cache";
        Cache() = RunOutput(std::string(ANI_PIXBUF_QUERY_PREFIX) + Quoted(ANI_PIXBUF_QUERY_LOADERS) + " "
            + Quoted(ANI_PIXBUF_LOADER));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before gdk-pixbuf can open it.
        std::ofstream(cache) << Cache();
        setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(Dir()); }

    // A GTK program has none of our backends: the loader must need none, and install none.
    void SetUp() override { FHeld = vcl::SetWidgetset(nullptr); }
    // Puts back the backend that SetUp took out, and with it the ownership held in FHeld.
    void TearDown() override { vcl::SetWidgetset(std::move(FHeld)); }

protected:
    static fs::path& Dir()
    {
        static fs::path dir;
        return dir;
    }
    static std::string& Cache()
    {
        static std::string cache;
        return cache;
    }
    // A name used again replaces the earlier file, so tests that loop over inputs can write to one
    // path. TearDownTestSuite removes the files with the directory.
    static fs::path Write(const std::string& name, const anitest::hostile::Bytes& bytes)
    {
        fs::path path = Dir() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::unique_ptr<vcl::TWidgetset> FHeld;
};

// A delay as the loader gives it: the rate (read unsigned) x 1000 / 60, held to an int.
int ExpectedDelay(long long rate)
{
    // The cast to 32 bits makes -1 into 4294967295, and the product is taken in 64 bits: x 1000 /
    // 60 gives 71582788250, which the next line holds to 2147483647. The division drops the
    // remainder, so a rate of 10 gives 166.
    unsigned long long ms = static_cast<unsigned long long>(static_cast<uint32_t>(rate)) * 1000u / 60u;
    return static_cast<int>(std::min<unsigned long long>(ms, G_MAXINT));
}

// Picks the first array of that key out of one line of JSON by plain text search: for the key
// rates, "rates":[6,10] gives 6 and 10. A missing key and an empty array both give an empty
// vector, so callers check the size before they index it. It suits flat arrays of integers only,
// as the first closing bracket ends the list.
std::vector<long long> Integers(const std::string& line, const std::string& key)
{
    std::vector<long long> values;
    size_t at = line.find("\"" + key + "\":[");
    if (at == std::string::npos)
        return values;
    at = line.find('[', at) + 1;
    size_t end = line.find(']', at);
    std::string list = line.substr(at, end - at);
    size_t pos = 0;
    while (pos < list.size()) {
        size_t comma = list.find(',', pos);
        // After the last comma, comma is npos and the length reaches past the end, which substr
        // cuts to the rest of the list.
        values.push_back(std::stoll(list.substr(pos, comma - pos)));
        pos = comma == std::string::npos ? list.size() : comma + 1;
    }
    return values;
}

// What a walk saw: the delay in milliseconds of each step, and the size of the first step's
// picture.
struct TWalk {
    std::vector<int> Delays;
    int Width = 0;
    int Height = 0;
};

// Every step of an animation in turn, by its delays, as a program that plays it goes.
TWalk WalkSteps(GdkPixbufAnimation* animation, size_t steps)
{
    TWalk walk;
    // The iterator functions take a GTimeVal, which GLib has deprecated, so the warnings are
    // silenced around their use.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal time { 1000000, 0 };
    // The walk runs on a clock of its own: time is moved on by hand, and even delays of many days
    // take no real time.
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
    GdkPixbuf* first = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    walk.Width = gdk_pixbuf_get_width(first);
    walk.Height = gdk_pixbuf_get_height(first);
    for (size_t k = 0; k < steps; ++k) {
        // The iterator stands at the very start of a step here, so the time left is the step's
        // whole delay.
        int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
        walk.Delays.push_back(delay);
        EXPECT_NE(gdk_pixbuf_animation_iter_get_pixbuf(iter), nullptr);
        // The delay is in milliseconds and the clock counts microseconds. The cast comes before
        // the product because G_MAXINT x 1000 does not fit an int.
        g_time_val_add(&time, static_cast<glong>(delay) * 1000);
        gdk_pixbuf_animation_iter_advance(iter, &time);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(iter);
    return walk;
}

TEST_F(PixbufLoader, CacheListsOurFormatForItsMimeTypesAndSignature)
{
    ASSERT_NE(Cache().find("libpixbufloader-ani-navi.so"), std::string::npos) << Cache();
    EXPECT_NE(Cache().find("\"image/x-navi-animation\""), std::string::npos);
    EXPECT_NE(Cache().find("\"application/x-navi-animation\""), std::string::npos);
    // The four bytes between the two tags hold the RIFF size, which differs from file to file.
    EXPECT_NE(Cache().find("\"RIFF    ACON\""), std::string::npos);
    GSList* formats = gdk_pixbuf_get_formats();
    bool found = false;
    for (GSList* f = formats; f != nullptr; f = f->next) {
        auto* format = static_cast<GdkPixbufFormat*>(f->data);
        gchar* name = gdk_pixbuf_format_get_name(format);
        found = found || std::string(name) == "ani-navi";
        // The name is a copy that the caller frees, so it is compared before g_free.
        g_free(name);
    }
    // Only the list is freed. The formats in it belong to gdk-pixbuf.
    g_slist_free(formats);
    EXPECT_TRUE(found);
}

TEST_F(PixbufLoader, CorpusReadsAsAnicursorInfoReadsIt)
{
    fs::path corpus = fs::path(ANI_SHARED_DIR) / "corpus" / "ani";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus;
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    // Directory iteration has no set order; sorting makes every run go through the files alike.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int accepted = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string line = RunOutput(Quoted(ANI_ANICURSOR) + " info --json " + Quoted(file) + " 2>/dev/null");
        // The command line tool's verdict decides what is expected of the loader. If the tool
        // could not run, the line would be empty and every file would count as refused; the check
        // on accepted at the end catches that.
        bool ok = line.find("\"ok\":true") != std::string::npos;
        GError* error = nullptr;
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file.c_str(), &error);
        if (!ok) {
            EXPECT_EQ(animation, nullptr);
            EXPECT_NE(error, nullptr);
            if (animation != nullptr)
                g_object_unref(animation);
            g_clear_error(&error);
            continue;
        }
        ASSERT_NE(animation, nullptr) << (error != nullptr ? error->message : "");
        ++accepted;
        std::smatch steps;
        ASSERT_TRUE(std::regex_search(line, steps, std::regex("\"steps\":([0-9]+)")));
        std::vector<long long> rates = Integers(line, "rates");
        std::vector<long long> sequence = Integers(line, "sequence");
        size_t count = std::stoul(steps[1]);
        // The two size checks guard the indexing by step below.
        ASSERT_GE(rates.size(), count);
        ASSERT_GE(sequence.size(), count);
        std::vector<std::pair<int, int>> frames;
        // Collects the width and height of each frame in the order of the line, so that a frame's
        // number is its index in frames.
        std::regex frame("\\{\"width\":([0-9]+),\"height\":([0-9]+),\"images\":");
        for (std::sregex_iterator it(line.begin(), line.end(), frame), end; it != end; ++it)
            frames.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
        // A negative frame number turns into a huge one through the cast and fails here too,
        // before it is used as an index.
        ASSERT_LT(static_cast<size_t>(sequence[0]), frames.size());

        TWalk walk = WalkSteps(animation, count);
        std::vector<int> expected;
        for (size_t k = 0; k < count; ++k)
            expected.push_back(ExpectedDelay(rates[k]));
        EXPECT_EQ(walk.Delays, expected);
        // The sequence maps a step to its frame, so the picture first shown has the size of frame
        // sequence[0], which need not be frame 0.
        EXPECT_EQ(walk.Width, frames[static_cast<size_t>(sequence[0])].first);
        EXPECT_EQ(walk.Height, frames[static_cast<size_t>(sequence[0])].second);
        EXPECT_EQ(gdk_pixbuf_animation_get_width(animation), walk.Width);
        EXPECT_EQ(gdk_pixbuf_animation_get_height(animation), walk.Height);
        g_object_unref(animation);
    }
    EXPECT_GT(accepted, 0);
    // The loader installs no backend in the program that uses it.
    EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
}

TEST_F(PixbufLoader, LoaderByMimeTypeTakesTheFileInSmallPieces)
{
    // Five steps of 9 jiffies each: 9 x 1000 / 60 = 150 ms a step and 750 ms a round.
    anitest::hostile::Bytes bytes = anitest::hostile::StepBomb(5, 32, 3, 9);
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("application/x-navi-animation", &error);
    ASSERT_NE(loader, nullptr) << (error != nullptr ? error->message : "");
    // Seven bytes are fewer than the 12 of the RIFF header, so the header itself arrives in parts.
    // The last piece is cut to what is left.
    for (size_t at = 0; at < bytes.size(); at += 7)
        ASSERT_TRUE(gdk_pixbuf_loader_write(
            loader, bytes.data() + at, std::min<size_t>(7, bytes.size() - at), &error))
            << error->message;
    // Closing tells the loader that no more data comes, so the animation is asked for only after
    // it.
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, &error)) << (error != nullptr ? error->message : "");
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
    ASSERT_NE(animation, nullptr);
    TWalk walk = WalkSteps(animation, 5);
    EXPECT_EQ(walk.Delays, std::vector<int>(5, 150));
    EXPECT_EQ(walk.Width, 32);
    EXPECT_FALSE(gdk_pixbuf_animation_is_static_image(animation));
    // Part way through a step, what is left of it; past the last step, the first again.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal time { 5000, 0 };
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
    // 200 ms are the 150 of the first step and 50 of the second, which leaves 100.
    g_time_val_add(&time, glong { 200 } * 1000);
    EXPECT_TRUE(gdk_pixbuf_animation_iter_advance(iter, &time));
    EXPECT_EQ(gdk_pixbuf_animation_iter_get_delay_time(iter), 100);
    // 800 ms in all are one round of 750 and 50 ms of the first step, which again leaves 100.
    g_time_val_add(&time, glong { 600 } * 1000);
    gdk_pixbuf_animation_iter_advance(iter, &time);
    EXPECT_EQ(gdk_pixbuf_animation_iter_get_delay_time(iter), 100);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(iter);
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
    ASSERT_NE(mimeTypes, nullptr);
    EXPECT_STREQ(mimeTypes[0], "image/x-navi-animation");
    g_strfreev(mimeTypes);
    // The loader owns the animation and the format, so neither is released here and neither may be
    // used after this.
    g_object_unref(loader);
}

TEST_F(PixbufLoader, RefusalSaysWhy)
{
    anitest::hostile::Bytes bytes = anitest::hostile::StepBomb(3, 32);
    // The first step names a frame that the cursor does not have.
    bytes.resize(bytes.size() / 2);
    fs::path path = Write("cut.ani", bytes);
    GError* error = nullptr;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
    EXPECT_EQ(animation, nullptr);
    ASSERT_NE(error, nullptr);
    // Only the fixed beginning of the message is checked; the reason that follows it may be worded
    // freely.
    EXPECT_NE(std::string(error->message).find("Cannot read the animated cursor: "), std::string::npos)
        << error->message;
    g_clear_error(&error);
}

// A backend that counts the timers asked of it.
class TCountingWidgetset final : public vcl::THeadlessWidgetset {
public:
    vcl::TTimerId CreateTimer(std::function<void()> onTimer) override
    {
        // Counts first and then hands over to the headless backend, so a timer asked for is still
        // made.
        ++FCreated;
        return vcl::THeadlessWidgetset::CreateTimer(std::move(onTimer));
    }
    int Created() const { return FCreated; }

private:
    int FCreated = 0;
};

// In a program that runs on our platform and shows images through gdk-pixbuf, a read, good or
// refused, asks the program's backend for no timer and shows no message box.
TEST_F(PixbufLoader, AHostBackendSeesNoMessageBoxNorTimer)
{
    auto owned = std::make_unique<TCountingWidgetset>();
    // Ownership goes to the platform on the next line, so this plain pointer is how the test still
    // reads the counts. It is valid until the backend is replaced at the end of the test.
    TCountingWidgetset* counting = owned.get();
    vcl::SetWidgetset(std::move(owned));
    int refused = 0;
    int read = 0;
    for (const anitest::plugins::THostileCase& hostile : anitest::plugins::HostileCases()) {
        // The files are read in the test's own process here, with no alarm or memory limit around
        // them, so only those of at most 64 KiB are taken.
        if (hostile.Format != "ani" || hostile.File.size() > size_t { 64 } * 1024)
            continue;
        fs::path path = Write("host.ani", hostile.File);
        GError* error = nullptr;
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
        if (animation != nullptr) {
            ++read;
            g_object_unref(animation);
        } else {
            ++refused;
        }
        // Clears the refusal's error and does nothing after a good read, where error is still
        // null.
        g_clear_error(&error);
    }
    // Both outcomes must occur, or the counts of timers and message boxes below would speak for
    // only one of them.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(counting->Created(), 0);
    EXPECT_TRUE(counting->MessageBoxes().empty());
    EXPECT_EQ(vcl::InstalledWidgetset(), counting);
    // Destroys the counting backend, so the checks through counting have to come before it.
    // TearDown then puts the earlier backend back.
    vcl::SetWidgetset(nullptr);
}

// Rates past what a delay holds (2^31 - 1 jiffies, and -1 read unsigned) give the longest delay.
TEST_F(PixbufLoader, HugeRatesGiveTheLongestDelay)
{
    // Read unsigned these are 4294967295, 2147483647 and 2147483648. Even the smallest gives
    // 35791394116 ms, far past G_MAXINT.
    for (int32_t rate : { -1, INT32_MAX, INT32_MIN }) {
        SCOPED_TRACE(rate);
        fs::path path = Write("rate.ani", anitest::hostile::StepBomb(3, 16, 1, rate));
        GError* error = nullptr;
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
        ASSERT_NE(animation, nullptr) << (error != nullptr ? error->message : "");
        EXPECT_EQ(WalkSteps(animation, 3).Delays, std::vector<int>(3, G_MAXINT));
        g_object_unref(animation);
    }
    // 6 jiffies are exactly 100 ms, while 10 are 166.67 and lose the fraction.
    EXPECT_EQ(ExpectedDelay(6), 100);
    EXPECT_EQ(ExpectedDelay(10), 166);
}

// Hostile files, each in a child so that a crash or a hang shows as one: refused with a
// reason or read, every step walked, within a minute and a bounded resident size.
TEST_F(PixbufLoader, HostileFilesAreRefusedOrReadWithinBounds)
{
    using namespace anitest::hostile;
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        { "png-bomb", PngBomb(1 << 20) },
        { "distinct-png-bomb", DistinctPngBomb(1 << 20) },
        { "budget-cursor", BudgetCursor(1 << 20) },
        { "lowest-step-count", LowestStepCount() },
        { "step-bomb-256", StepBomb(MostSteps, 256) },
        { "step-bomb-many-frames", StepBomb(MostSteps, 32, 64) },
        { "rate-bomb", RateBomb(MostSteps, 4) },
        { "rate-minus-one", StepBomb(8, 16, 1, -1) },
        { "rate-most", StepBomb(8, 16, 1, INT32_MAX) },
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        fs::path path = Write(name + ".ani", bytes);
        // The child inherits the loaders cache setting and the empty backend slot that SetUp left,
        // so it starts in the state of a program without a backend.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action of SIGALRM ends the process, so a hang shows up in the parent as
            // a death by signal.
            alarm(60);
            GError* error = nullptr;
            GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
            if (animation == nullptr)
                _exit(error != nullptr && error->message[0] != 0 ? 3 : 4);
            // One step more than MostSteps, so that an animation of that many steps is also taken
            // past its end, back to the first.
            WalkSteps(animation, MostSteps + 1);
            g_object_unref(animation);
            // The child leaves by _exit, which skips the exit handlers and keeps it from running
            // on into the rest of the test program. 0 means read, 3 refused with a reason, 4
            // refused without one, and 5 that a backend was left installed.
            _exit(vcl::InstalledWidgetset() == nullptr ? 0 : 5);
        }
        int status = 0;
        rusage usage {};
        // wait4 reports the usage of this one child, so an earlier, larger child cannot spoil the
        // figure.
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3) << "exit " << WEXITSTATUS(status);
        // Linux gives ru_maxrss in kilobytes, which makes the limit 1.5 GiB.
        EXPECT_LT(usage.ru_maxrss, 1536L * 1024) << "KB resident";
    }
}

// Every hostile file of the plugins' table, as a GTK program meets it: opened whole by file
// name and fed in small pieces to a loader, each in a child that a hang or a crash cannot take
// the test with. None leaves a backend or a screen cursor of ours behind.
TEST_F(PixbufLoader, EveryHostileCaseIsRefusedOrReadWithinBounds)
{
    for (const anitest::plugins::THostileCase& hostile : anitest::plugins::HostileCases()) {
        if (hostile.Format != "ani")
            continue;
        SCOPED_TRACE(hostile.Name);
        fs::path path = Write("hostile.ani", hostile.File);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);
            GError* error = nullptr;
            GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
            // Remembers the verdict of reading by file name, for comparison with that of the
            // piecewise read below.
            bool whole = animation != nullptr;
            if (animation != nullptr) {
                WalkSteps(animation, 128);
                g_object_unref(animation);
            } else if (error == nullptr || error->message[0] == 0) {
                // A refusal has to carry a message. One that does goes on to the piecewise read.
                _exit(4);
            }
            g_clear_error(&error);
            GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ani-navi", nullptr);
            bool fed = true;
            // A failed write ends the feeding, since a loader takes no more data after an error.
            for (size_t at = 0; fed && at < hostile.File.size(); at += 4096)
                fed = gdk_pixbuf_loader_write(loader, hostile.File.data() + at,
                          std::min<size_t>(4096, hostile.File.size() - at), &error)
                    != FALSE;
            // A loader has to be closed before its last reference goes, even after a failed write.
            // In that case error is already set and GLib does not allow setting it twice, so null
            // is passed instead.
            bool closed = gdk_pixbuf_loader_close(loader, fed ? &error : nullptr) != FALSE;
            g_clear_error(&error);
            g_object_unref(loader);
            // Both ways of reading must agree: a file accepted whole but refused in pieces, or the
            // other way round, ends in 6.
            if ((fed && closed) != whole)
                _exit(6);
            bool untouched = vcl::InstalledWidgetset() == nullptr && vcl::Screen()->Cursor() == vcl::crDefault
                && vcl::Screen()->CursorNumbers().empty();
            _exit(untouched ? 0 : 5);
        }
        int status = 0;
        rusage usage {};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        // A refusal with a reason ends in 0 here as well, because the child then goes through the
        // remaining checks. 4 is a refusal without a message, 6 a disagreement between the two
        // ways of reading, and 5 a backend or cursor left behind.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LT(usage.ru_maxrss, 1536L * 1024) << "KB resident";
    }
}

// The picture of every step as 0xAARRGGBB, walked by the steps' delays as a program plays it.
// Where shown is given, it gets each step's pixbuf, which the animation owns.
std::vector<std::vector<uint32_t>> StepPictures(
    GdkPixbufAnimation* animation, size_t steps, std::vector<const GdkPixbuf*>* shown = nullptr)
{
    std::vector<std::vector<uint32_t>> pictures;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal time { 1000000, 0 };
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
    for (size_t k = 0; k < steps; ++k) {
        GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
        if (shown != nullptr)
            shown->push_back(pixbuf);
        // The loop below reads a fourth byte for each pixel, the alpha.
        EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
        const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        std::vector<uint32_t> picture;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows may be padded, so a row is found by the stride and not by width x 4.
                const guchar* p = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4;
                // gdk-pixbuf keeps the bytes as red, green, blue, alpha; they are packed here with
                // alpha on top, the layout that Faint uses.
                picture.push_back(
                    uint32_t { p[3] } << 24 | uint32_t { p[0] } << 16 | uint32_t { p[1] } << 8 | p[2]);
            }
        pictures.push_back(std::move(picture));
        g_time_val_add(&time, static_cast<glong>(gdk_pixbuf_animation_iter_get_delay_time(iter)) * 1000);
        gdk_pixbuf_animation_iter_advance(iter, &time);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(iter);
    return pictures;
}

using anitest::plugins::Faint;

// Every step's picture holds the values its file stores: a 32-bit bitmap and a PNG of faint
// pixels (the bitmap beside a 16 x 16 image that drawing does not choose), and a masked
// bitmap as its picture (the colour where the mask is 0, clear over black, opaque black where
// it would invert). A frame of the same bytes as another shows the same picture.
TEST_F(PixbufLoader, StepsHoldTheStoredValues)
{
    // Each image gets its own variant, so a step that shows the wrong one does not compare equal.
    const std::vector<uint32_t> bitmap = Faint(32, 0), png = Faint(32, 1);
    std::vector<uint32_t> indexes(size_t { 32 } * 32), masked;
    std::vector<uint8_t> mask(size_t { 32 } * 32);
    const std::vector<uint32_t> palette = { 0x000000, 0x6B7F9B, 0x010203, 0xFFFFFF };
    for (size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = static_cast<uint32_t>(i * 7 % 4);
        mask[i] = static_cast<uint8_t>(i * 5 % 3 == 0);
        const uint32_t color = palette[indexes[i]];
        // The mask is 1 at each third pixel. Pixel 0 has index 0 and mask 1, black under the mask,
        // and is clear; pixel 1 has index 3 and mask 0 and is opaque white; pixel 3 has index 1
        // and mask 1, a colour under the mask, and becomes opaque black.
        masked.push_back(mask[i] == 0 ? 0xFF000000u | color : color == 0 ? 0u : 0xFF000000u);
    }
    const anitest::Bytes first
        = anitest::Ico().Cursor(3, 5).Bmp32(16, 16, Faint(16, 2)).Bmp32(32, 32, bitmap).Bytes();
    // Five steps over four frames: steps 0 and 3 show the same frame, and step 4 shows frame 3,
    // which has the bytes of frame 0.
    fs::path path = Write("faint.ani",
        anitest::Ani()
            .Anih(5, 6, 4)
            .Seq({ 0, 1, 2, 0, 3 })
            .List("fram")
            .Icon(first)
            .Icon(anitest::Ico().Png(32, 32, png).Bytes())
            .Icon(anitest::Ico().Bmp8(32, 32, indexes, palette, mask).Bytes())
            .Icon(first)
            .End()
            .Bytes());
    GError* error = nullptr;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path.c_str(), &error);
    ASSERT_NE(animation, nullptr) << (error != nullptr ? error->message : "");
    std::vector<const GdkPixbuf*> shown;
    const std::vector<std::vector<uint32_t>> steps = StepPictures(animation, 5, &shown);
    // The pictures in steps are copies and outlive the animation. The pointers in shown do not,
    // and are only compared after this, never followed.
    g_object_unref(animation);
    ASSERT_EQ(steps.size(), 5U);
    ASSERT_EQ(steps[0].size(), bitmap.size());
    EXPECT_EQ(steps[0][0], 0x286B7F9Bu) << "(107,127,155,40) as stored, not (108,128,153,40)";
    EXPECT_EQ(steps[0][3], 0x00FF00FFu) << "the colour under alpha 0 is kept";
    EXPECT_EQ(steps[0], bitmap);
    EXPECT_EQ(steps[1], png);
    EXPECT_EQ(steps[2], masked);
    EXPECT_EQ(steps[3], bitmap);
    EXPECT_EQ(steps[4], bitmap);
    // Compares addresses: the two equal frames must share one pixbuf, not merely hold equal
    // pixels.
    EXPECT_EQ(shown[4], shown[0]);
}

// Every step of every corpus file is, value for value, the PNG that anicursor export png
// writes of the image drawn for its frame.
TEST_F(PixbufLoader, CorpusStepsAreWhatExportPngWrites)
{
    fs::path corpus = fs::path(ANI_SHARED_DIR) / "corpus" / "ani";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus;
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    int compared = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        fs::path out = Dir() / "export";
        // Starts each file with no export in place, so pictures of the file before it cannot be
        // taken for its own.
        fs::remove_all(out);
        const std::string line
            = RunOutput(Quoted(ANI_ANICURSOR) + " info --json " + Quoted(file) + " 2>/dev/null");
        if (line.find("\"ok\":true") == std::string::npos)
            continue;
        if (std::system((Quoted(ANI_ANICURSOR) + " export png " + Quoted(file) + " -o " + Quoted(out.string())
                + " >/dev/null 2>&1")
                            .c_str())
            != 0)
            continue;
        std::ifstream indexFile(out / "index.json");
        // The extra parentheses round the first argument keep the compiler from reading this as
        // the declaration of a function.
        const std::string index(
            (std::istreambuf_iterator<char>(indexFile)), std::istreambuf_iterator<char>());
        // The drawn image of each frame, by its file's name, which begins with the frame's number.
        std::map<long long, std::string> drawn;
        const std::regex drawnFile("\"drawn\":true,\"file\":\"(frame([0-9]+)-[^\"]+)\"");
        // Group 2 is the frame's number and group 1 the whole file name, so a name that begins
        // with frame2- is filed under 2.
        for (std::sregex_iterator it(index.begin(), index.end(), drawnFile), end; it != end; ++it)
            drawn[std::stoll((*it)[2])] = (*it)[1];
        std::smatch stepCount;
        ASSERT_TRUE(std::regex_search(line, stepCount, std::regex("\"steps\":([0-9]+)")));
        const std::vector<long long> sequence = Integers(line, "sequence");
        // At most 64 steps of a file are compared, which bounds the pictures held in memory at one
        // time.
        const size_t count = std::min<size_t>(std::stoul(stepCount[1]), 64);
        GError* error = nullptr;
        GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file.c_str(), &error);
        ASSERT_NE(animation, nullptr) << (error != nullptr ? error->message : "");
        const std::vector<std::vector<uint32_t>> steps = StepPictures(animation, count);
        g_object_unref(animation);
        for (size_t k = 0; k < count && k < sequence.size(); ++k) {
            auto found = drawn.find(sequence[k]);
            // A frame for which the index names no drawn image has nothing to compare with.
            if (found == drawn.end())
                continue;
            std::ifstream pngFile(out / found->second, std::ios::binary);
            const std::vector<uint8_t> png(
                (std::istreambuf_iterator<char>(pngFile)), std::istreambuf_iterator<char>());
            const vcl::TPngPixels expected = vcl::DecodePng(png.data(), png.size(), 1024);
            // With both ends given for each range, pictures of different length also count as
            // unequal.
            EXPECT_TRUE(
                std::equal(steps[k].begin(), steps[k].end(), expected.Argb.begin(), expected.Argb.end()))
                << "step " << k << " (" << found->second << ")";
            ++compared;
        }
    }
    fs::remove_all(Dir() / "export");
    if (!files.empty()) {
        // Files can be passed over at several points above, so at least one step must really have
        // been compared; only an empty corpus is excused.
        EXPECT_GT(compared, 0);
    }
}

} // namespace
