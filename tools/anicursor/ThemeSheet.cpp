/*
 * Lays out and paints one labelled cell per name of a cursor theme. Planning measures the names
 * and their problems, sizes the cells from the widest label and gets columns and rows from
 * SheetLook::GridOf. Drawing needs the same theme as planning, because cell i stands for name i
 * and the plan keeps only the grid. Names without a file are painted first; the rest are grouped
 * by file and painted at their own index, so the order of loading does not change the sheet.
 */
#include "tools/anicursor/ThemeSheet.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/SheetLook.h"
#include "tools/anicursor/StepPictures.h"
#include "tools/anicursor/formats/BitmapFont.h"

#include <algorithm>
#include <map>

namespace anicursor {

namespace {

// The same look as the sheet of a cursor's steps.
using namespace SheetLook;

// The most lines that LabelOf returns: the name, the alias or problem, and the size or the
// picture's problem. The cell height reserves this many, so a fourth line would run out of the
// cell.
constexpr int LabelLines = 3;
// Names longer than this (none of the standard ones) are cut, so that a cell stays narrow.
constexpr size_t LabelCharacters = 34;

std::string Cut(const std::string& text)
{
    // A text of 34 characters stays whole; one of 35 keeps its first 31 and gains three dots,
    // which is 34 again.
    return text.size() <= LabelCharacters ? text : text.substr(0, LabelCharacters - 3) + "...";
}

// The picture's pixel under the cell's pixel: the picture at its size when it fits, else shrunk
// to fit (nearest pixel), keeping its proportions.
struct TFit {
    int Width = 0;
    int Height = 0;
    double Scale = 1;
};

// A 96 x 48 picture in a side of 32 gets Scale 3 and becomes 32 x 16. Scale never falls below 1,
// so small pictures are not enlarged.
TFit FitOf(const TPicture& picture, int side)
{
    TFit fit { picture.Width, picture.Height, 1 };
    int longest = std::max(picture.Width, picture.Height);
    if (longest > side) {
        fit.Scale = static_cast<double>(longest) / side;
        // A thin picture keeps at least one pixel: 200 x 1 in a side of 32 has Scale 6.25, and its
        // height would otherwise round down to 0.
        fit.Width = std::max(1, static_cast<int>(picture.Width / fit.Scale));
        fit.Height = std::max(1, static_cast<int>(picture.Height / fit.Scale));
    }
    return fit;
}

void DrawCell(TPicture& sheet, const TThemeSheetPlan& plan, int index, const TPicture& picture,
    const std::vector<std::string>& label, bool problem)
{
    // Cells run left to right, then down: with 3 columns, index 7 is column 1 of row 2.
    const int x = (index % plan.Columns) * plan.CellWidth + Margin;
    const int y = (index / plan.Columns) * plan.CellHeight + Margin;
    const int side = plan.Size;
    // Only a one-pixel frame of this square stays visible, since the loop below paints the whole
    // side x side area inside it.
    Fill(sheet, x - 1, y - 1, side + 2, side + 2, Border);
    const TFit fit = FitOf(picture, side);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            // The checkerboard shows through transparent pixels and fills what a small picture
            // leaves free. A picture of width 0 leaves the whole cell checkered.
            uint32_t pixel = ((px / Checker) + (py / Checker)) % 2 == 0 ? Light : Dark;
            if (px < fit.Width && py < fit.Height) {
                // The clamp keeps a rounded product inside the picture, whose pixels are read
                // without a further check.
                int sx = std::min(picture.Width - 1, static_cast<int>(px * fit.Scale));
                int sy = std::min(picture.Height - 1, static_cast<int>(py * fit.Scale));
                pixel = Over(
                    picture.Argb[static_cast<size_t>(sy) * static_cast<size_t>(picture.Width) + sx], pixel);
            }
            sheet.Argb[static_cast<size_t>(y + py) * static_cast<size_t>(sheet.Width) + (x + px)] = pixel;
        }
    int lineY = y + side + 4;
    for (size_t line = 0; line < label.size(); ++line) {
        DrawText(sheet, x, lineY, label[line], problem && line > 0 ? Warning : Ink);
        lineY += LineHeight;
    }
}

// A problem of the name itself ends the label after two lines. Otherwise a name that is no alias
// gets an empty second line, so that the size line sits at the same height in every cell.
std::vector<std::string> LabelOf(const TThemeCursorName& name, const TThemePicture& picture)
{
    std::vector<std::string> label { Cut(name.Name) };
    if (!name.Problem.empty()) {
        label.push_back(Cut(name.Problem));
        return label;
    }
    label.push_back(name.IsAlias() ? Cut("alias of " + name.File) : std::string());
    if (!picture.Problem.empty())
        label.push_back(Cut(picture.Problem));
    else
        label.push_back(vcl::Format(
            "%d px, %d step%s", picture.NominalSize, picture.Steps, picture.Steps == 1 ? "" : "s"));
    return label;
}

} // namespace

TThemeSheetPlan PlanThemeSheet(const TXcursorThemeFolder& theme, int size, int columns)
{
    const int count = static_cast<int>(theme.Names().size());
    // The size line is known only once a file is loaded, so a sample text reserves its width here.
    int labelWidth = TextWidth("000 px, 0000 steps");
    for (const TThemeCursorName& name : theme.Names()) {
        labelWidth = std::max(labelWidth, TextWidth(Cut(name.Name)));
        labelWidth = std::max(
            labelWidth, TextWidth(name.IsAlias() ? Cut("alias of " + name.File) : Cut(name.Problem)));
    }
    TThemeSheetPlan plan;
    plan.Size = size;
    plan.CellWidth = std::max(size, labelWidth) + 2 * Margin;
    // This must match the steps in DrawCell, which starts the label 4 pixels below the picture and
    // moves down LineHeight for each line.
    plan.CellHeight = size + 4 + LabelLines * LineHeight + 2 * Margin;
    const SheetLook::TGrid grid
        = SheetLook::GridOf(count, plan.CellWidth, plan.CellHeight, columns, MaxSheetPixels, "names");
    plan.Columns = grid.Columns;
    plan.Rows = grid.Rows;
    plan.Pixels = grid.Pixels;
    return plan;
}

TThemeSheet DrawThemeSheet(const TThemeSheetPlan& plan, const TXcursorThemeFolder& theme)
{
    TThemeSheet sheet;
    sheet.Picture = { plan.Width(), plan.Height(), {} };
    // The buffer's length comes from Pixels, while DrawCell indexes it by the sheet's width and
    // height, so the three must agree.
    sheet.Picture.Argb.assign(static_cast<size_t>(plan.Pixels), Background);
    const std::vector<TThemeCursorName>& names = theme.Names();
    sheet.Cells.resize(names.size());
    std::map<std::string, std::vector<int>> cellsOfFile;
    const TThemePicture none;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const TThemeCursorName& name = names[static_cast<size_t>(i)];
        if (name.File.empty()) {
            DrawCell(sheet.Picture, plan, i, none.Picture, LabelOf(name, none), true);
            sheet.Cells[static_cast<size_t>(i)] = name.Name + ": " + name.Problem;
        } else {
            cellsOfFile[name.File].push_back(i);
        }
    }
    for (const auto& [file, cells] : cellsOfFile) {
        TThemePicture picture = LoadThemePicture(theme, file, plan.Size);
        for (int i : cells) {
            const TThemeCursorName& name = names[static_cast<size_t>(i)];
            DrawCell(
                sheet.Picture, plan, i, picture.Picture, LabelOf(name, picture), !picture.Problem.empty());
            sheet.Cells[static_cast<size_t>(i)] = name.Name
                + (name.IsAlias() ? " -> " + name.File : std::string())
                + (picture.Problem.empty() ? std::string() : ": " + picture.Problem);
        }
    }
    return sheet;
}

} // namespace anicursor
