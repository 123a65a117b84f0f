/*
 * Turns a folder that holds a Windows cursor set into a list of roles, each paired with the name
 * of the file to open for it. The folder is opened once and listed into names that may be read and
 * names passed over with a reason. A setup file, where there is one, is decoded to UTF-8, split
 * into sections and searched for the roles it assigns; the usual file names are tried when that
 * gives none. Trouble with a single line or file becomes a message in the theme's Skipped list,
 * while a folder that gives no cursor at all throws. The theme keeps the folder's handle, so that
 * files opened later by name come from the folder that was listed.
 */
#include "tools/anicursor/formats/WindowsTheme.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace anicursor {

namespace {

// One row of the role table; a row's position is the number of its TCursorRole.
struct TRoleInfo {
    // Also the registry value name that a setup file uses for the role, compared in lower case on
    // both sides.
    const char* Name;
    // File stems that cursor sets use for the role when they come without a setup file.
    std::vector<const char*> UsualStems;
    // May be empty, as for Pin and Person.
    std::vector<const char*> XNames;
};

// Made on first use, so that nothing is built before main.
const std::vector<TRoleInfo>& RoleTable()
{
    // The order of the rows carries meaning: rows are indexed by the role's number, and a scheme's
    // list of paths is read by the same positions, so a row put in the middle would shift each
    // role after it. The usual stems must be lower-case, because they are looked up in maps with
    // lower-case keys.
    static const std::vector<TRoleInfo> roles = {
        { "Arrow", { "arrow", "normal", "pointer", "default", "normal select" },
            { "left_ptr", "default", "arrow", "top_left_arrow", "left_arrow" } },
        { "Help", { "help", "help select" },
            { "help", "question_arrow", "whats_this", "left_ptr_help", "5c6cd98b3f3ebcb1f9c7f1c204630408",
                "d9ce0ab605698f320427677b458ad60b" } },
        { "AppStarting", { "appstarting", "working", "work", "working in background", "progress" },
            { "progress", "left_ptr_watch", "half-busy", "3ecb610c1bf2410f44200f48c40d3599",
                "00000000000000020006000e7e9ffc3f", "08e8e1c95fe2fc01f976f1e063a24ccd" } },
        { "Wait", { "wait", "busy" }, { "watch", "wait", "clock" } },
        { "Crosshair", { "cross", "crosshair", "precision", "precision select" },
            { "crosshair", "cross", "tcross", "cross_reverse", "diamond_cross" } },
        { "IBeam", { "ibeam", "text", "beam", "text select" }, { "text", "xterm", "ibeam" } },
        { "NWPen", { "nwpen", "pen", "handwriting" }, { "pencil", "draft" } },
        { "No", { "no", "unavailable", "unavailiable", "not-allowed" },
            { "not-allowed", "no-drop", "forbidden", "crossed_circle", "circle",
                "03b6e0fcb3499374a867c041f52298f0" } },
        { "SizeNS", { "sizens", "ns", "vert", "vertical resize", "size_ver" },
            { "ns-resize", "size_ver", "sb_v_double_arrow", "v_double_arrow", "n-resize", "s-resize",
                "row-resize", "top_side", "bottom_side", "00008160000006810000408080010102" } },
        { "SizeWE", { "sizewe", "ew", "horz", "horizontal resize", "size_hor" },
            { "ew-resize", "size_hor", "sb_h_double_arrow", "h_double_arrow", "e-resize", "w-resize",
                "col-resize", "left_side", "right_side", "028006030e0e7ebffc7f7070c0600140" } },
        { "SizeNWSE", { "sizenwse", "nwse", "dgn1", "diagonal resize 1", "size_fdiag" },
            { "nwse-resize", "size_fdiag", "bd_double_arrow", "nw-resize", "se-resize", "top_left_corner",
                "bottom_right_corner", "c7088f0f3e6c8088236ef8e1e3e70000" } },
        { "SizeNESW", { "sizenesw", "nesw", "dgn2", "diagonal resize 2", "size_bdiag" },
            { "nesw-resize", "size_bdiag", "fd_double_arrow", "ne-resize", "sw-resize", "top_right_corner",
                "bottom_left_corner", "fcf1c3c7cd4491d801f1e1c78f100000" } },
        { "SizeAll", { "sizeall", "move", "all-scroll" },
            { "move", "fleur", "all-scroll", "size_all", "4498f0e0c1937ffe01fd06f973665830",
                "9081237383d90e509aa00f00170e968f" } },
        { "UpArrow", { "uparrow", "up", "alternate", "alternate select", "center_ptr" },
            { "up-arrow", "center_ptr", "sb_up_arrow" } },
        { "Hand", { "hand", "link", "link select" },
            { "pointer", "hand2", "hand1", "hand", "pointing_hand", "e29285e634086352946a0e7090d73106",
                "9d800788f1b08800ae810202380a0822" } },
        { "Pin", { "pin", "location select", "locationselect" }, {} },
        { "Person", { "person", "person select", "personselect" }, {} },
    };
    return roles;
}

// Line ends are missing here because Lines has cut the text at them already. \x1A is the old DOS
// end-of-file mark; as a blank, it leaves a last line that holds nothing else empty.
constexpr std::string_view Blanks = " \t\f\v\x1A";

// The result views the same characters as the argument, so it lasts no longer than they do. Text
// that is all blanks gives an empty view.
std::string_view Trim(std::string_view text)
{
    size_t begin = text.find_first_not_of(Blanks);
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(Blanks);
    return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string_view text)
{
    return vcl::LowerCase(std::string(text));
}

// A value without its surrounding quotes; "" inside a quoted value stands for one quote.
std::string Unquote(std::string_view text)
{
    // Trimmed first, so that blanks outside the quotes do not hide them. The size test below keeps
    // a lone quote, which is both first and last character, from counting as a quoted value.
    std::string_view value = Trim(text);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string out;
    // Runs between the outer quotes only: "a""b" in quotes comes out as a"b, and a bare pair of
    // quotes as an empty text.
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        out += value[i];
        if (value[i] == '"' && value[i + 1] == '"')
            ++i;
    }
    return out;
}

// A [Strings] value as Windows takes it: %% stands for one percent sign there.
std::string WithoutDoubledPercents(const std::string& value)
{
    std::string out;
    // Pairs are taken from the left: 50%% becomes 50%, and %%% becomes %%.
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
            ++i;
    }
    return out;
}

// A text from the file as a message quotes it: a long one cut short, at a character's start.
std::string Excerpt(std::string_view text)
{
    constexpr size_t Longest = 120;
    if (text.size() <= Longest)
        return std::string(text);
    // text[end] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so it moves back to that character's lead byte: a three-byte character at bytes
    // 119 to 121 is dropped whole and 119 bytes remain.
    size_t end = Longest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

// Does no range check: the caller must pass at most 0x10FFFF and no surrogate, which Utf16ToUtf8
// sees to. For example, U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A surrogate without its other half becomes U+FFFD, so that the text is UTF-8 throughout.
std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    // Reads the bytes at i and i + 1, so the caller must know that both exist. They pass through
    // unsigned char because a negative char would spill set bits over the other half.
    auto unit = [&](size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // An odd byte at the end makes no unit and is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code < 0xE000) {
            // Stays 0 when the unit is itself a low half or when no whole unit follows, and 0
            // fails the range test below, so both cases end as U+FFFD.
            char32_t low = code < 0xDC00 && i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                // Steps over the low half; the loop's own step covers the high one. In the other
                // branch only one unit is used up, so whatever follows a lone half is still read
                // for itself.
                i += 2;
            } else {
                code = 0xFFFD;
            }
        }
        AppendUtf8(out, code);
    }
    return out;
}

// Tells SetupText whether bytes without a mark are taken as UTF-8 or as the ANSI code page. Plain
// ASCII and empty text pass.
bool ValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80        ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        // The length is checked before the continuation bytes are read, so a character cut off at
        // the end of the text is refused without reading past it.
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The setup file's text as UTF-8, whichever encoding it came in.
std::string SetupText(const std::string& bytes)
{
    // The byte order marks are tested first, since FF and FE never occur in UTF-8 and such a file
    // would otherwise fall through to the code page.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16ToUtf8(bytes, 2, false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE
        && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return Utf16ToUtf8(bytes, 2, true);
    // The mark has to go: left in place it would stand before the first '[', and that line would
    // not be seen as a section's header.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return bytes.substr(3);
    // Tried before the code page because text with accented letters in a single-byte code page
    // seldom happens to form valid UTF-8, while the code page would accept UTF-8 and garble it.
    if (ValidUtf8(bytes))
        return bytes;
    return vcl::AnsiToUtf8(bytes);
}

// CR LF, a lone CR and a lone LF each end a line. Empty lines are kept because a line's place in
// the result gives the number that messages quote. The lines are views into text, which must
// outlive them.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Takes a last line that has no line end; text that does end with one gets no extra empty
    // line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The line without its comment: a ';' outside quotes starts one.
std::string_view WithoutComment(std::string_view line)
{
    // A doubled quote inside a quoted value flips this twice, so it is right again after the pair.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

// Fields separated by commas outside quotes, each unquoted.
std::vector<std::string> Fields(std::string_view line)
{
    // An empty place between commas gives an empty field, so positions hold: HKCU,"a,b",,x gives
    // HKCU, then a,b as one field, then an empty one, then x.
    std::vector<std::string> fields;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted) {
            fields.push_back(Unquote(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    // Runs for an empty line too, so there is at least one field and callers may read the first
    // without a check.
    fields.push_back(Unquote(line.substr(start)));
    return fields;
}

// Number counts from 1 over all lines of the file, blank lines and comments included, so that
// messages match what an editor shows.
struct TLine {
    int Number = 0;
    // A view of the reader's text.
    std::string_view Text;
};

struct TSection {
    // As written.
    std::string Name;
    // In the file's order. A section that appears more than once gathers its lines here, as the
    // reader appends to the same entry.
    std::vector<TLine> Lines;
};

// The lines of the sections are views, so this is of use only while the text they were cut from
// lives unchanged. Where a string key is repeated the last value stands.
struct TSetupFile {
    std::map<std::string, TSection> Sections; // by lower-case name
    std::map<std::string, std::string> Strings; // lower-case key -> value
};

// The files of the set's folder that may be read, and why the others are not.
struct TFolderFiles {
    // Lower-case name -> the regular file of the folder that is read for it.
    std::map<std::string, std::string> Files;
    // Lower-case name -> why it is not read ("'wait.ani' is a link to '/etc/passwd', ...").
    std::map<std::string, std::string> Passed;
};

// No line of a real setup file comes near this once its %KEY%s are put in; a line that would
// pass it is passed over rather than grown.
constexpr size_t MaxSubstitutedBytes = size_t { 64 } << 10;

// Reads one setup file into a theme; Read is the entry and drives the rest. It fills FSetup with
// sections and then strings, gives files to roles, and last notes the copied files that got no
// role, which needs the roles to be known. The theme and the folder's files are held by reference
// and must outlive the reader.
class TSetupReader {
public:
    TSetupReader(TWindowsTheme& theme, const TFolderFiles& files)
        : FTheme(theme)
        , FFiles(files)
    {
    }

    void Read(const std::string& setupName, const std::string& bytes)
    {
        FSetupName = setupName;
        // Kept in the member before it is split, because the stored lines view it. Changing FText
        // later would leave FSetup pointing at freed or altered text.
        FText = SetupText(bytes);
        std::vector<std::string_view> lines = Lines(FText);
        std::string section;
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            int number = static_cast<int>(i) + 1;
            // The comment goes first, so that blanks between a line's text and its ';' are trimmed
            // as well.
            std::string_view line = Trim(WithoutComment(lines[i]));
            if (line.empty())
                continue;
            // A '[' with no ']' after it is taken as an ordinary line, and text after the ']' is
            // ignored.
            if (line.front() == '[' && line.find(']') != std::string_view::npos) {
                std::string_view name = Trim(line.substr(1, line.find(']') - 1));
                section = Lower(name);
                // This creates the entry even when no line follows, so that a section that is
                // present but empty is not reported as one the file lacks.
                FSetup.Sections[section].Name = std::string(name);
                inSection = true;
                continue;
            }
            if (!inSection) {
                Skip([&] {
                    return vcl::Format("%s line %d: '%s' stands before any section", FSetupName.c_str(),
                        number, Excerpt(line).c_str());
                });
                continue;
            }
            FSetup.Sections[section].Lines.push_back({ number, line });
        }
        // A pass of its own after all lines are in, because [Strings] may stand at the end of the
        // file, after the lines that use its keys. It must come before ReadRoles, which puts the
        // strings in.
        for (const TLine& line : Section("strings")) {
            size_t equals = line.Text.find('=');
            if (equals == std::string_view::npos) {
                Skip([&] {
                    return vcl::Format("%s line %d in [Strings]: '%s' is no KEY = VALUE", FSetupName.c_str(),
                        line.Number, Excerpt(line.Text).c_str());
                });
                continue;
            }
            // Only the first '=' divides the line, so Name = "A=B" gives the key name and the
            // value A=B.
            FSetup.Strings[Lower(Unquote(line.Text.substr(0, equals)))]
                = WithoutDoubledPercents(Unquote(line.Text.substr(equals + 1)));
        }
        // This pass adds messages and removes nothing: the lines stay in their sections, and the
        // later steps make their own tests.
        for (const char* keyed : { "version", "defaultinstall", "destinationdirs" })
            for (const TLine& line : Section(keyed))
                if (line.Text.find('=') == std::string_view::npos)
                    Skip([&] {
                        return vcl::Format("%s line %d in [%s]: '%s' is no KEY = VALUE", FSetupName.c_str(),
                            line.Number, FSetup.Sections[keyed].Name.c_str(), Excerpt(line.Text).c_str());
                    });
        ReadRoles();
        NoteUnusedCopies();
        // Appended directly rather than through Skip, which at its limit would merely raise the
        // count again.
        if (FUnsaid > 0)
            FTheme.Skipped.push_back(vcl::Format(
                "%s: %zu more parts passed over, not listed one by one", FSetupName.c_str(), FUnsaid));
    }

private:
    // The name must be in lower case already. A section that the file lacks gives a shared empty
    // list, so that callers can loop without a test; it is static because a reference to it is
    // returned.
    const std::vector<TLine>& Section(const std::string& name) const
    {
        static const std::vector<TLine> none;
        auto found = FSetup.Sections.find(name);
        return found == FSetup.Sections.end() ? none : found->second.Lines;
    }

    // Each thing passed over is said once, and only so many are listed; a message of what is
    // not listed is not even made.
    void Skip(const std::function<std::string()>& what)
    {
        // Past the limit what() is not called, so the text is unknown and each call adds to the
        // count.
        if (FSaid.size() >= MaxSkippedLines)
            ++FUnsaid;
        else
            Skip(what());
    }

    // Serves callers whose message is made already. A repeated message is neither listed nor
    // counted, hence the look into FSaid before the limit is tested.
    void Skip(std::string what)
    {
        if (FSaid.count(what) != 0)
            return;
        if (FSaid.size() >= MaxSkippedLines) {
            ++FUnsaid;
            return;
        }
        // The set takes a copy first; the move in the next step leaves what empty.
        FSaid.insert(what);
        FTheme.Skipped.push_back(std::move(what));
    }

    // The names listed after KEY = in the lines of [DefaultInstall], each once, lower-case.
    std::vector<std::string> ListedSections(const std::string& key) const
    {
        // Several lines with the same key add up in order: AddReg = A, B and then AddReg = b, C
        // give A, B, C. Names come back as the file spells them, which messages want, and only the
        // comparison is in lower case, so callers lower a name before they look up its section.
        // The key passed in must be lower-case.
        std::vector<std::string> sections;
        std::set<std::string> seen;
        for (const TLine& line : Section("defaultinstall")) {
            size_t equals = line.Text.find('=');
            if (equals == std::string_view::npos || Lower(Trim(line.Text.substr(0, equals))) != key)
                continue;
            for (const std::string& name : Fields(line.Text.substr(equals + 1)))
                if (!name.empty() && seen.insert(vcl::LowerCase(name)).second)
                    sections.push_back(name);
        }
        return sections;
    }

    // %KEY% from [Strings], any case; %NN% (a folder number, 10 the Windows folder) is empty.
    // Nothing when the line would grow past MaxSubstitutedBytes.
    std::optional<std::string> Substitute(const std::string& text, int lineNumber)
    {
        // With CUR_DIR as Cursors\X and pointer as a.cur, %10%\%CUR_DIR%\%pointer% becomes
        // \Cursors\X\a.cur. Text that is put in is not searched again, so a string that mentions
        // itself cannot make this run on.
        std::string out;
        for (size_t i = 0; i < text.size() && out.size() <= MaxSubstitutedBytes; ++i) {
            // A '%' with no partner later in the text finds no end and is kept as a plain
            // character.
            size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
            if (end == std::string::npos) {
                out += text[i];
                continue;
            }
            std::string key = text.substr(i + 1, end - i - 1);
            // Moves to the closing '%', which the loop's own step then passes.
            i = end;
            if (key.empty()) {
                out += '%';
            } else if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                // a folder number: the cursor's own folder stands in for it
            } else if (auto found = FSetup.Strings.find(vcl::LowerCase(key)); found != FSetup.Strings.end()) {
                // One byte more than the limit is enough for the test after the loop to see the
                // overflow, while out stays below about twice the limit however long the string
                // is.
                out.append(found->second, 0, std::min(found->second.size(), MaxSubstitutedBytes + 1));
            } else {
                // An unknown key puts in nothing and the line goes on, so a path can still be used
                // when the missing key stood only in its folder part.
                Skip([&] {
                    return vcl::Format("%s line %d: %%%s%% is in no [Strings] entry", FSetupName.c_str(),
                        lineNumber, Excerpt(key).c_str());
                });
            }
        }
        if (out.size() <= MaxSubstitutedBytes)
            return out;
        Skip(vcl::Format(
            "%s line %d: the line passes %zu KiB once its %%KEY%%s are put in; it was passed over",
            FSetupName.c_str(), lineNumber, MaxSubstitutedBytes >> 10));
        return std::nullopt;
    }

    // The file for a path of the setup file: its last part, found in the folder in any case.
    void Assign(TCursorRole role, const std::string& path, int lineNumber)
    {
        // Either kind of slash ends the folder part. What was before it is dropped, and the name
        // that remains is only a key into the folder's own files.
        size_t slash = path.find_last_of("\\/");
        std::string name(Trim(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1)));
        // Nothing after the last slash, or an empty place in the scheme, leaves the role as it was
        // and is not reported.
        if (name.empty())
            return;
        std::string key = vcl::LowerCase(name);
        auto found = FFiles.Files.find(key);
        if (found == FFiles.Files.end()) {
            // Remembered so that NoteUnusedCopies does not report the same file a second time.
            FNamed.insert(key);
            auto passed = FFiles.Passed.find(key);
            // The reason stored in Passed begins with the quoted file name, so this message does
            // not repeat it, while the other one has to name the file.
            Skip(passed != FFiles.Passed.end()
                    ? vcl::Format("%s line %d: the %s cursor %s; it was not read", FSetupName.c_str(),
                        lineNumber, RoleName(role), passed->second.c_str())
                    : vcl::Format("%s line %d: the %s cursor '%s' is not in the folder", FSetupName.c_str(),
                        lineNumber, RoleName(role), Excerpt(name).c_str()));
            return;
        }
        // A role has at most one entry, and a later line replaces the file of an earlier one.
        for (TThemeCursor& cursor : FTheme.Cursors)
            if (cursor.Role == role) {
                cursor.File = found->second;
                return;
            }
        FTheme.Cursors.push_back({ role, found->second });
    }

    void ReadRoles()
    {
        bool haveScheme = false;
        std::vector<std::string> sections = ListedSections("addreg");
        // Without an AddReg list each section is tried, in order of its lower-case name. Lines
        // that are no registry entries drop out below, where the root is tested.
        if (sections.empty())
            for (const auto& [name, lines] : FSetup.Sections)
                sections.push_back(name);
        for (const std::string& sectionName : sections)
            for (const TLine& line : Section(vcl::LowerCase(sectionName))) {
                std::vector<std::string> fields = Fields(line.Text);
                // A registry line reads root, subkey, value name, flags, value. The first three
                // must be there to go on, and the branches below ask for the fifth.
                if (fields.size() < 3)
                    continue;
                std::string root = vcl::LowerCase(fields[0]);
                if (root != "hkcu" && root != "hkey_current_user")
                    continue;
                std::optional<std::string> key = Substitute(fields[1], line.Number);
                if (!key)
                    continue;
                *key = vcl::LowerCase(*key);
                // Once a scheme is taken, further scheme lines match neither branch and are left
                // out.
                if (*key == "control panel\\cursors\\schemes" && fields.size() >= 5 && !haveScheme) {
                    // An unquoted value runs to the end of the line.
                    std::string value = fields[4];
                    // Fields has cut an unquoted list at its commas, so they are put back:
                    // a.cur,b.cur arrives as two fields and is joined to one text again. A quoted
                    // list is a single field and passes through unchanged.
                    for (size_t i = 5; i < fields.size(); ++i)
                        value += "," + fields[i];
                    std::optional<std::string> name = Substitute(fields[2], line.Number);
                    // The keys are put in before the list is split, so a string that itself holds
                    // commas fills several places.
                    std::optional<std::string> paths = Substitute(value, line.Number);
                    if (!name || !paths)
                        continue;
                    // Set only once both texts are usable, so that after a line that was passed
                    // over a later scheme line still gets its turn.
                    haveScheme = true;
                    FTheme.Name = *name;
                    AssignScheme(Fields(*paths), line.Number);
                } else if (*key == "control panel\\cursors" && fields.size() >= 5) {
                    std::optional<std::string> role = Substitute(fields[2], line.Number);
                    if (!role)
                        continue;
                    *role = vcl::LowerCase(*role);
                    // The path's keys are put in only after the value name has matched a role, so
                    // an unknown key in some other value of this registry key gives no message.
                    for (int r = 0; r < CursorRoleCount; ++r)
                        if (*role == vcl::LowerCase(RoleTable()[static_cast<size_t>(r)].Name))
                            if (std::optional<std::string> path = Substitute(fields[4], line.Number))
                                Assign(static_cast<TCursorRole>(r), *path, line.Number);
                }
            }
        if (!haveScheme && FTheme.Cursors.empty())
            Skip(FSetupName + ": no cursor scheme (HKCU, \"Control Panel\\Cursors\\Schemes\") found");
    }

    // The place in the list is the role: a.ani,,b.ani gives a.ani to Arrow, leaves Help alone and
    // gives b.ani to AppStarting.
    void AssignScheme(const std::vector<std::string>& paths, int lineNumber)
    {
        for (size_t role = 0; role < paths.size(); ++role) {
            // The first place past the known roles ends the walk, and one message covers all that
            // follow.
            if (role >= static_cast<size_t>(CursorRoleCount)) {
                Skip(vcl::Format("%s line %d: the scheme names %zu cursors; those after the %d roles "
                                 "Windows knows are passed over",
                    FSetupName.c_str(), lineNumber, paths.size(), CursorRoleCount));
                break;
            }
            Assign(static_cast<TCursorRole>(role), paths[role], lineNumber);
        }
    }

    // Each copy section named by CopyFiles is walked once, however often it is named.
    void NoteUnusedCopies()
    {
        // Starts with the files already reported as not readable and adds those that have a role,
        // so that neither kind is listed as unused.
        std::set<std::string> used = FNamed;
        for (const TThemeCursor& cursor : FTheme.Cursors)
            used.insert(vcl::LowerCase(cursor.File));
        int copyLine = 0;
        for (const TLine& line : Section("defaultinstall")) {
            size_t equals = line.Text.find('=');
            if (equals != std::string_view::npos && Lower(Trim(line.Text.substr(0, equals))) == "copyfiles") {
                copyLine = line.Number;
                break;
            }
        }
        for (const std::string& name : ListedSections("copyfiles")) {
            // In CopyFiles a leading '@' names a single file instead of a section, so there is
            // nothing to walk. The first character can be read because ListedSections leaves out
            // empty names.
            if (name[0] == '@')
                continue;
            if (FSetup.Sections.count(vcl::LowerCase(name)) == 0) {
                Skip(vcl::Format("%s line %d: CopyFiles names [%s], which the file does not have",
                    FSetupName.c_str(), copyLine, Excerpt(name).c_str()));
                continue;
            }
            for (const TLine& copy : Section(vcl::LowerCase(name))) {
                // The first field of a copy line is the name that the file gets at its
                // destination.
                std::string file = Unquote(Fields(copy.Text)[0]);
                // The insert also marks the file, so one that several copy sections list is
                // reported once.
                if (!file.empty() && used.insert(vcl::LowerCase(file)).second)
                    Skip([&] {
                        return vcl::Format("%s line %d: '%s' is copied but the scheme gives it no role",
                            FSetupName.c_str(), copy.Number, Excerpt(file).c_str());
                    });
            }
        }
    }

    TWindowsTheme& FTheme;
    const TFolderFiles& FFiles;
    std::string FSetupName;
    // The setup file as UTF-8, which the lines of FSetup view.
    std::string FText;
    TSetupFile FSetup;
    // The messages already listed; its size is also what is measured against MaxSkippedLines.
    std::set<std::string> FSaid;
    size_t FUnsaid = 0;
    // The files the scheme names that the folder does not give, already said.
    std::set<std::string> FNamed;
};

// The words complete a sentence such as "It is a device", so each brings its own article.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

// Opens a file of the folder: a regular file only, never through a link, and without waiting
// on what is no file.
int OpenSetFile(int folder, const std::string& name)
{
    // The name is resolved against the open folder, not against a path. O_NOFOLLOW makes a link
    // fail with ELOOP, O_NONBLOCK keeps a pipe without a writer from blocking the open, and
    // O_NOCTTY keeps a terminal from becoming the process's own.
    int handle = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        throw vcl::EFOpenError(vcl::Format("Cannot open file \"%s\". %s", name.c_str(),
            errno == ELOOP ? "It is a symbolic link" : std::strerror(errno)));
    struct stat info { };
    // The kind is asked of the open handle and not of the name, so what is tested is what will be
    // read, even if the name has come to mean another file since the listing.
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::string why
            = S_ISREG(info.st_mode) ? std::strerror(errno) : std::string("It is ") + KindOf(info.st_mode);
        ::close(handle);
        throw vcl::EFOpenError(vcl::Format("Cannot open file \"%s\". %s", name.c_str(), why.c_str()));
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the handle from here on; TSetFileStream is what closes it.
    return handle;
}

// A file of the set, closed with the stream.
class TSetFileStream : public vcl::THandleStream {
public:
    // Takes over the handle, which must not be closed elsewhere.
    explicit TSetFileStream(int handle)
        : vcl::THandleStream(handle)
    {
    }
    ~TSetFileStream() override { ::close(FHandle); }
    // A copy would close the same handle a second time, by which time the number may belong to
    // another file.
    TSetFileStream(const TSetFileStream&) = delete;
    TSetFileStream& operator=(const TSetFileStream&) = delete;
};

// The setup file's bytes, or nothing (and why in skipped) when it is larger than any real one.
std::optional<std::string> ReadSetupBytes(
    int folder, const std::string& name, std::vector<std::string>& skipped)
{
    // Held by the stream so that the handle is closed on each way out, the exceptions included.
    TSetFileStream file(OpenSetFile(folder, name));
    std::string bytes;
    struct stat info { };
    // Asking for the size first spares reading a large file at all. The loop tests again after
    // each block, because the file may grow meanwhile or the size may not be had.
    bool tooLarge
        = ::fstat(file.Handle(), &info) == 0 && static_cast<uint64_t>(info.st_size) > MaxSetupFileBytes;
    while (!tooLarge) {
        char buffer[65536];
        ssize_t got = ::read(file.Handle(), buffer, sizeof buffer);
        // A signal cut the call short before it read anything, so it is simply made again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw vcl::EReadError(vcl::Format("Cannot read \"%s\". %s", name.c_str(), std::strerror(errno)));
        // The one way to a result: the end was reached and the limit was not passed.
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        tooLarge = bytes.size() > MaxSetupFileBytes;
    }
    skipped.push_back(
        vcl::Format("%s: it is larger than the %zu MiB that a setup file may have; it was not read",
            name.c_str(), MaxSetupFileBytes >> 20));
    return std::nullopt;
}

// The folder's entries: its regular files, the links to regular files beside them, and why
// each other entry is not read.
TFolderFiles ListFolder(int folder)
{
    // closedir closes the handle it was given, so it gets a duplicate and the folder's own stays
    // open for the calls below and for later opens. Both share one read position, so a second
    // listing of the same folder handle would begin where this one ended.
    int listing = ::dup(folder);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0)
            ::close(listing);
        throw vcl::Exception(std::string("the folder cannot be listed: ") + std::strerror(errno));
    }
    std::vector<std::string> regular, links;
    TFolderFiles files;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info { };
        // The links themselves are examined, not what they point to, so that they can be judged
        // apart below. An entry that vanished since it was listed is left out.
        if (name == "." || name == ".." || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode))
            regular.push_back(name);
        else if (S_ISLNK(info.st_mode))
            links.push_back(name);
        else if (!S_ISDIR(info.st_mode))
            files.Passed.emplace(vcl::LowerCase(name), "'" + name + "' is " + KindOf(info.st_mode));
    }
    ::closedir(dir);
    // readdir gives no fixed order. After sorting, names that differ only in case settle the same
    // way each time: Wait.ani sorts before wait.ani, and emplace keeps the first.
    std::sort(regular.begin(), regular.end());
    std::sort(links.begin(), links.end());
    // Regular files go in before the links, so a real file wins over a link whose name differs
    // only in case.
    for (const std::string& name : regular)
        files.Files.emplace(vcl::LowerCase(name), name);
    for (const std::string& name : links) {
        char target[PATH_MAX];
        // readlinkat writes no terminating zero, so the text is built from the returned length.
        ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target - 1);
        std::string to = length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
        struct stat info { };
        // The target must be a bare name in this folder and itself a regular file. A link to
        // arrow.cur beside it is accepted, while one with a slash in its target or one that leads
        // to another link is not.
        bool beside = !to.empty() && to.find('/') == std::string::npos && to != "." && to != ".."
            && ::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
        std::string key = vcl::LowerCase(name);
        // The target's name is stored in place of the link's, because OpenSetFile refuses to open
        // a link.
        if (beside)
            files.Files.emplace(key, to);
        else if (files.Files.count(key) == 0)
            files.Passed.emplace(
                key, "'" + name + "' is a link to '" + Excerpt(to) + "', " + "not to a file of the set");
    }
    return files;
}

TWindowsTheme ReadSetup(const std::string& setupName, const std::string& bytes, const TFolderFiles& files)
{
    TWindowsTheme theme;
    theme.SetupFile = setupName;
    TSetupReader(theme, files).Read(setupName, bytes);
    return theme;
}

// Without a setup file that gives roles: the first usual file name of each role in the folder.
void TakeUsualNames(TWindowsTheme& theme, const TFolderFiles& files)
{
    // Stems are tried in the table's order, each as .ani before .cur, and the first hit settles
    // the role: for Wait that is wait.ani, wait.cur, busy.ani, busy.cur.
    for (int role = 0; role < CursorRoleCount; ++role)
        for (const char* stem : RoleTable()[static_cast<size_t>(role)].UsualStems) {
            bool found = false;
            for (const char* extension : { ".ani", ".cur" }) {
                std::string key = std::string(stem) + extension;
                if (auto file = files.Files.find(key); file != files.Files.end()) {
                    theme.Cursors.push_back({ static_cast<TCursorRole>(role), file->second });
                    found = true;
                    break;
                }
                // A usual name that may not be read is noted, and the search goes on with the next
                // name.
                if (auto passed = files.Passed.find(key); passed != files.Passed.end())
                    theme.Skipped.push_back(std::string("the ") + RoleName(static_cast<TCursorRole>(role))
                        + " cursor " + passed->second + "; it was not read");
            }
            if (found)
                break;
        }
}

} // namespace

// Runs when the last theme that shares the folder lets go of it. Streams opened before that hold
// handles of their own and stay usable.
TSetFolder::~TSetFolder()
{
    ::close(FHandle);
}

// The role must lie within the table, as no range is checked here. The text lasts as long as the
// program.
const char* RoleName(TCursorRole role)
{
    return RoleTable()[static_cast<size_t>(role)].Name;
}

// The list belongs to the static table, so the reference stays valid; it is empty for a role with
// no such names.
const std::vector<const char*>& XCursorNames(TCursorRole role)
{
    return RoleTable()[static_cast<size_t>(role)].XNames;
}

// Matches the role's own name in any case, but none of the usual file stems: "wait" finds Wait and
// "busy" finds nothing.
std::optional<TCursorRole> RoleNamed(const std::string& name)
{
    const std::string lower = vcl::LowerCase(name);
    for (int role = 0; role < CursorRoleCount; ++role)
        if (lower == vcl::LowerCase(RoleTable()[static_cast<size_t>(role)].Name))
            return static_cast<TCursorRole>(role);
    return std::nullopt;
}

// Works from a given list of names and touches no disk. The result has no folder, so OpenThemeFile
// throws for it, and the usual file names are not tried. Of names that differ only in case the
// first is kept.
TWindowsTheme ReadWindowsSetup(
    const std::string& setupName, const std::string& bytes, const std::vector<std::string>& files)
{
    TFolderFiles folder;
    for (const std::string& name : files)
        folder.Files.emplace(vcl::LowerCase(name), name);
    return ReadSetup(setupName, bytes, folder);
}

// Opens relative to the handle the theme holds, so it still works after the folder has been moved
// or renamed. The name goes to OpenSetFile as it is, so its case must match; the names in the
// theme's Cursors are already those of real files.
std::unique_ptr<vcl::TStream> OpenThemeFile(const TWindowsTheme& theme, const std::string& file)
{
    if (!theme.Folder)
        throw vcl::EFOpenError(vcl::Format("Cannot open file \"%s\". The theme has no folder", file.c_str()));
    return std::make_unique<TSetFileStream>(OpenSetFile(theme.Folder->Handle(), file));
}

// The caller chooses the roles here, so a file that cannot be used throws with the place it was
// named, where ReadWindowsTheme would note it and go on.
TWindowsTheme ReadWindowsThemeFiles(const std::string& folder, const std::vector<TRoleFile>& roles)
{
    if (roles.empty())
        throw vcl::Exception("no role is given a file");
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        throw vcl::Exception("'" + folder + "' is no folder that can be read");
    // Takes the handle at once, so that it is closed when anything below throws.
    auto setFolder = std::make_shared<const TSetFolder>(handle);
    TFolderFiles files = ListFolder(handle);
    TWindowsTheme theme;
    for (const TRoleFile& role : roles) {
        const std::string what
            = role.Where + ": the " + RoleName(role.Role) + " cursor '" + Excerpt(role.File) + "'";
        // Tested before the lookup, so that a path gets a message about what is allowed instead of
        // one saying that it was not found.
        if (role.File.empty() || role.File == "." || role.File == ".."
            || role.File.find_first_of("/\\") != std::string::npos)
            throw vcl::Exception(
                what + " is no file name of the set's folder; only the set's own files are read");
        const std::string key = vcl::LowerCase(role.File);
        if (auto found = files.Files.find(key); found != files.Files.end()) {
            theme.Cursors.push_back({ role.Role, found->second });
            continue;
        }
        if (auto passed = files.Passed.find(key); passed != files.Passed.end())
            throw vcl::Exception(role.Where + ": the " + RoleName(role.Role) + " cursor " + passed->second
                + "; it is not read");
        throw vcl::Exception(what + " is not in the folder");
    }
    // Stable because the same role may be given twice, and such entries then keep the order in
    // which they were given.
    std::stable_sort(theme.Cursors.begin(), theme.Cursors.end(),
        [](const TThemeCursor& a, const TThemeCursor& b) { return a.Role < b.Role; });
    theme.Folder = std::move(setFolder);
    return theme;
}

TWindowsTheme ReadWindowsTheme(const std::string& folder)
{
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        throw vcl::Exception("'" + folder + "' is no folder that can be read");
    auto setFolder = std::make_shared<const TSetFolder>(handle);
    TFolderFiles files = ListFolder(handle);
    std::vector<std::string> setups, skipped;
    // A link beside the setup file maps a second key to the same file, so the name is looked for
    // before it is added.
    for (const auto& [key, name] : files.Files)
        if (key.ends_with(".inf") && std::find(setups.begin(), setups.end(), name) == setups.end())
            setups.push_back(name);
    for (const auto& [key, why] : files.Passed)
        if (key.ends_with(".inf"))
            skipped.push_back(why + "; it was not read");
    TWindowsTheme theme;
    std::string chosen;
    if (!setups.empty()) {
        // install.inf where there are several, as the usual name of a cursor set's setup file.
        auto install = std::find_if(setups.begin(), setups.end(),
            [](const std::string& n) { return vcl::LowerCase(n) == "install.inf"; });
        // The map is walked by lower-case name, so without an install.inf the first in that order
        // is taken.
        chosen = install != setups.end() ? *install : setups.front();
        for (const std::string& other : setups)
            if (other != chosen)
                skipped.push_back(
                    vcl::Format("%s: another setup file; %s was read", other.c_str(), chosen.c_str()));
        // A setup file that cannot be opened or read does not end the work: the reason becomes a
        // message, and the usual file names are tried below.
        try {
            if (std::optional<std::string> bytes = ReadSetupBytes(handle, chosen, skipped))
                theme = ReadSetup(chosen, *bytes, files);
        } catch (const vcl::Exception& error) {
            skipped.push_back(chosen + ": " + error.Message() + "; it was not read");
        }
    }
    // Put in front because ReadSetup has replaced the whole theme, its list included; what was
    // noted about choosing the file comes before what was noted inside it.
    theme.Skipped.insert(theme.Skipped.begin(), skipped.begin(), skipped.end());
    if (theme.Cursors.empty()) {
        // SetupFile is set only when the file's bytes were read, so one that was too large or
        // failed to open does not get this second message.
        if (!theme.SetupFile.empty())
            theme.Skipped.push_back(
                theme.SetupFile + ": it gives no cursor a role; the usual file names were taken");
        TakeUsualNames(theme, files);
    }
    if (theme.Cursors.empty())
        throw vcl::Exception("'" + folder
            + "' holds no cursor of a Windows cursor set (no setup file that names one, "
              "and none of the usual file names)");
    // Each role occurs at most once here, so a plain sort gives one definite order.
    std::sort(theme.Cursors.begin(), theme.Cursors.end(),
        [](const TThemeCursor& a, const TThemeCursor& b) { return a.Role < b.Role; });
    // Set last, as the assignment from ReadSetup above would have overwritten it.
    theme.Folder = std::move(setFolder);
    return theme;
}

} // namespace anicursor
