// anicursor export theme --install, Inherits= and role manifests: installed into a fresh home
// and looked up there with libXcursor's own theme loader.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <X11/Xcursor/Xcursor.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using anitest::Ani;
using anitest::Ico;

namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset) for the programs a test runs, put back afterwards.
class ScopedEnv {
public:
    // The name's pointer is kept, not its text, so it has to outlive the object; the callers here
    // pass literals.
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : FName(name)
    {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (const char* old = std::getenv(name))
            FOld = old;
        // No value unsets the variable, which is not the same as setting it to an empty text.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Scopes on the same variable nest: the inner one ends first and puts back the outer one's
    // value, as the XDG_DATA_HOME cases below need.
    ~ScopedEnv()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    // A copy would put the old value back a second time, perhaps after another scope had set a new
    // one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* FName;
    // Empty when the variable was not set at all, so that the destructor unsets it again.
    std::optional<std::string> FOld;
};

// Callers need ANI_REQUIRE_SHARED first, as the folder belongs to the shared test data.
fs::path CorpusTheme(const char* name)
{
    return anitest::SharedDir() / "corpus" / "themes" / name;
}

constexpr const char* Phingers = "FreshSoftware4__WindowPhingers";

// Every file of a theme folder: its bytes, or "-> TARGET" for a link.
std::map<std::string, std::string> ThemeFiles(const fs::path& folder)
{
    // Sorted by name, so two folders compare equal whatever order the file system lists them in.
    // Folders themselves get no entry, so an empty one does not show.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Names are relative to the folder given, so that the same theme under "a" and "b" has the
        // same keys.
        std::string name = fs::relative(entry.path(), folder).string();
        // Links are asked for first: is_regular_file follows a link, and would record a link to a
        // cursor as a plain file with the target's bytes.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = anitest::ReadText(entry.path());
    }
    return files;
}

// Points the home and data folders into the test's own folder, so that an install neither touches
// the real user's themes nor finds them.
class ThemeInstall : public anitest::CliTest {
protected:
    void SetUp() override
    {
        // Only home is made. The data folder is left out on purpose: the installs have to create
        // it, and the refusal tests take its absence as proof that nothing was written.
        fs::create_directories(FDir / "home");
        // Built in place, as a ScopedEnv can be neither copied nor moved.
        FHome.emplace("HOME", Path("home"));
        FData.emplace("XDG_DATA_HOME", Path("data"));
        // A path set by the machine running the tests would change where libXcursor searches, and
        // with it whether the note is printed.
        FCursorPath.emplace("XCURSOR_PATH", std::nullopt);
    }

    // A small Windows set of the usual file names, one 8 x 8 cursor per name.
    std::string SmallSet(const std::string& folder, const std::vector<std::string>& files)
    {
        fs::create_directories(FDir / folder);
        uint32_t colour = 0xFF102030;
        for (const std::string& file : files) {
            // Gives each file its own colour, so that the bytes of a converted cursor tell which
            // file it came from. The first gets 0xFF203040, the second 0xFF304050; alpha stays
            // full for the few files used here.
            colour += 0x00101010;
            // An .ani gets two frames, the second in the inverted colour with alpha forced back to
            // full: 0xFF203040 gives 0xFFDFCFBF. Without the OR the inversion would leave it
            // transparent. Other names get a single image.
            if (file.ends_with(".ani"))
                anitest::WriteBytes(FDir / folder / file,
                    Ani().Anih(2, 3).Frame(8, 8, colour).Frame(8, 8, ~colour | 0xFF000000).Bytes());
            else
                anitest::WriteBytes(FDir / folder / file,
                    Ico().Cursor(1, 2).Bmp32(8, 8, std::vector<uint32_t>(64, colour)).Bytes());
        }
        // The full path goes to the command line, while the folder's own name becomes the theme's
        // name when --name is not given.
        return Path(folder);
    }

    // Kept as members so that the settings last for the whole test and end with the fixture, also
    // when an ASSERT leaves the test early.
    std::optional<ScopedEnv> FHome, FData, FCursorPath;
};

TEST_F(ThemeInstall, InstallsIntoAFreshHomeSaysHowToSelectItAndLibXcursorFindsIt)
{
    ANI_REQUIRE_SHARED();
    struct Case {
        const char* What;
        std::optional<std::string> DataHome;
        const char* IconFolder;
    };
    // Three ways the icon folder is found: from an absolute XDG_DATA_HOME, from HOME when the
    // variable is unset, and from HOME again when its value is relative.
    for (const Case& c : { Case { "XDG_DATA_HOME", std::string("data"), "data/icons" },
             Case { "no XDG_DATA_HOME", std::nullopt, "home/.local/share/icons" },
             Case { "a relative XDG_DATA_HOME is ignored", std::string("relative/data"),
                 "home/.local/share/icons" } }) {
        SCOPED_TRACE(c.What);
        // Overrides the fixture's value for one pass only. A relative value is passed as it
        // stands, while "data" is made absolute with Path, as otherwise it would be ignored as
        // well.
        ScopedEnv data("XDG_DATA_HOME",
            c.DataHome ? std::optional<std::string>(
                c.DataHome->starts_with("relative") ? *c.DataHome : Path(*c.DataHome))
                       : std::nullopt);
        auto result
            = Run({ "export", "theme", CorpusTheme(Phingers).string(), "--install", "--name", "Phingers" });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        const fs::path theme = FDir / c.IconFolder / "Phingers";
        EXPECT_TRUE(fs::is_regular_file(theme / "cursors" / "left_ptr"));
        // The link's target is the bare name of its neighbour, so the theme still works after its
        // folder is moved.
        EXPECT_EQ(fs::read_symlink(theme / "cursors" / "wait"), "watch");
        // Covers the hints for choosing the theme and the result of the look-up. The last two
        // lines give the size and number of images that libXcursor loaded, 18 for the animated
        // watch.
        for (const char* line : { "gsettings set org.gnome.desktop.interface cursor-theme Phingers\n",
                 "plasma-apply-cursortheme Phingers ", "[Mouse] cursorTheme=Phingers",
                 "~/.icons/default/index.theme: [Icon Theme] Inherits=Phingers\n", "XCURSOR_THEME=Phingers ",
                 "left_ptr: found (32 x 32, 1 image)\n", "watch: found (32 x 32, 18 images)\n" })
            EXPECT_NE(result.Out.find(line), std::string::npos) << line << "\n" << result.Out;
        EXPECT_NE(result.Out.find("theme \"Phingers\" in " + (FDir / c.IconFolder / "Phingers").string()),
            std::string::npos)
            << result.Out;
        // libXcursor's own default path lacks a custom XDG_DATA_HOME (and, up to 1.2.1, also
        // ~/.local/share/icons): the note says how to add it.
        const bool noted = result.Err.find("note: libXcursor here searches") != std::string::npos;
        // The note is demanded only for the custom data folder. For the other two cases it depends
        // on the libXcursor in use, so there it may appear or not.
        if (c.DataHome && !c.DataHome->starts_with("relative")) {
            EXPECT_TRUE(noted) << result.Err;
        }
        // Wherever the note appears, it has to put the icon folder used by this case first in the
        // path; the colon shows that more follows.
        if (noted) {
            EXPECT_NE(result.Err.find("set XCURSOR_PATH='" + (FDir / c.IconFolder).string() + ":"),
                std::string::npos)
                << result.Err;
        }
        EXPECT_FALSE(fs::exists(FDir / "relative"));
    }
    // A theme already there is replaced whole; with the icon folder on XCURSOR_PATH no note.
    ScopedEnv path("XCURSOR_PATH", Path("data/icons") + ":/usr/share/icons");
    // The loop has ended, so XDG_DATA_HOME is the fixture's again and this is the folder that the
    // first case installed into. The stale file is one that a merge of old and new would leave
    // behind.
    fs::create_directories(FDir / "data" / "icons" / "Phingers" / "cursors");
    anitest::WriteBytes(FDir / "data" / "icons" / "Phingers" / "cursors" / "stale", { 1 });
    auto again
        = Run({ "export", "theme", CorpusTheme(Phingers).string(), "--install", "--name", "Phingers" });
    ASSERT_EQ(again.Exit, 0) << again.Err;
    EXPECT_FALSE(fs::exists(FDir / "data" / "icons" / "Phingers" / "cursors" / "stale"));
    EXPECT_EQ(again.Err.find("note:"), std::string::npos) << again.Err;
    // What was installed reads back with libXcursor: every step of the animated Wait cursor.
    XcursorImages* images = XcursorFilenameLoadImages(Path("data/icons/Phingers/cursors/watch").c_str(), 32);
    // Fatal, as the next line reads through the pointer, which is null when the file does not
    // load.
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->nimage, 18);
    // The images belong to the caller and are freed as a whole, frames included.
    XcursorImagesDestroy(images);
}

TEST_F(ThemeInstall, TheNameDefaultsToTheSchemeAndAnInstalledThemeWithoutArrowOrWaitFailsTheCheck)
{
    std::string arrowOnly = SmallSet("arrowonly", { "arrow.cur", "help.cur" });
    auto result = Run({ "export", "theme", arrowOnly, "--install" });
    // Exit 1 here does not mean that nothing was done: the theme is installed first and checked
    // afterwards, and the files stay in place, as the next lines confirm.
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_TRUE(fs::is_regular_file(FDir / "data" / "icons" / "arrowonly" / "cursors" / "left_ptr"));
    EXPECT_TRUE(fs::is_regular_file(FDir / "data" / "icons" / "arrowonly" / "index.theme"));
    EXPECT_NE(result.Out.find("left_ptr: found (8 x 8, 1 image)\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("watch: not found in the theme\n"), std::string::npos) << result.Out;
    // The message names both cursors although left_ptr alone was found; the lines on standard
    // output tell which one is missing.
    EXPECT_NE(
        result.Err.find("the theme \"arrowonly\" is installed, but libXcursor's theme loader does not find "
                        "left_ptr and watch in it"),
        std::string::npos)
        << result.Err;

    // A name the shell would split is quoted in the commands, and as it stands in the files.
    result = Run({ "export", "theme", arrowOnly, "--install", "--name", "Bob's Theme" });
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_TRUE(fs::is_directory(FDir / "data" / "icons" / "Bob's Theme" / "cursors"));
    // Inside single quotes the shell knows no escape, so the apostrophe is written by closing the
    // quotes, adding \' and opening them again: 'Bob'\''s Theme'.
    EXPECT_NE(result.Out.find("cursor-theme 'Bob'\\''s Theme'\n"), std::string::npos) << result.Out;
    // This is a setting to be typed into a file, where shell quotes would become part of the name.
    // The closing bracket in the expected text makes sure that the name ends there.
    EXPECT_NE(result.Out.find("[Mouse] cursorTheme=Bob's Theme)"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("XCURSOR_THEME='Bob'\\''s Theme' "), std::string::npos) << result.Out;

    // Inherits=Adwaita does not stand in for the set's own cursors: the check looks in the theme.
    std::string waitOnly = SmallSet("waitonly", { "wait.ani" });
    // Without --name the theme is called waitonly after its folder, so the earlier installs in the
    // same icon folder do not get in its way.
    result = Run({ "export", "theme", waitOnly, "--install" });
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_NE(result.Out.find("left_ptr: not found in the theme\n"), std::string::npos) << result.Out;
    // Two images, one for each frame that SmallSet puts into an .ani.
    EXPECT_NE(result.Out.find("watch: found (8 x 8, 2 images)\n"), std::string::npos) << result.Out;
}

TEST_F(ThemeInstall, IndexThemeInheritsAdwaitaUnlessToldOtherwise)
{
    std::string set = SmallSet("set", { "arrow.cur", "wait.ani" });
    struct Case {
        std::vector<std::string> Options;
        const char* Inherits;
    };
    for (const Case& c :
        { Case { {}, "Inherits=Adwaita\n" }, Case { { "--inherits", "DMZ-White" }, "Inherits=DMZ-White\n" },
            Case { { "--inherits", "breeze_cursors, Adwaita" }, "Inherits=breeze_cursors,Adwaita\n" },
            Case { { "--inherits", "My Theme" }, "Inherits=My Theme\n" } }) {
        // The cases write to the same folder, so from the second on the export replaces a theme
        // that is already there.
        std::vector<std::string> args { "export", "theme", set, "-o", Path("theme") };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        auto result = Run(args);
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::string index = anitest::ReadText(FDir / "theme" / "index.theme");
        // The whole file is compared, so an extra or repeated key would fail too. The blank after
        // the comma in "breeze_cursors, Adwaita" is dropped, while the one inside "My Theme" is
        // part of the name and stays.
        EXPECT_EQ(index,
            "[Icon Theme]\nName=set\nComment=Converted by anicursor from the Windows cursor set set\n"
                + std::string(c.Inherits));
    }
}

TEST_F(ThemeInstall, NamesThatAreNoFolderNameAreRefusedAndNothingIsWritten)
{
    std::string set = SmallSet("set", { "arrow.cur", "wait.ani" });
    struct Case {
        std::vector<std::string> Options;
        int Exit;
        const char* Says;
    };
    // Exit 1 goes with a name or list that cannot be used, exit 2 with options that do not fit
    // together. An empty item between two commas is refused, not skipped. The first case also asks
    // for a manifest, so that a file written before the name was checked would show up as "theme".
    for (const Case& c : {
             Case { { "--install", "--name", "", "--write-manifest", Path("theme") }, 1,
                 "a theme's name cannot be empty" },
             Case { { "--install", "--name", "." }, 1, "'.' names a folder of its own" },
             Case { { "--install", "--name", ".." }, 1, "'..' names a folder of its own" },
             Case { { "--install", "--name", "../escape" }, 1, "holds no '/'" },
             Case { { "--install", "--name", "a/b" }, 1, "holds no '/'" },
             Case { { "--install", "--name", "two\nlines" }, 1, "no control characters" },
             Case { { "--install", "--inherits", "../up" }, 1, "no list of theme names to inherit from" },
             Case { { "--install", "--inherits", "Adwaita,,DMZ-White" }, 1, "cannot be empty" },
             Case { { "--install", "--inherits", "" }, 1, "cannot be empty" },
             Case { { "-o", Path("theme"), "--inherits", "x\ny" }, 1, "no control characters" },
             Case { { "--install", "-o", Path("theme") }, 2, "-o DIR and --install do not go together" },
             Case { {}, 2, "no output folder given (-o DIR, or --install)" },
             Case { { "-o", Path("theme"), "--write-manifest", "-" }, 2,
                 "--write-manifest - writes to standard output only" },
         }) {
        std::vector<std::string> args { "export", "theme", set };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        auto result = Run(args);
        EXPECT_EQ(result.Exit, c.Exit) << c.Says << ": " << result.Err;
        EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
        // The data folder does not exist at the start, so even an empty icon folder left by a
        // refused install would be noticed.
        EXPECT_FALSE(fs::exists(FDir / "data")) << c.Says;
        EXPECT_FALSE(fs::exists(FDir / "theme")) << c.Says;
        EXPECT_FALSE(fs::exists(FDir / "escape")) << c.Says;
    }
}

TEST_F(ThemeInstall, AnInstallRefusesALinkOrAForeignFolderWhereTheThemeGoes)
{
    std::string set = SmallSet("set", { "arrow.cur", "wait.ani" });
    // The icon folder is made by hand here, as the link and the foreign folder must be in place
    // before the install runs.
    fs::create_directories(FDir / "data" / "icons");
    fs::create_directories(FDir / "elsewhere");
    fs::create_symlink(FDir / "elsewhere", FDir / "data" / "icons" / "linked");
    auto result = Run({ "export", "theme", set, "--install", "--name", "linked" });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("is a symbolic link"), std::string::npos) << result.Err;
    // Writing through the link would have put the theme into the folder it points to.
    EXPECT_TRUE(fs::is_empty(FDir / "elsewhere"));

    // A folder under the theme's name that has other content is not replaced, unlike the earlier
    // Phingers folder, which had cursors in it.
    fs::create_directories(FDir / "data" / "icons" / "papers");
    anitest::WriteBytes(FDir / "data" / "icons" / "papers" / "letter.txt", { 'h', 'i' });
    result = Run({ "export", "theme", set, "--install", "--name", "papers" });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("holds no cursor theme"), std::string::npos) << result.Err;
    // The one entry is letter.txt: it was not removed, and no theme file was added beside it.
    EXPECT_EQ(ThemeFiles(FDir / "data" / "icons" / "papers").size(), size_t { 1 });
}

TEST_F(ThemeInstall, AWrittenManifestGivesBackTheSameTheme)
{
    ANI_REQUIRE_SHARED();
    for (const auto& entry : fs::directory_iterator(anitest::SharedDir() / "corpus" / "themes")) {
        if (!entry.is_directory())
            continue;
        SCOPED_TRACE(entry.path().string());
        // Both outputs are cleared for each theme, so that files of the theme before cannot enter
        // the comparison.
        fs::remove_all(FDir / "a");
        fs::remove_all(FDir / "b");
        auto first = Run({ "export", "theme", entry.path().string(), "-o", Path("a"), "--write-manifest",
            Path("roles.toml") });
        ASSERT_EQ(first.Exit, 0) << first.Err;
        std::string manifest = anitest::ReadText(FDir / "roles.toml");
        // Holds for each corpus theme: the roles start with Arrow, and the parent that the export
        // uses by default is written out, so that reading the manifest back does not rely on the
        // default.
        EXPECT_NE(manifest.find("\n[roles]\nArrow = '"), std::string::npos) << manifest;
        EXPECT_NE(manifest.find("\ninherits = 'Adwaita'\n"), std::string::npos) << manifest;
        auto second = Run(
            { "export", "theme", entry.path().string(), "-o", Path("b"), "--manifest", Path("roles.toml") });
        ASSERT_EQ(second.Exit, 0) << second.Err;
        // Compares names, bytes and link targets, so a link that came back as a copy of its cursor
        // would count as a difference.
        EXPECT_EQ(ThemeFiles(FDir / "a"), ThemeFiles(FDir / "b"));
        // Compared from the first line break on, since the two runs write to different folders and
        // the opening line may differ for that reason. An output without a line break makes substr
        // throw, which fails the test.
        EXPECT_EQ(first.Out.substr(first.Out.find('\n')), second.Out.substr(second.Out.find('\n')));
        // The manifest alone, without a theme, is the same mapping.
        auto alone
            = Run({ "export", "theme", entry.path().string(), "--write-manifest", Path("alone.toml") });
        ASSERT_EQ(alone.Exit, 0) << alone.Err;
        EXPECT_EQ(anitest::ReadText(FDir / "alone.toml"), manifest);
        // With "-" the output has to be the manifest and nothing else, so that it can be
        // redirected into a file.
        auto toStdout = Run({ "export", "theme", entry.path().string(), "--write-manifest", "-" });
        ASSERT_EQ(toStdout.Exit, 0) << toStdout.Err;
        EXPECT_EQ(toStdout.Out, manifest);
    }
}

TEST_F(ThemeInstall, AnEditedManifestGivesARoleAnotherFileAndNamesTheTheme)
{
    std::string set = SmallSet("set", { "arrow.cur", "wait.ani", "hand.cur" });
    anitest::WriteBytes(FDir / "edited.toml",
        std::vector<uint8_t>(std::string_view("name = \"Edited\"\ninherits = \"DMZ-White\"\n[roles]\narrow = "
                                              "\"HAND.cur\"\nWait = \"wait.ani\"\n")
                                 .begin(),
            std::string_view("name = \"Edited\"\ninherits = \"DMZ-White\"\n[roles]\narrow = "
                             "\"HAND.cur\"\nWait = \"wait.ani\"\n")
                .end()));
    auto result = Run({ "export", "theme", set, "-o", Path("theme"), "--manifest", Path("edited.toml") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // Roles and file names are matched without regard to case: the manifest says arrow and
    // HAND.cur, the report gives the role's usual spelling and the file's name on disk.
    EXPECT_NE(result.Out.find("left_ptr (Arrow, hand.cur)"), std::string::npos) << result.Out;
    // The manifest replaces the mapping by file names and does not add to it. It gives no file to
    // the hand's role, so no pointer is made although hand.cur is in the set.
    EXPECT_FALSE(fs::exists(FDir / "theme" / "cursors" / "pointer"));
    std::string index = anitest::ReadText(FDir / "theme" / "index.theme");
    EXPECT_NE(index.find("Name=Edited\n"), std::string::npos) << index;
    EXPECT_NE(index.find("Inherits=DMZ-White\n"), std::string::npos) << index;
    // The file the edited role names is the one converted: the hand's colour at left_ptr.
    auto hand = Run({ "export", "theme", set, "-o", Path("plain") });
    ASSERT_EQ(hand.Exit, 0) << hand.Err;
    EXPECT_EQ(anitest::ReadText(FDir / "theme" / "cursors" / "left_ptr"),
        anitest::ReadText(FDir / "plain" / "cursors" / "pointer"));
    // The command line's name comes before the manifest's.
    result = Run({ "export", "theme", set, "-o", Path("theme"), "--manifest", Path("edited.toml"), "--name",
        "Mine", "--inherits", "Adwaita" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    index = anitest::ReadText(FDir / "theme" / "index.theme");
    EXPECT_NE(index.find("Name=Mine\n"), std::string::npos) << index;
    EXPECT_NE(index.find("Inherits=Adwaita\n"), std::string::npos) << index;
}

TEST_F(ThemeInstall, BadManifestsAreRefusedSayingWhereAndWhy)
{
    std::string set = SmallSet("set", { "arrow.cur", "wait.ani" });
    // The folder exists but stays empty: 'sub/arrow.cur' is to be refused for its form, before it
    // matters whether such a file is there.
    fs::create_directories(FDir / "set" / "sub");
    // A proper cursor outside the set, so that refusing '../outside.cur' or the link to it cannot
    // be put down to a missing or broken file.
    anitest::WriteBytes(
        FDir / "outside.cur", Ico().Cursor(0, 0).Bmp32(4, 4, std::vector<uint32_t>(16, 0xFF0000FF)).Bytes());
    fs::create_symlink(FDir / "outside.cur", FDir / "set" / "escape.cur");
    struct Case {
        const char* Text;
        const char* Says;
    };
    for (const Case& c : {
             Case { "[roles]\nArrow = \"arrow.cur\"\nWait = \n", "m.toml line 3, column 8: " },
             Case { "[roles\nArrow = 'arrow.cur'\n", "m.toml line 1" },
             Case { "[roles]\nArrow = 'arrow.cur'\nPointer = 'arrow.cur'\n",
                 "m.toml line 3: 'Pointer' is no role of a Windows cursor set" },
             Case { "[roles]\nArrow = 'arrow.cur'\narrow = 'wait.ani'\n",
                 "m.toml line 3: the Arrow role is given twice" },
             Case { "[roles]\nArrow = 3\n", "m.toml line 2: Arrow is to be a text in quotes, not a integer" },
             Case { "nmae = 'x'\n[roles]\nArrow = 'arrow.cur'\n",
                 "m.toml line 1: 'nmae' is not a key of a theme manifest" },
             Case { "name = 'x'\n", "the manifest gives no role a file" },
             Case { "roles = 'Arrow'\n", "m.toml line 1: roles is to be a table" },
             Case { "[roles]\nArrow = '../outside.cur'\n",
                 "m.toml line 2: the Arrow cursor '../outside.cur' is no file name of the set's folder" },
             Case { "[roles]\nArrow = 'sub/arrow.cur'\n", "is no file name of the set's folder" },
             Case { "[roles]\nArrow = '..'\n", "is no file name of the set's folder" },
             Case { "[roles]\nWait = 'gone.ani'\n",
                 "m.toml line 2: the Wait cursor 'gone.ani' is not in the folder" },
             Case { "[roles]\nArrow = 'escape.cur'\n",
                 "m.toml line 2: the Arrow cursor 'escape.cur' is a link to '" },
             Case { "inherits = '../x'\n[roles]\nArrow = 'arrow.cur'\n",
                 "is no list of theme names to inherit from" },
         }) {
        std::string text = c.Text;
        anitest::WriteBytes(FDir / "m.toml", std::vector<uint8_t>(text.begin(), text.end()));
        auto result = Run({ "export", "theme", set, "-o", Path("theme"), "--manifest", Path("m.toml") });
        EXPECT_EQ(result.Exit, 1) << c.Text;
        EXPECT_NE(result.Err.find(c.Says), std::string::npos) << c.Text << "\n" << result.Err;
        // The manifest is checked before the output folder is made, so a refusal leaves no half
        // theme.
        EXPECT_FALSE(fs::exists(FDir / "theme")) << c.Text;
    }
    auto missing = Run({ "export", "theme", set, "-o", Path("theme"), "--manifest", Path("none.toml") });
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("Cannot open file"), std::string::npos) << missing.Err;
    // The set's folder stands in for the manifest. It exists, so the message has to differ from
    // the one for a missing file.
    auto folder = Run({ "export", "theme", set, "-o", Path("theme"), "--manifest", Path("set") });
    EXPECT_EQ(folder.Exit, 1);
    EXPECT_NE(folder.Err.find("is no regular file"), std::string::npos) << folder.Err;
}

} // namespace
