/*
 * Works out which cursor file in a folder serves which Windows cursor role. ReadWindowsTheme lists
 * the folder, picks a setup file and gives its bytes to TSetupReader, which decodes them, sorts
 * the lines into sections and follows the registry entries to the files. If that yields no cursor,
 * or there is no setup file, the usual file names in the role table decide. Oddities in the setup
 * file are collected in the theme's Skipped list, while an unreadable folder or setup file, or a
 * folder without any cursor, throws. Names are compared in lower case, but files keep their
 * spelling on disk.
 */
#include "tools/anicursor/WindowsTheme.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>

namespace anicursor {

namespace {

// What is known of one role. Name is matched, in any case, against the value names in a setup file
// and also appears in messages.
struct TRoleInfo {
    const char* Name;
    // File stems that cursor sets use for the role when they come without a setup file.
    std::vector<const char*> UsualStems;
    std::vector<const char*> XNames;
};

// Made on first use, so that nothing is built before main.
const std::vector<TRoleInfo>& RoleTable()
{
    // Rows are indexed by the value of TCursorRole, and a scheme's list is matched to them by
    // position, so their order must follow the enumeration and there must be a row for each role
    // up to CursorRoleCount. The stems must be lower case, since they are compared with lower-case
    // file names, and an earlier stem is preferred to a later one.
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

std::string Trim(const std::string& text)
{
    // 0x1A is the end-of-file mark of old DOS editors; stripping it keeps a last line that holds
    // nothing else from being read as an entry. Line ends need no mention here, as Lines has
    // already removed them.
    size_t begin = text.find_first_not_of(" \t\f\v\x1A");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\f\v\x1A");
    return text.substr(begin, end - begin + 1);
}

// A value without its surrounding quotes; "" inside a quoted value stands for one quote.
std::string Unquote(const std::string& text)
{
    std::string value = Trim(text);
    // A lone quote, or one without its partner at the other end, is left as part of the value.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string out;
    // Stops before the closing quote, so value[i + 1] is always in range. At a doubled quote the
    // first is kept and the second stepped over: "say ""hi""" becomes say "hi".
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        out += value[i];
        if (value[i] == '"' && value[i + 1] == '"')
            ++i;
    }
    return out;
}

// Writes one code point in one to four bytes, the lead byte telling how many. U+00E9 takes two:
// 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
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

// Decoding begins at start, which lets the caller step over the byte order mark.
std::string Utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian)
{
    std::string out;
    auto unit = [&](size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // The bound leaves out an odd last byte, which makes no whole unit.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair, ten bits from each half: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = U+1F600. The extra step of two then passes the low half, which
                // would otherwise be read again as a character.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, code);
    }
    return out;
}

// Checks lead bytes and the number of continuation bytes after them, to tell UTF-8 from an ANSI
// code page. Empty and plain ASCII text pass.
bool ValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // Zero marks a byte that cannot start a character: a continuation byte, C0 or C1 (which
        // could only begin overlong forms), or anything above F4.
        size_t length = lead < 0x80        ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The setup file's text as UTF-8, whichever encoding it came in; says which in encoding.
std::string SetupText(const std::string& bytes, std::string& encoding)
{
    // Byte order marks are tested first because they settle the matter; only text without one is
    // judged by its content.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = "UTF-16LE";
        return Utf16ToUtf8(bytes, 2, false);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE
        && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        encoding = "UTF-16BE";
        return Utf16ToUtf8(bytes, 2, true);
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        encoding = "UTF-8";
        return bytes.substr(3);
    }
    if (ValidUtf8(bytes)) {
        encoding = "UTF-8";
        return bytes;
    }
    // Reached when the bytes break the UTF-8 pattern, as an accented ANSI letter followed by a
    // plain one does: E9 would need two continuation bytes after it.
    encoding = "ANSI";
    return AnsiToUtf8(bytes);
}

// Takes CR, LF and CR LF as line ends. Empty lines are kept, because Read derives the line numbers
// in its messages from the positions in this list.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The line without its comment: a ';' outside quotes starts one.
std::string WithoutComment(const std::string& line)
{
    // A doubled quote flips the flag twice and so changes nothing. After a quote that is never
    // closed, a ';' no longer starts a comment.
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
std::vector<std::string> Fields(const std::string& line)
{
    // Quotes stay in the field while it is gathered, since Unquote needs them afterwards.
    // HKCU,"a,b",,x gives the four fields HKCU, a,b, an empty one and x.
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            fields.push_back(Unquote(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // Added even when empty, so the result has at least one field; NoteUnusedCopies relies on that
    // when it takes the first.
    fields.push_back(Unquote(field));
    return fields;
}

// An entry of a section with its line number in the setup file, counted from 1, for messages.
struct TLine {
    int Number = 0;
    std::string Text;
};

// The setup file sorted for lookup. Sections of the same name are merged, their lines in file
// order.
struct TSetupFile {
    std::map<std::string, std::vector<TLine>> Sections; // by lower-case name
    std::map<std::string, std::string> Names; // lower-case name -> as written
    std::map<std::string, std::string> Strings; // lower-case key -> value
};

// Reads one setup file into a theme. It holds the theme by reference, so that must outlive the
// reader; the files map leads from a lower-case name to the name on disk.
class TSetupReader {
public:
    TSetupReader(TWindowsTheme& theme, std::map<std::string, std::string> files)
        : FTheme(theme)
        , FFiles(std::move(files))
    {
    }

    // Collects every section before interpreting any, because [Strings] often stands at the end of
    // a setup file while lines far above it use its keys.
    void Read(const std::string& setupName, const std::string& bytes)
    {
        std::string encoding;
        std::vector<std::string> lines = Lines(SetupText(bytes, encoding));
        std::string section;
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            int number = static_cast<int>(i) + 1;
            std::string line = Trim(WithoutComment(lines[i]));
            if (line.empty())
                continue;
            // Text after the ']' is dropped. A line with '[' but no ']' is treated as an ordinary
            // entry.
            if (line.front() == '[' && line.find(']') != std::string::npos) {
                std::string name = Trim(line.substr(1, line.find(']') - 1));
                section = vcl::LowerCase(name);
                // Indexing alone creates the section, so one without lines still counts as present
                // when CopyFiles names it.
                FSetup.Sections[section];
                FSetup.Names[section] = name;
                inSection = true;
                continue;
            }
            if (!inSection) {
                Skip(vcl::Format(
                    "%s line %d: '%s' stands before any section", setupName.c_str(), number, line.c_str()));
                continue;
            }
            FSetup.Sections[section].push_back({ number, line });
        }
        for (const TLine& line : Section("strings")) {
            size_t equals = line.Text.find('=');
            if (equals == std::string::npos) {
                Skip(vcl::Format("%s line %d in [Strings]: '%s' is no KEY = VALUE", setupName.c_str(),
                    line.Number, line.Text.c_str()));
                continue;
            }
            // Values are stored as written: a %KEY% inside one is not replaced, neither here nor
            // when Substitute inserts it. For a key given twice the last value holds.
            FSetup.Strings[vcl::LowerCase(Unquote(line.Text.substr(0, equals)))]
                = Unquote(line.Text.substr(equals + 1));
        }
        // These lines are only reported; they stay in their sections, and the readers of
        // [DefaultInstall] pass over them again.
        for (const char* keyed : { "version", "defaultinstall", "destinationdirs" })
            for (const TLine& line : Section(keyed))
                if (line.Text.find('=') == std::string::npos)
                    Skip(vcl::Format("%s line %d in [%s]: '%s' is no KEY = VALUE", setupName.c_str(),
                        line.Number, FSetup.Names[keyed].c_str(), line.Text.c_str()));
        // Set before the calls below, whose messages begin with it. NoteUnusedCopies comes last
        // because it compares the copied files with the cursors that ReadRoles assigned.
        FSetupName = setupName;
        ReadRoles();
        NoteUnusedCopies();
    }

private:
    const std::vector<TLine>& Section(const std::string& name)
    {
        // A shared empty list lets a reference be returned for a section that does not exist.
        // Looking it up with find, not by index, avoids creating it, which would upset the check
        // for missing sections and the fallback in AddRegSections.
        static const std::vector<TLine> none;
        auto found = FSetup.Sections.find(name);
        return found == FSetup.Sections.end() ? none : found->second;
    }

    void Skip(const std::string& what) { FTheme.Skipped.push_back(what); }

    // %KEY% from [Strings], any case; %NN% (a folder number, 10 the Windows folder) is empty.
    std::string Substitute(const std::string& text, int lineNumber)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // A '%' with no partner further on is copied as it stands. With CUR_DIR = Cursors\Set,
            // the text %10%\%CUR_DIR%\a.cur becomes \Cursors\Set\a.cur.
            size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
            if (end == std::string::npos) {
                out += text[i];
                continue;
            }
            std::string key = text.substr(i + 1, end - i - 1);
            i = end;
            // Two percent signs in a row stand for one.
            if (key.empty()) {
                out += '%';
            } else if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                // a folder number: the cursor's own folder stands in for it
            } else if (auto found = FSetup.Strings.find(vcl::LowerCase(key)); found != FSetup.Strings.end()) {
                out += found->second;
            } else {
                // An unknown key is reported and leaves nothing in the text.
                Skip(vcl::Format("%s line %d: %%%s%% is in no [Strings] entry", FSetupName.c_str(),
                    lineNumber, key.c_str()));
            }
        }
        return out;
    }

    // The names, in lower case, of the sections that hold registry entries, in the order in which
    // AddReg lists them.
    std::vector<std::string> AddRegSections()
    {
        std::vector<std::string> sections;
        for (const TLine& line : Section("defaultinstall")) {
            size_t equals = line.Text.find('=');
            if (equals == std::string::npos || vcl::LowerCase(Trim(line.Text.substr(0, equals))) != "addreg")
                continue;
            for (const std::string& name : Fields(line.Text.substr(equals + 1)))
                if (!name.empty())
                    sections.push_back(vcl::LowerCase(name));
        }
        // Without a usable AddReg line every section is searched, in order of name; ReadRoles
        // drops the lines that are not registry entries of the current user.
        if (sections.empty())
            for (const auto& [name, lines] : FSetup.Sections)
                sections.push_back(name);
        return sections;
    }

    // The file for a path of the setup file: its last part, found in the folder in any case.
    void Assign(TCursorRole role, const std::string& path, int lineNumber)
    {
        // Takes what follows the last slash of either kind, or the whole path where there is none:
        // \Cursors\Set\Arrow.cur gives Arrow.cur.
        std::string name = Trim(
            path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1));
        // An empty place in a scheme's list means that the role has no cursor of its own, which is
        // no cause for a message.
        if (name.empty())
            return;
        auto found = FFiles.find(vcl::LowerCase(name));
        if (found == FFiles.end()) {
            Skip(vcl::Format("%s line %d: the %s cursor '%s' is not in the folder", FSetupName.c_str(),
                lineNumber, RoleName(role), name.c_str()));
            return;
        }
        // A role already filled gets the new file instead of a second entry, so the last
        // assignment wins and no role occurs twice.
        for (TThemeCursor& cursor : FTheme.Cursors)
            if (cursor.Role == role) {
                cursor.File = found->second;
                return;
            }
        FTheme.Cursors.push_back({ role, found->second });
    }

    // A registry line has the fields root, key, value name, flags and value. Two kinds count: a
    // scheme, which lists the files of all roles in one value, and single values named after a
    // role. Both go through Assign in the order in which they are met.
    void ReadRoles()
    {
        bool haveScheme = false;
        for (const std::string& sectionName : AddRegSections())
            for (const TLine& line : Section(sectionName)) {
                std::vector<std::string> fields = Fields(line.Text);
                if (fields.size() < 3)
                    continue;
                std::string root = vcl::LowerCase(fields[0]);
                if (root != "hkcu" && root != "hkey_current_user")
                    continue;
                std::string key = vcl::LowerCase(Substitute(fields[1], line.Number));
                // Only the first scheme is taken; a later one would overwrite its roles one by one
                // and mix the two sets.
                if (key == "control panel\\cursors\\schemes" && fields.size() >= 5 && !haveScheme) {
                    haveScheme = true;
                    FTheme.Name = Substitute(fields[2], line.Number);
                    // An unquoted value runs to the end of the line.
                    std::string value = fields[4];
                    // Fields has already cut an unquoted list at its commas, so the pieces are
                    // joined again; a quoted list came whole in field 4. Substitution then
                    // precedes the final split, so the commas in a replaced string separate paths
                    // too.
                    for (size_t i = 5; i < fields.size(); ++i)
                        value += "," + fields[i];
                    std::vector<std::string> paths = Fields(Substitute(value, line.Number));
                    for (size_t role = 0; role < paths.size(); ++role) {
                        if (role >= static_cast<size_t>(CursorRoleCount)) {
                            Skip(vcl::Format(
                                "%s line %d: the scheme names %zu cursors; those after the %d roles "
                                "Windows knows are passed over",
                                FSetupName.c_str(), line.Number, paths.size(), CursorRoleCount));
                            break;
                        }
                        // The position in the list is the role: the first path is for Arrow, the
                        // second for Help.
                        Assign(static_cast<TCursorRole>(role), paths[role], line.Number);
                    }
                } else if (key == "control panel\\cursors" && fields.size() >= 5) {
                    std::string role = vcl::LowerCase(Substitute(fields[2], line.Number));
                    for (int r = 0; r < CursorRoleCount; ++r)
                        if (role == vcl::LowerCase(RoleTable()[static_cast<size_t>(r)].Name))
                            Assign(
                                static_cast<TCursorRole>(r), Substitute(fields[4], line.Number), line.Number);
                }
            }
        // Not reported when single role values have supplied cursors without a scheme.
        if (!haveScheme && FTheme.Cursors.empty())
            Skip(FSetupName + ": no cursor scheme (HKCU, \"Control Panel\\Cursors\\Schemes\") found");
    }

    // Reports files that the setup file installs but gives no role, which may point to a cursor
    // left out of the scheme by mistake.
    void NoteUnusedCopies()
    {
        std::set<std::string> used;
        for (const TThemeCursor& cursor : FTheme.Cursors)
            used.insert(vcl::LowerCase(cursor.File));
        for (const TLine& line : Section("defaultinstall")) {
            size_t equals = line.Text.find('=');
            if (equals == std::string::npos
                || vcl::LowerCase(Trim(line.Text.substr(0, equals))) != "copyfiles")
                continue;
            for (const std::string& name : Fields(line.Text.substr(equals + 1))) {
                // In CopyFiles a name after '@' is a single file, not a section to look up.
                if (name.empty() || name[0] == '@')
                    continue;
                if (FSetup.Sections.count(vcl::LowerCase(name)) == 0) {
                    Skip(vcl::Format("%s line %d: CopyFiles names [%s], which the file does not have",
                        FSetupName.c_str(), line.Number, name.c_str()));
                    continue;
                }
                for (const TLine& copy : Section(vcl::LowerCase(name))) {
                    // The first field of a copy line is the name of the installed file; further
                    // fields do not matter here.
                    std::string file = Unquote(Fields(copy.Text)[0]);
                    if (!file.empty() && used.count(vcl::LowerCase(file)) == 0)
                        Skip(vcl::Format("%s line %d: '%s' is copied but the scheme gives it no role",
                            FSetupName.c_str(), copy.Number, file.c_str()));
                }
            }
        }
    }

    TWindowsTheme& FTheme;
    std::map<std::string, std::string> FFiles;
    TSetupFile FSetup;
    std::string FSetupName;
};

std::string Slurp(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    // Throws instead of returning an empty text, so an unreadable setup file is not taken for an
    // empty one.
    if (!in)
        throw vcl::Exception("cannot read " + fileName);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// The role must be a row of the table, as the index is not checked. The returned pointer stays
// valid, because the table is static and constant.
const char* RoleName(TCursorRole role)
{
    return RoleTable()[static_cast<size_t>(role)].Name;
}

// Empty for Pin and Person, which have no X names in the table.
const std::vector<const char*>& XCursorNames(TCursorRole role)
{
    return RoleTable()[static_cast<size_t>(role)].XNames;
}

TWindowsTheme ReadWindowsTheme(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        throw vcl::Exception("'" + folder + "' is no folder that can be read");
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        std::string path = folder;
        path += '/';
        path += name;
        struct stat info { };
        // stat follows symbolic links, so a link to a regular file counts. An entry that cannot be
        // examined is passed over.
        if (name != "." && name != ".." && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order. Sorting makes the choice of setup file repeatable, and also
    // decides which file is kept when two names differ only in case: emplace keeps the first, so
    // Arrow.cur wins over arrow.cur.
    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> files;
    std::vector<std::string> setups;
    for (const std::string& name : names) {
        files.emplace(vcl::LowerCase(name), name);
        if (vcl::LowerCase(name).ends_with(".inf"))
            setups.push_back(name);
    }
    TWindowsTheme theme;
    if (!setups.empty()) {
        // install.inf where there are several, as the usual name of a cursor set's setup file.
        auto chosen = std::find_if(setups.begin(), setups.end(),
            [](const std::string& n) { return vcl::LowerCase(n) == "install.inf"; });
        theme.SetupFile = chosen != setups.end() ? *chosen : setups.front();
        for (const std::string& other : setups)
            if (other != theme.SetupFile)
                theme.Skipped.push_back(other + ": another setup file; " + theme.SetupFile + " was read");
        TSetupReader(theme, files).Read(theme.SetupFile, Slurp(folder + "/" + theme.SetupFile));
    }
    // Cursors from a setup file are never mixed with guesses by name: a single assigned role is
    // enough to skip this step.
    if (theme.Cursors.empty()) {
        if (!setups.empty())
            theme.Skipped.push_back(
                theme.SetupFile + ": it gives no cursor a role; the usual file names were taken");
        for (int role = 0; role < CursorRoleCount; ++role)
            for (const char* stem : RoleTable()[static_cast<size_t>(role)].UsualStems) {
                // Both endings are tried for one stem before the next stem. The map is sorted, so
                // arrow.ani is found before arrow.cur when the folder has both.
                auto found = std::find_if(files.begin(), files.end(), [&](const auto& file) {
                    return file.first == std::string(stem) + ".ani"
                        || file.first == std::string(stem) + ".cur";
                });
                if (found != files.end()) {
                    theme.Cursors.push_back({ static_cast<TCursorRole>(role), found->second });
                    break;
                }
            }
    }
    if (theme.Cursors.empty())
        throw vcl::Exception("'" + folder
            + "' holds no cursor of a Windows cursor set (no setup file that names one, "
              "and none of the usual file names)");
    // Single role values in a setup file can come in any order; the result is always in role
    // order. No role occurs twice, so there are no ties.
    std::sort(theme.Cursors.begin(), theme.Cursors.end(),
        [](const TThemeCursor& a, const TThemeCursor& b) { return a.Role < b.Role; });
    return theme;
}

} // namespace anicursor
