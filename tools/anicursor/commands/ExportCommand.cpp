// anicursor export: images out of cursors, as PNG files, Xcursor files or a whole Xcursor theme.
#include "tools/anicursor/commands/ExportCommand.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"

#include <filesystem>
#include <sys/stat.h>

namespace anicursor {

// Routes the export command to one of its forms and holds the helpers those forms share. The
// registrar at the end hands the usage, the help text and RunExport to the command machinery;
// RunExport picks a form by the first argument, passes it the remaining ones and returns its exit
// status unchanged. A form such as ExportCss then calls back here, for its output folder through
// ExportFolder and for the name of each result through FileStem. The helpers keep no state between
// calls: failures come back as an exit status, an exception or false.
std::string FileStem(const std::string& file)
{
    std::string name = vcl::ExtractFileName(file);
    // Searched after the folder is cut off, so a dot in a folder's name does not count:
    // "set.v2/arrow" gives "arrow".
    size_t dot = name.rfind('.');
    // Only the last extension goes: "arrow.big.cur" becomes "arrow.big". A dot in first place is
    // kept, since cutting there would turn ".cur" into an empty name.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The arguments must be parsed already. exit is written only on the paths that return nothing, so
// a caller returns it just then, as ExportCss does, and otherwise keeps its own value.
std::optional<std::string> ExportFolder(
    const TArguments& arguments, const char* usage, const char* noInput, int& exit)
{
    // Both usage checks come before the disk is touched, so a mistyped command leaves no new
    // folder behind.
    if (arguments.Operands().empty()) {
        exit = UsageError(usage, noInput);
        return std::nullopt;
    }
    std::optional<std::string> folder = arguments.Value("-o");
    // An empty value (-o "") counts as no folder; accepted, it would make a caller's folder + "/"
    // + name point at the root of the file system.
    if (!folder || folder->empty()) {
        exit = UsageError(usage, "no output folder given (-o DIR)");
        return std::nullopt;
    }
    // The exception ends here as an exit status, because ExportCss calls this outside any try
    // block of its own.
    try {
        MakeOutputFolder(*folder);
    } catch (const std::exception& error) {
        exit = Refused(error.what());
        return std::nullopt;
    }
    return folder;
}

// Shortens the caller's own string, also when it goes on to throw, so that the caller continues
// with the path that was checked.
bool ReplacedFolderExists(std::string& folder, const char* what)
{
    // With a slash at its end, lstat would follow a link to its target and the link test below
    // would miss it. "out//" becomes "out", while "/" stays because the last character is never
    // removed.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat info { };
    // lstat describes the entry itself where stat would describe a link's target, so a dangling
    // link is also found here and refused instead of passing for a free name.
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    // A link would fail the folder test below as well, since lstat does not report it as a folder;
    // testing it first gives the user the real reason.
    if (S_ISLNK(info.st_mode))
        throw vcl::Exception("'" + folder + "' is a symbolic link; " + what
            + " is written only in place of a folder, never through a link");
    if (!S_ISDIR(info.st_mode))
        throw vcl::Exception("'" + folder + "' exists and is no folder");
    return true;
}

// Expects a path known to be a folder: for a regular file the library call tells whether its size
// is zero.
bool IsEmptyFolder(const std::string& folder)
{
    std::error_code error;
    // The overload with an error code reports failure there instead of throwing. The call stands
    // left of && so that error is filled in before it is read.
    return std::filesystem::is_empty(folder, error) && !error;
}

namespace {

// Shown while no form is chosen yet; each form reports its own mistakes with its own, fuller usage
// text from the header. A new form needs an entry here, in the chain and both messages of
// RunExport, and in the help text.
constexpr const char* ExportUsage
    = "export png FILE -o DIR | export xcursor FILE... -o DIR | export theme "
      "WINDOWS_THEME_DIR -o DIR|--install [--name NAME] ... | export css FILE... -o DIR [--inline] | "
      "export windows XCURSOR... -o DIR | export windows-theme X_THEME_DIR -o DIR [--name NAME]";

int RunExport(const std::vector<std::string>& args)
{
    // Must come first: args[0] and args.begin() + 1 below need at least one argument.
    if (args.empty())
        return UsageError(
            ExportUsage, "say what to export: png, xcursor, theme, css, windows or windows-theme");
    // Drops the form's name, which a form would otherwise take for an input file: css a.cur -o out
    // arrives at ExportCss as a.cur -o out.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Whole words are compared, case included, so the order of the tests is free: "windows" does
    // not catch "windows-theme", and "PNG" is unknown.
    if (args[0] == "png")
        return ExportPng(rest);
    if (args[0] == "xcursor")
        return ExportXcursor(rest);
    if (args[0] == "theme")
        return ExportTheme(rest);
    if (args[0] == "css")
        return ExportCss(rest);
    if (args[0] == "windows")
        return ExportWindows(rest);
    if (args[0] == "windows-theme")
        return ExportWindowsTheme(rest);
    // An option placed before the form also ends here: "--inline css" is reported as the unknown
    // export '--inline'.
    return UsageError(
        ExportUsage, "unknown export '" + args[0] + "' (png, xcursor, theme, css, windows or windows-theme)");
}

// Constructed during static initialization, and nothing in this file uses it by name afterwards.
// The help text repeats limits that the code holds elsewhere, such as the 1 MiB of
// MaxEmbeddedStylesheet and the 32 of StandardSide in the css export, so a change there has to be
// made here by hand.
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
    "  export css FILE... -o DIR [--inline]\n"
    "      writes NAME.css per cursor into DIR (NAME its file's name without the extension, each\n"
    "      character outside A-Z a-z 0-9 _ - as _, with a leading _ where it would not be a CSS name):\n"
    "      the class .NAME shows the cursor on any element that has it, animated by @keyframes NAME\n"
    "      at the file's rates (1/60 s a jiffy), each frame with its hotspot, image-set() where the\n"
    "      file has an image of twice the size, auto as the fallback. The frames are PNG files\n"
    "      beside it (NAME-FRAME.png, NAME-FRAME-SIZE.png), or with --inline data URIs in it (a\n"
    "      stylesheet over 64 MiB is refused). index.html shows every cursor in a box of its class,\n"
    "      with --inline holding the stylesheets up to 1 MiB. Browsers ignore cursor images over\n"
    "      128 x 128: the stored image nearest 32 x 32 within it is taken, a frame without one is\n"
    "      scaled (said on stderr). Two cursors of one NAME: the second is refused. A link where a\n"
    "      file goes is replaced by the file; a link at DIR itself is refused.\n"
    "  --sizes N,N,... (xcursor, theme, windows, windows-theme) adds every listed nominal size\n"
    "      (1 to 256) to each cursor, made from each step's picture nearest above it (else its\n"
    "      largest), its hotspot scaled.\n"
    "      --filter lanczos3|mitchell|bilinear|nearest|auto resamples in premultiplied space (auto:\n"
    "      nearest for small pixel art, at most 32 px, clear or opaque, at most 64 colours, enlarged\n"
    "      by a whole factor; Lanczos-3 otherwise). --shadow puts a soft black shadow under every\n"
    "      image: --shadow-opacity 0.4 (or 40%), --shadow-blur 3 (radius), --shadow-offset 2 (or X,Y),\n"
    "      in pixels of the 32 px size, scaled with each size; the image grows only where the shadow\n"
    "      would be cut.\n"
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
