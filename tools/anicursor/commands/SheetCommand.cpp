// anicursor sheet: one picture of every step of a cursor, in order, each on a checkerboard
// and labelled with its step, frame and rate.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/StepPictures.h"
#include "tools/anicursor/ThemeSheet.h"
#include "tools/anicursor/formats/XcursorTheme.h"

#include <cstdio>

namespace anicursor {

namespace {

constexpr const char* SheetUsage = "sheet FILE -o OUT.png [--size N] [--columns C] | sheet --theme DIR -o "
                                   "OUT.png [--size N] [--columns C]";
// Bounds --size in both forms of the command, since RunSheet checks it before it turns to the
// theme or the file.
constexpr int MaxSize = 1024;
// The nominal size of a theme's sheet unless --size says another.
constexpr int ThemeSheetSize = 32;

// Opens the theme, plans the sheet, draws it and writes it, in that order; an exception at any
// stage ends in Refused with the folder's name. size and columns may be 0, meaning not given: size
// is replaced here, while columns goes to PlanThemeSheet as it is.
int RunThemeSheet(const std::string& folder, const std::string& output, int size, int columns)
{
    try {
        TXcursorThemeFolder theme(folder);
        TThemeSheetPlan plan = PlanThemeSheet(theme, size != 0 ? size : ThemeSheetSize, columns);
        TThemeSheet sheet = DrawThemeSheet(plan, theme);
        // The picture is written before anything is listed, so a write that throws prints no list
        // of cells.
        WriteOutputFile(output, EncodePngRgba(sheet.Picture));
        // With the picture itself on standard output, the listing would mix text into the PNG
        // bytes, so it is left out.
        if (IsStandardOutput(output))
            return ExitOk;
        // The counts come from two places: the number of names from the drawn sheet, the size and
        // grid from the plan, which holds the size after the default was applied.
        std::printf("sheet of %s in %s: %zu names at %d px, %d x %d cells\n",
            PrintableText(theme.CursorsFolder()).c_str(), PrintableText(output).c_str(), sheet.Cells.size(),
            plan.Size, plan.Columns, plan.Rows);
        for (const std::string& cell : sheet.Cells)
            std::printf("  %s\n", PrintableText(cell).c_str());
    } catch (const std::exception& error) {
        return Refused(folder + ": " + error.what());
    }
    return ExitOk;
}

// Checks the arguments of both forms together, then either hands over to RunThemeSheet or loads
// the one cursor file and draws its steps.
int RunSheet(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--size", "--columns", "--theme" });
    if (!arguments.Parse(args))
        return UsageError(SheetUsage, arguments.Error());
    auto theme = arguments.Value("--theme");
    // This comes before the OneCursorFile check, which is made only without --theme because a
    // theme sheet has no file operand.
    if (theme && !arguments.Operands().empty())
        return UsageError(SheetUsage, "--theme DIR draws a theme's cursors; give no cursor file with it");
    if (theme && theme->empty())
        return UsageError(SheetUsage, "no theme folder given (--theme DIR)");
    if (!theme && !arguments.OneCursorFile())
        return UsageError(SheetUsage, arguments.Error());
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(SheetUsage, "no output file given (-o OUT.png, or -o - for standard output)");
    // 0 stands for "not given" in both. An explicit 0 is refused by the range checks below, so a 0
    // that gets past them always means that the option was absent.
    int size = 0, columns = 0;
    if (!arguments.Integer("--size", 0, size) || !arguments.Integer("--columns", 0, columns))
        return UsageError(SheetUsage, arguments.Error());
    if (arguments.Value("--size") && (size < 1 || size > MaxSize))
        return UsageError(SheetUsage, vcl::Format("--size is from 1 to %d", MaxSize));
    // The limit on columns holds for themes and single cursors alike.
    if (arguments.Value("--columns") && (columns < 1 || columns > 256))
        return UsageError(SheetUsage, "--columns is from 1 to 256");

    // The theme form leaves here, before UseHeadlessBackend and LoadCursorFile, which only the
    // single-file form calls.
    if (theme)
        return RunThemeSheet(*theme, *output, size, columns);
    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    // Failure to load is reported through an empty Cursor with the text in Error, so it is tested
    // here and not left to the handler below.
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    try {
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor, loaded.Read);
        // A size or column count of 0 goes to PlanSheet unchanged; unlike the theme form, no
        // default size is put in here.
        TSheetPlan plan = PlanSheet(*loaded.Cursor, frames, size, columns);
        // The sheet is drawn and encoded in full before WriteOutputFile is entered, so a failure
        // in either step happens before any writing starts.
        WriteOutputFile(*output, EncodePngRgba(DrawSheet(plan, frames)));
    } catch (const std::exception& error) {
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

const CommandRegistrar Registrar({ "sheet", SheetUsage,
    "draws every step of the cursor, in order, into one PNG picture.\n"
    "Each step is drawn on a checkerboard, so that its transparency shows, and labelled with its\n"
    "step number, the frame it shows, its rate in jiffies and the same in milliseconds (1/60 s a\n"
    "jiffy, as Windows animates it). Without --size each frame shows the image drawn at the standard\n"
    "size; with --size N the frame's image nearest to N x N, drawn at N x N. --columns C sets the\n"
    "number of columns. -o - writes the picture to standard output. A step that names a frame or a\n"
    "rate that the cursor lacks is labelled in red. A sheet holds at most 64 Mi pixels (59 steps at\n"
    "--size 1024, some 10,000 of 32 x 32): a cursor past that is refused before anything is drawn.\n"
    "sheet --theme DIR draws every cursor name of an X cursor theme (DIR/cursors, or DIR itself when\n"
    "it holds the cursor files), in name order, one labelled cell each: the first step of the cursor\n"
    "at the nominal size nearest 32 (or N), with its size and number of steps. An alias (a link) has\n"
    "its own cell, labelled with the name it stands for. The files are read with the strict Xcursor\n"
    "reader of export windows (a file it refuses is labelled with a short reason); only the theme's\n"
    "own files are read (links are followed while they stay inside DIR, as export windows-theme\n"
    "follows them; one out of it is labelled, not followed), a file over 64 MiB or an image over\n"
    "1024 px is labelled and not drawn, and a theme of more than 4096 names is refused. The cells\n"
    "are listed on standard output.",
    &RunSheet });

} // namespace

} // namespace anicursor
