/*
 * Builds the setup file with which Windows installs a cursor scheme, as bytes ready to be written.
 * WindowsSetupFile sorts the cursors by role, then refers to folder and files through %KEY% names
 * that its [Strings] section defines at the end. Quoted guards literal texts, and
 * WindowsFolderName turns the scheme's name into a folder name. The result stays as it is when it
 * is pure ASCII and otherwise becomes UTF-16 with a byte order mark; CodePoints does the decoding
 * for that and for the folder name.
 */
#include "tools/anicursor/formats/WindowsSetupWrite.h"

#include <array>
#include <optional>
#include <string_view>

namespace anicursor {

namespace {

// A text in double quotes as a setup file writes it: a quote doubled, and a percent sign
// doubled so that it is not taken for a %KEY%.
std::string Quoted(const std::string& text)
{
    // The text 50% "x" comes out as "50%% ""x""". A text meant to contain a working %KEY% must not
    // pass through here.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '%')
            out += c;
        out += c;
    }
    return out + "\"";
}

// The code points of UTF-8 text; a byte that starts no character stands for U+FFFD.
std::vector<char32_t> CodePoints(const std::string& utf8)
{
    std::vector<char32_t> codes;
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The high bits of the first byte tell the length: 0xC3 shifted by 5 is 6, so two bytes. A
        // continuation byte in this place gives 0.
        size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6    ? 2
            : (lead >> 4) == 0xE    ? 3
            : (lead >> 3) == 0x1E   ? 4
                                    : 0;
        char32_t code = length == 1 ? lead
            : length == 2           ? lead & 0x1F
            : length == 3           ? lead & 0x0F
                                    : lead & 0x07;
        // A character cut off by the end of the text is not whole, and the loop then reads nothing
        // beyond the end.
        bool whole = length > 0 && i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            // Each further byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 0x29, which
            // is U+00E9.
            code = code << 6 | (next & 0x3F);
        }
        // Surrogates are refused because they would go into UTF-16 as broken halves. Only one byte
        // is passed over, so a good character after a bad byte survives: C3 41 gives U+FFFD and
        // then 'A'.
        if (!whole || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        codes.push_back(code);
        i += length;
    }
    return codes;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    // The number of bytes after the first, which also picks the lead. U+20AC has two: E0 | 2 gives
    // E2, then follow 82 and AC.
    int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static constexpr unsigned char Leads[] = { 0, 0xC0, 0xE0, 0xF0 };
    out += static_cast<char>(Leads[tail] | (code >> (6 * tail)));
    for (int k = tail - 1; k >= 0; --k)
        out += static_cast<char>(0x80 | ((code >> (6 * k)) & 0x3F));
}

std::string Utf16LittleEndian(const std::string& utf8)
{
    // The byte order mark in little-endian order, by which Windows recognizes the file as UTF-16.
    std::string out = "\xFF\xFE";
    auto unit = [&out](char32_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    };
    for (char32_t code : CodePoints(utf8)) {
        if (code < 0x10000) {
            unit(code);
        } else {
            // Codes above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
            // upper part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

std::string WindowsFolderName(const std::string& utf8)
{
    std::string out;
    size_t characters = 0;
    for (char32_t code : CodePoints(utf8)) {
        // The limit counts code points, not bytes, so no character is cut in half.
        if (characters == 64)
            break;
        // Codes outside ASCII are looked up as 0, which is not in the list. Cast directly, U+013A
        // would shrink to 0x3A and be taken for a colon.
        bool kept = code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0)
            && std::string_view("<>:\"/\\|?*%").find(static_cast<char>(code < 0x80 ? code : 0))
                == std::string_view::npos;
        if (!kept)
            code = '_';
        ++characters;
        AppendUtf8(out, code);
    }
    // Windows drops trailing dots and blanks from a folder's name.
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    // A name that was empty or made only of dots and blanks has nothing left by now and gets a
    // fixed name.
    if (out.empty() || out == "." || out == "..")
        out = "Cursors";
    return out;
}

std::string WindowsSetupFile(const std::string& schemeName, const std::vector<TThemeCursor>& cursors)
{
    // One place per role, so the order of the cursors does not matter; if a role comes twice, the
    // later file wins.
    std::array<std::optional<std::string>, CursorRoleCount> files;
    for (const TThemeCursor& cursor : cursors)
        files[static_cast<size_t>(cursor.Role)] = cursor.File;
    // Windows before 10 knows the first 15 roles; the scheme names Pin and Person only where the
    // set has them.
    int roles
        = files[static_cast<size_t>(TCursorRole::Pin)] || files[static_cast<size_t>(TCursorRole::Person)]
        ? CursorRoleCount
        : CursorRoleCount - 2;
    // For Arrow this gives %10%\%CUR_DIR%\%Arrow%, where 10 stands for the Windows folder and the
    // other two are keys of [Strings]. A role without a file gives an empty text, so no undefined
    // key is used.
    auto path = [&](int role) {
        return files[static_cast<size_t>(role)]
            ? "%10%\\%CUR_DIR%\\%" + std::string(RoleName(static_cast<TCursorRole>(role))) + "%"
            : std::string();
    };
    std::string scheme;
    // A scheme's paths are told apart by position alone, so a missing role still gets its comma:
    // with no second file the list begins "first,,third".
    for (int role = 0; role < roles; ++role)
        scheme += (role == 0 ? "" : ",") + path(role);

    std::string text;
    text += "; The Windows cursor scheme " + Quoted(schemeName) + ", made by anicursor.\r\n";
    text += "; Right-click this file and choose Install: the cursors are copied into the Windows\r\n";
    text += "; folder's Cursors, the scheme is added to the mouse pointer settings and made the\r\n";
    text += "; current one.\r\n\r\n";
    text += "[Version]\r\nsignature=\"$CHICAGO$\"\r\n\r\n";
    text += "[DefaultInstall]\r\nCopyFiles = Scheme.Cur\r\nAddReg = Scheme.Reg, Wreg\r\n\r\n";
    text += "[DestinationDirs]\r\nScheme.Cur = 10,\"%CUR_DIR%\"\r\n\r\n";
    // The scheme is put between plain quotes and not through Quoted, which would double its
    // percent signs and keep the keys from being replaced.
    text += "[Scheme.Reg]\r\nHKCU,\"Control Panel\\Cursors\\Schemes\",\"%SCHEME_NAME%\",,\"" + scheme
        + "\"\r\n\r\n";
    // The current cursors: a role the set has not gets the system's own back.
    text += "[Wreg]\r\nHKCU,\"Control Panel\\Cursors\",,0x00020000,\"%SCHEME_NAME%\"\r\n";
    // Runs over all roles, even where the scheme leaves out Pin and Person, so that those two do
    // not keep a cursor from an earlier scheme.
    for (int role = 0; role < CursorRoleCount; ++role)
        text += std::string("HKCU,\"Control Panel\\Cursors\",") + RoleName(static_cast<TCursorRole>(role))
            + ",0x00020000,\"" + path(role) + "\"\r\n";
    text += "HKCU,\"Control Panel\\Cursors\",\"Scheme Source\",0x00010001,1\r\n\r\n";
    text += "[Scheme.Cur]\r\n";
    for (const auto& file : files)
        if (file)
            text += Quoted(*file) + "\r\n";
    text += "\r\n[Strings]\r\n";
    // Only the folder gets the cleaned and shortened name; SCHEME_NAME keeps the full one, which
    // the user sees in the pointer settings.
    text += "CUR_DIR = " + Quoted("Cursors\\" + WindowsFolderName(schemeName)) + "\r\n";
    text += "SCHEME_NAME = " + Quoted(schemeName) + "\r\n";
    // The keys must be spelled exactly as in path above, hence RoleName in both places.
    for (int role = 0; role < CursorRoleCount; ++role)
        if (files[static_cast<size_t>(role)])
            text += std::string(RoleName(static_cast<TCursorRole>(role))) + " = "
                + Quoted(*files[static_cast<size_t>(role)]) + "\r\n";
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // The UTF-16 form holds zero bytes, so the result must be written by its size and without any
    // translation of line ends.
    return ascii ? text : Utf16LittleEndian(text);
}

} // namespace anicursor
