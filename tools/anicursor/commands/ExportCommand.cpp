// anicursor export: images out of cursors, as PNG files, Xcursor files or a whole Xcursor theme.
#include "tools/anicursor/commands/ExportCommand.h"

#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"

namespace anicursor {

namespace {

constexpr const char* ExportUsage = "export png FILE -o DIR | export xcursor FILE... -o DIR | export theme "
                                    "WINDOWS_THEME_DIR -o DIR|--install [--name NAME] ...";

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
    "      index.theme inherits from Adwaita (--inherits NAME[,NAME...] for others), so that names\n"
    "      the set has no role for come from a complete theme.\n"
    "  export theme WINDOWS_THEME_DIR --install [--name NAME]\n"
    "      writes the theme into $XDG_DATA_HOME/icons/NAME (else ~/.local/share/icons/NAME) as -o\n"
    "      writes DIR (-o and --install do not go together), prints how GNOME, KDE and plain X select\n"
    "      it, and asks libXcursor's theme loader for left_ptr and watch of the theme there; when it\n"
    "      does not find them the theme stays installed and the exit status is 1. NAME and inherited\n"
    "      names are folder names: not empty, no '/', not '.' or '..'.\n"
    "  export theme ... --write-manifest FILE | --manifest FILE\n"
    "      writes the role of each file of the set as TOML (name, inherits, [roles] Arrow = \"...\");\n"
    "      without -o or --install only that. --manifest takes the roles from such a file instead of\n"
    "      install.inf; its files are names in WINDOWS_THEME_DIR, --name and --inherits go first.\n"
    "  In the folder of png and xcursor, a link where a file goes is replaced by the file; a link\n"
    "  at DIR itself is refused.\n"
    "  Install a theme by copying DIR to ~/.icons/NAME (or ~/.local/share/icons/NAME).",
    &RunExport });

} // namespace

} // namespace anicursor
