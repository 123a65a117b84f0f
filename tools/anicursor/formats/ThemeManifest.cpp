/*
 * Reads and writes the TOML text that maps the roles of a Windows cursor set to files.
 * ReadThemeManifest loads a bounded regular file and hands its text to ParseThemeManifest, which
 * accepts three top-level keys and leaves the roles table to ReadRoles. Values are copied out of
 * the parsed table, so the manifest does not depend on it. Problems end in a vcl::Exception that
 * names the file and, where one is known, the line. ThemeManifestText writes the same form back.
 */
#include "tools/anicursor/formats/ThemeManifest.h"

#include "platform/Classes/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

namespace anicursor {

namespace {

std::string Where(const std::string& fileName, const toml::source_region& source)
{
    return vcl::Format("%s line %u", fileName.c_str(), static_cast<unsigned>(source.begin.line));
}

// Numbers, dates, tables and the like are refused and not converted: name = 5 raises an exception
// with the line of the value. The string is returned as a copy and outlives the table.
std::string TextValue(const std::string& fileName, const toml::key& key, const toml::node& value)
{
    if (!value.is_string()) {
        std::ostringstream type;
        type << value.type();
        throw vcl::Exception(Where(fileName, value.source()) + ": " + std::string(key.str())
            + " is to be a text in quotes, not a " + type.str());
    }
    return value.as_string()->get();
}

// toml++ keeps a table sorted by key, so the files come in the order of their keys and not in that
// of the lines in the file.
std::vector<TRoleFile> ReadRoles(const std::string& fileName, const toml::table& roles)
{
    std::vector<TRoleFile> files;
    std::set<TCursorRole> given;
    for (const auto& [key, value] : roles) {
        std::optional<TCursorRole> role = RoleNamed(std::string(key.str()));
        if (!role)
            throw vcl::Exception(Where(fileName, key.source()) + ": '" + std::string(key.str())
                + "' is no role of a Windows cursor set (Arrow, Help, AppStarting, Wait, Crosshair, IBeam, "
                  "NWPen, No, SizeNS, SizeWE, SizeNWSE, SizeNESW, SizeAll, UpArrow, Hand, Pin, Person)");
        // The parser itself refuses a key written twice, so this catches two different keys for
        // which RoleNamed gives the same role.
        if (!given.insert(*role).second)
            throw vcl::Exception(
                Where(fileName, key.source()) + ": the " + RoleName(*role) + " role is given twice");
        // The place of the value is stored with the entry, so its line is still known once the
        // table is gone.
        files.push_back({ *role, TextValue(fileName, key, value), Where(fileName, value.source()) });
    }
    return files;
}

// Lets toml++ add the quotes and escapes, so that a name holding a quote or a backslash still
// parses when the manifest is read back.
std::string TomlText(const std::string& text)
{
    std::ostringstream out;
    out << toml::value<std::string>(text);
    return out.str();
}

} // namespace

TThemeManifest ParseThemeManifest(const std::string& text, const std::string& fileName)
{
    toml::table table;
    try {
        table = toml::parse(std::string_view(text), std::string_view(fileName));
    } catch (const toml::parse_error& error) {
        // Turns the parser's own exception into the kind that the rest of this code raises,
        // keeping line and column.
        throw vcl::Exception(vcl::Format("%s line %u, column %u: %s", fileName.c_str(),
            static_cast<unsigned>(error.source().begin.line),
            static_cast<unsigned>(error.source().begin.column), std::string(error.description()).c_str()));
    }
    TThemeManifest manifest;
    bool haveRoles = false;
    for (const auto& [key, value] : table) {
        if (key.str() == "name") {
            manifest.Name = TextValue(fileName, key, value);
        } else if (key.str() == "inherits") {
            manifest.Inherits = TextValue(fileName, key, value);
        } else if (key.str() == "roles") {
            if (!value.is_table())
                throw vcl::Exception(Where(fileName, key.source())
                    + ": roles is to be a table, [roles] with a line Arrow = \"FILE\" and the like for each "
                      "role");
            manifest.Roles = ReadRoles(fileName, *value.as_table());
            haveRoles = true;
        } else {
            // An unknown key is an error and not skipped, so a slip such as "inherit" does not
            // quietly lose its setting.
            throw vcl::Exception(Where(fileName, key.source()) + ": '" + std::string(key.str())
                + "' is not a key of a theme manifest (name, inherits and the table [roles])");
        }
    }
    // Covers both a missing [roles] and one without lines. A missing name or inherits is no error
    // and leaves that field empty.
    if (!haveRoles || manifest.Roles.empty())
        throw vcl::Exception(fileName
            + ": the manifest gives no role a file (a table [roles] with Arrow = \"FILE\" and the like)");
    return manifest;
}

TThemeManifest ReadThemeManifest(const std::string& fileName)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one; neither matters for the regular files accepted
    // below.
    int handle = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        throw vcl::Exception(
            vcl::Format("Cannot open file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
    struct stat info { };
    // Asks about the open handle and not the path, so the answer holds for the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        throw vcl::Exception("'" + fileName + "' is no regular file");
    }
    // A file of exactly 1048576 bytes still passes; the message shows the limit shifted down to
    // whole MiB, here 1.
    if (static_cast<uint64_t>(info.st_size) > MaxManifestBytes) {
        ::close(handle);
        throw vcl::Exception(vcl::Format("'%s' is larger than the %zu MiB that a manifest may have",
            fileName.c_str(), MaxManifestBytes >> 20));
    }
    std::string text;
    for (;;) {
        char buffer[65536];
        ssize_t got = ::read(handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The text of the error is taken before close, which may change errno.
            std::string why = std::strerror(errno);
            ::close(handle);
            throw vcl::Exception(vcl::Format("Cannot read \"%s\". %s", fileName.c_str(), why.c_str()));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked again while reading, since the file may grow after fstat or report a smaller
        // size than it delivers. The text can pass the limit by at most one buffer before it is
        // refused.
        if (text.size() > MaxManifestBytes) {
            ::close(handle);
            throw vcl::Exception(vcl::Format("'%s' is larger than the %zu MiB that a manifest may have",
                fileName.c_str(), MaxManifestBytes >> 20));
        }
    }
    ::close(handle);
    return ParseThemeManifest(text, fileName);
}

// Without cursors the result has an empty [roles], which ParseThemeManifest refuses; it also
// refuses a role that occurs twice in cursors.
std::string ThemeManifestText(
    const std::string& name, const std::string& inherits, const std::vector<TThemeCursor>& cursors)
{
    std::string text
        = "# The role of each file of the Windows cursor set, as anicursor export theme found it.\n"
          "# Edit it and give it back with --manifest FILE; files are names in the set's folder.\n";
    text += "name = " + TomlText(name) + "\n";
    // name and inherits have to stand before the [roles] header, because TOML counts every key
    // after a header as part of that table.
    text += "inherits = " + TomlText(inherits) + "\n\n[roles]\n";
    for (const TThemeCursor& cursor : cursors)
        text += std::string(RoleName(cursor.Role)) + " = " + TomlText(cursor.File) + "\n";
    return text;
}

} // namespace anicursor
