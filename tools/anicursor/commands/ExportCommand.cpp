// anicursor export: images out of cursors, as PNG files, Xcursor files or a whole Xcursor theme.
#include "tools/anicursor/commands/ExportCommand.h"

#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"

namespace anicursor {

namespace {

constexpr const char* ExportUsage
    = "export png FILE -o DIR | export xcursor FILE... -o DIR | export theme "
      "WINDOWS_THEME_DIR -o DIR [--name NAME] | export windows XCURSOR... -o DIR | "
      "export windows-theme X_THEME_DIR -o DIR [--name NAME]";

int RunExport(const std::vector<std::string>& args)
{
    if (args.empty())
        return UsageError(ExportUsage, "say what to export: png, xcursor or theme");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "png")
        return ExportPng(rest);
    if (args[0] == "xcursor")
        return ExportXcursor(rest);
    if (args[0] == "theme")
        return ExportTheme(rest);
    if (args[0] == "windows")
        return ExportWindows(rest);
    if (args[0] == "windows-theme")
        return ExportWindowsTheme(rest);
    return UsageError(ExportUsage, "unknown export '" + args[0] + "' (png, xcursor or theme)");
}

const CommandRegistrar Registrar({ "export", ExportUsage,
    "gets the images out of cursors.\n"
    "  export png FILE -o DIR\n"
    "      writes every image of every frame of the cursor (.ani, .cur or .ico) into DIR as a PNG\n"
    "      with its transparency, named FRAME-WIDTHxHEIGHT-BITSbpp.png so that they sort by frame and\n"
    "      size, and index.json: each image's size, bits, hotspot and file, and each step's frame and\n"
    "      rate.\n"
    "  export xcursor FILE... -o DIR\n"
    "      writes one Xcursor file per cursor into DIR, named after it without its extension, for X11\n"
    "      and Wayland desktops: every image size of the cursor as one nominal size, each with its\n"
    "      hotspot, every step in sequence order with its rate in milliseconds (1/60 s a jiffy, as\n"
    "      Windows animates it).\n"
    "  export theme WINDOWS_THEME_DIR -o DIR [--name NAME]\n"
    "      converts a Windows cursor set (a folder with its install.inf, or the usual file names) into\n"
    "      an Xcursor theme in DIR: cursors/ with the standard X cursor names and their aliases\n"
    "      (left_ptr, watch, progress, text, hand2, ...) and index.theme. NAME defaults to the scheme\n"
    "      name of the setup file, else the folder's name. Says on stderr what it skipped and why.\n"
    "      Only the set's own regular files are read. The theme is made beside DIR and put in its\n"
    "      place whole: a theme already there is replaced, a folder that holds no theme and a link\n"
    "      at DIR or DIR/cursors are refused.\n"
    "  export windows XCURSOR... -o DIR\n"
    "      writes one Windows cursor per Xcursor file into DIR, named after the file: NAME.cur when\n"
    "      every nominal size holds one image, else NAME.ani, each frame an icon of every nominal\n"
    "      size. The images are 32-bit with straight alpha, each with its hotspot; rates are the\n"
    "      delays in jiffies of 1/60 s, and a \"seq \" entry is written only where frames repeat.\n"
    "      An image larger than 256 x 256, which Windows cannot show, refuses the file.\n"
    "      A link in DIR where a file goes is replaced by the file; a link at DIR is refused.\n"
    "  export windows-theme X_THEME_DIR -o DIR [--name NAME]\n"
    "      converts an Xcursor theme (its cursors/ and index.theme, the themes it inherits from\n"
    "      for the roles it lacks) into a Windows cursor set in DIR: one file per Windows role\n"
    "      (Arrow.cur, Wait.ani, ...) and install.inf, which installs the scheme NAME (default: the\n"
    "      theme's Name, else the folder's name) for the mouse control panel: right-click it and\n"
    "      choose Install. A cursor's links are followed only while they stay inside its theme.\n"
    "      The set is made beside DIR and put in its place whole: a set already there is\n"
    "      replaced, a folder that holds no set and a link at DIR are refused.\n"
    "  In the folder of png and xcursor, a link where a file goes is replaced by the file; a link\n"
    "  at DIR itself is refused.\n"
    "  Install a theme by copying DIR to ~/.icons/NAME (or ~/.local/share/icons/NAME).",
    &RunExport });

} // namespace

} // namespace anicursor
