#pragma once

// The cursors of an X cursor theme folder as a viewer sees them: every name of its cursors/
// folder (or of the folder itself, when it holds the cursor files), each alias with the file it
// stands for, and one picture of a name's cursor read with the Xcursor reader. Only the theme's
// own regular files are read: a link stands for the file of the theme it leads to, and a link
// out of the theme, to no file or in a ring is a name without a picture. Also the theme's
// index.theme and the themes it inherits from, as export windows-theme takes them.

#include "tools/anicursor/formats/ImageFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace anicursor {

// No real theme comes near these: Adwaita has 124 names, its largest file 4 MB.
constexpr size_t MaxThemeNames = 4096;
constexpr int64_t MaxThemeFileBytes = int64_t { 64 } << 20;
// A picture larger than this on either side is not drawn.
constexpr int MaxThemePictureSide = 1024;

// The themes a theme may pull in through Inherits=, itself counted.
constexpr size_t MaxInheritedThemes = 16;

// An X cursor theme: its folder, its name and the themes it inherits from, as index.theme's
// [Icon Theme] group says them (Name=, Inherits=, the file read up to 1 MiB, through links).
struct TXcursorTheme {
    // The theme's folder with every link in it resolved; its cursors are read only from inside it.
    std::string Root;
    // The name of the folder it was found as.
    std::string FolderName;
    // From index.theme; empty where it says none.
    std::string Name;
    std::vector<std::string> Inherits;
};

// Nothing when the folder is none that can be read. What of index.theme is passed over is said
// in skipped.
std::optional<TXcursorTheme> OpenXcursorTheme(const std::string& folder, std::vector<std::string>& skipped);
// The theme and the themes it inherits from, depth first as libXcursor takes them, each once and
// at most MaxInheritedThemes: an inherited theme is looked for beside the theme, then where
// libXcursor looks ($XCURSOR_PATH, else its usual folders).
std::vector<TXcursorTheme> XcursorThemeChain(const TXcursorTheme& theme, std::vector<std::string>& skipped);

// Where a name of a theme leads. A link is followed while it stays inside the theme: each link
// is taken where it points from its own folder, a link that points out of the theme is not
// followed, and the file that the links end at must lie inside the theme too.
enum class TThemeLinkEnd { File, Absent, Nothing, Ring, OutOfTheme, NoRegularFile };
struct TThemeFile {
    TThemeLinkEnd End = TThemeLinkEnd::Absent;
    // The real path that the links end at (File, NoRegularFile), or that leaves the theme.
    std::string Path;
};
// root is the theme's folder without links (TXcursorTheme::Root), path a name inside it.
TThemeFile FollowThemeLinks(const std::string& root, const std::string& path);

struct TThemeCursorName {
    std::string Name;
    // The file of the folder that the name shows: the name itself, or where its links lead
    // (from the cursors folder: "left_ptr", or "../other/left_ptr" elsewhere in the theme).
    // Empty when the name shows none; Problem then says why.
    std::string File;
    std::string Problem;

    bool IsAlias() const { return !File.empty() && File != Name; }
};

class TXcursorThemeFolder {
public:
    // Raises vcl::Exception when the folder cannot be read, holds no cursor name, or holds more
    // than MaxThemeNames.
    explicit TXcursorThemeFolder(const std::string& folder);
    ~TXcursorThemeFolder();
    TXcursorThemeFolder(const TXcursorThemeFolder&) = delete;
    TXcursorThemeFolder& operator=(const TXcursorThemeFolder&) = delete;

    // The folder that holds the cursor files: DIR/cursors, or DIR itself.
    const std::string& CursorsFolder() const { return FCursorsFolder; }
    // Sorted by name.
    const std::vector<TThemeCursorName>& Names() const { return FNames; }
    // The cursors folder, held open so that its files are read from the folder that was listed.
    int Handle() const { return FHandle; }

private:
    std::string FCursorsFolder;
    int FHandle = -1;
    std::vector<TThemeCursorName> FNames;
};

struct TThemePicture {
    // Empty (0 x 0) when the file gave none; Problem then says why.
    TPicture Picture;
    // The nominal size of the images read and how many steps the cursor has at it.
    int NominalSize = 0;
    int Steps = 0;
    std::string Problem;
};

// The first image of the file's nominal size nearest size, unpremultiplied, as the Xcursor
// reader (ReadXcursorBytes) reads it from the file's bytes; a file that it refuses gives no
// picture and a short reason ("no xcursor file").
TThemePicture LoadThemePicture(const TXcursorThemeFolder& folder, const std::string& file, int size);

} // namespace anicursor
