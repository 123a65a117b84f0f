#pragma once

// The picture that sheet --theme makes of an X cursor theme: one labelled cell per cursor name,
// in name order, each showing the first step of the cursor at one nominal size. An alias has
// its own cell, labelled with the name it stands for, and shows that cursor. The sheet is
// planned before any file is read and checked against MaxSheetPixels; then each file is read
// once, for all the names that show it, so that one cursor's images are held at a time.

#include "tools/anicursor/formats/ImageFiles.h"
#include "tools/anicursor/formats/XcursorTheme.h"

#include <string>
#include <vector>

namespace anicursor {

struct TThemeSheetPlan {
    // The nominal size asked for, and the side of every cell's picture: larger images are
    // shrunk to it, smaller ones drawn at their size.
    int Size = 0;
    int CellWidth = 0;
    int CellHeight = 0;
    int Columns = 0;
    int Rows = 0;
    int64_t Pixels = 0;

    int Width() const { return Columns * CellWidth; }
    int Height() const { return Rows * CellHeight; }
};

// columns 0 lets the sheet choose. Raises vcl::Exception when the sheet would pass
// MaxSheetPixels.
TThemeSheetPlan PlanThemeSheet(const TXcursorThemeFolder& theme, int size, int columns);

struct TThemeSheet {
    TPicture Picture;
    // Per name, in the order of the cells: "NAME", "NAME -> FILE" or "NAME: PROBLEM".
    std::vector<std::string> Cells;
};
TThemeSheet DrawThemeSheet(const TThemeSheetPlan& plan, const TXcursorThemeFolder& theme);

} // namespace anicursor
