#pragma once

// The cursors of an X cursor theme folder as a viewer sees them: every name of its cursors/
// folder (or of the folder itself, when it holds the cursor files), each alias with the file it
// stands for, and one picture of a name's cursor read with the Xcursor reader. Only
// the folder's own regular files are read: a link stands for the file of the folder it leads
// to, and a link out of the folder, to no file or in a ring is a name without a picture.

#include "tools/anicursor/formats/ImageFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace anicursor {

// No real theme comes near these: Adwaita has 124 names, its largest file 4 MB.
constexpr size_t MaxThemeNames = 4096;
constexpr int64_t MaxThemeFileBytes = int64_t { 64 } << 20;
// A picture larger than this on either side is not drawn.
constexpr int MaxThemePictureSide = 1024;

struct TThemeCursorName {
    std::string Name;
    // The file of the folder that the name shows: the name itself, or where its links lead.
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
