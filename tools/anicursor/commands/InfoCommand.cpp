// anicursor info: what the reader takes from each file, one line per file.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorFile.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <cstdio>

namespace anicursor {

namespace {

// Prints one line on stdout for each file named on the command line, as text or, with --json, as a
// JSON object. RunInfo checks the arguments, selects the headless backend, then loads the files in
// turn and hands each result to JsonLine or TextLine. Both build on the same helpers for number
// lists, frame sizes and kind, so a value added to one form usually belongs in the other too. A
// file that fails to load still gets its line and does not stop the run; it only changes the exit
// status.
constexpr const char* InfoUsage = "info [--json] FILE...";

// The separator goes before each value but the first, so 3 and 5 with "," give "3,5", and an empty
// list gives an empty string that still fits between JSON brackets.
std::string JoinIntegers(const std::vector<int32_t>& values, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? separator : "") + std::to_string(values[i]);
    return out;
}

// The caller picks the clock by passing the conversion, which is applied to each rate on its own.
// By the figures in the help text, a rate of 6 is 84 ms for the component and 100 ms for the
// system loader.
std::string Milliseconds(const std::vector<int>& rates, uint32_t (*convert)(int), const char* separator)
{
    std::string out;
    for (size_t i = 0; i < rates.size(); ++i)
        out += (i ? separator : "") + std::to_string(convert(rates[i]));
    return out;
}

std::string ImageJson(const vcl::TIconImageSet& set, const vcl::TIconImageEntry& image)
{
    // A null Image marks an image that could not be read. It is tested before Png, so such an
    // entry is "unreadable" whatever Png says.
    std::string out = vcl::Format("{\"width\":%d,\"height\":%d,\"bit_count\":%d,\"format\":\"%s\",",
        image.Width, image.Height, image.BitCount,
        !image.Image    ? "unreadable"
            : image.Png ? "png"
                        : "bmp");
    // The hotspot key is present for icons too, as null, so every image object has it.
    out += set.Cursor() ? vcl::Format("\"hotspot\":{\"x\":%d,\"y\":%d}", image.HotspotX, image.HotspotY)
                        : std::string("\"hotspot\":null");
    // Drawn is compared with the image's own Index, so both must count from the same start within
    // the set.
    out += std::string(",\"drawn\":") + (image.Index == set.Drawn ? "true" : "false");
    if (!image.Image)
        out += ",\"error\":" + JsonString(image.Error);
    return out + "}";
}

// The text form of ImageJson. An unreadable image shows its size but no bit depth, and its error
// text appears only in the JSON form.
std::string ImageText(const vcl::TIconImageSet& set, const vcl::TIconImageEntry& image)
{
    std::string out = vcl::Format("%dx%d", image.Width, image.Height);
    out += image.Image ? vcl::Format("/%dbpp/%s", image.BitCount, image.Png ? "PNG" : "BMP") : "/unreadable";
    if (set.Cursor())
        out += vcl::Format("/hotspot=%d,%d", image.HotspotX, image.HotspotY);
    if (image.Index == set.Drawn)
        out += "/drawn";
    return out;
}

// Needs a loaded cursor, since the pointer is dereferenced unchecked; both callers return early
// when it is null. JSON nests the images inside their frame, while text lists all sizes first and
// the images after, as in "32x32 32x32 images frame0=32x32/4bpp/BMP/hotspot=0,0/drawn frame1=...".
std::string FrameSizes(const TLoadedCursor& loaded, bool json)
{
    const ANICursorList::TANICursor* cursor = loaded.Cursor.get();
    std::vector<vcl::TIconImageSet> images = ReadFrameImages(*cursor, loaded.Read);
    std::string out;
    for (int i = 0; i < cursor->FrameCount(); ++i) {
        const vcl::TIcon* icon = cursor->Frame(i);
        if (i)
            out += json ? "," : " ";
        if (!json) {
            out += vcl::Format("%dx%d", icon->Width(), icon->Height());
            continue;
        }
        out += vcl::Format("{\"width\":%d,\"height\":%d,\"images\":[", icon->Width(), icon->Height());
        // The image list may be shorter than the frame count; a frame beyond its end gets an empty
        // images array. The comma test below relies on the first image of a set having Index 0.
        if (static_cast<size_t>(i) < images.size())
            for (const vcl::TIconImageEntry& image : images[static_cast<size_t>(i)].Images)
                out += (image.Index ? "," : "") + ImageJson(images[static_cast<size_t>(i)], image);
        out += "]}";
    }
    if (!json) {
        out += " images";
        for (size_t i = 0; i < images.size(); ++i) {
            out += vcl::Format(" frame%zu=", i);
            // A hotspot holds a comma, so the images of a frame are apart by semicolons.
            for (const vcl::TIconImageEntry& image : images[i].Images)
                out += (image.Index ? ";" : "") + ImageText(images[i], image);
        }
    }
    return out;
}

const char* Kind(const TLoadedCursor& loaded)
{
    if (!loaded.Static)
        return "ani";
    // In the icon file header the type is a little-endian 16-bit field at offset 2, 1 for an icon
    // and 2 for a cursor, so its low byte is enough. The size is compared first to keep the index
    // inside the data; data too short for the field counts as "ico".
    const uint8_t* data = loaded.Cursor->DataBytes();
    // The type field of the icon file that is the one-step cursor's only frame.
    return static_cast<size_t>(loaded.Cursor->DataSize()) > OneStepFrameOffset + 2
            && data[OneStepFrameOffset + 2] == 2
        ? "cur"
        : "ico";
}

// The "error" key appears only when "ok" is false. The remaining keys are written out by hand in
// both branches, so a new key must be added to each.
std::string JsonLine(const std::string& file, const TLoadedCursor& loaded)
{
    const ANICursorList::TANICursor* cursor = loaded.Cursor.get();
    std::string line = "{\"file\":" + JsonString(file);
    if (cursor == nullptr) {
        // A refused file keeps every key, empty, so that readers of the lines need no cases.
        return line + ",\"ok\":false,\"error\":" + JsonString(loaded.Error)
            + ",\"title\":\"\",\"author\":\"\",\"steps\":0,\"default_rate\":0,\"rates\":[],\"sequence\":[],"
              "\"frames\":[],\"kind\":\"\",\"component_ms\":[],\"system_ms\":[]}";
    }
    // Title and author are converted to UTF-8 before they are quoted, because JSON text is UTF-8.
    return line + ",\"ok\":true,\"title\":" + JsonString(AnsiToUtf8(cursor->GetTitle())) + ",\"author\":"
        + JsonString(AnsiToUtf8(cursor->GetAuthor())) + ",\"steps\":" + std::to_string(cursor->GetStepCount())
        + ",\"default_rate\":" + std::to_string(cursor->GetDefaultRate()) + ",\"rates\":["
        + JoinIntegers(cursor->Rates(), ",") + "]" + ",\"sequence\":[" + JoinIntegers(cursor->Sequence(), ",")
        + "]" + ",\"frames\":[" + FrameSizes(loaded, true) + "],\"kind\":\"" + Kind(loaded)
        + "\",\"component_ms\":[" + Milliseconds(cursor->Rates(), ComponentMilliseconds, ",")
        + "],\"system_ms\":[" + Milliseconds(cursor->Rates(), SystemMilliseconds, ",") + "]}";
}

std::string TextLine(const std::string& file, const TLoadedCursor& loaded)
{
    const ANICursorList::TANICursor* cursor = loaded.Cursor.get();
    if (cursor == nullptr)
        return PrintableText(file + ": refused: " + loaded.Error);
    // The file name, title and author are free text and pass through PrintableText or QuotedText;
    // the numbers and fixed words are appended as they are.
    return PrintableText(file) + ": title " + QuotedText(AnsiToUtf8(cursor->GetTitle())) + " author "
        + QuotedText(AnsiToUtf8(cursor->GetAuthor())) + " steps " + std::to_string(cursor->GetStepCount())
        + " default_rate " + std::to_string(cursor->GetDefaultRate()) + " rates "
        + JoinIntegers(cursor->Rates(), ",") + " sequence " + JoinIntegers(cursor->Sequence(), ",")
        + " frames " + FrameSizes(loaded, false) + " kind " + Kind(loaded) + " component_ms "
        + Milliseconds(cursor->Rates(), ComponentMilliseconds, ",") + " system_ms "
        + Milliseconds(cursor->Rates(), SystemMilliseconds, ",");
}

int RunInfo(const std::vector<std::string>& args)
{
    TArguments arguments({ "--json" }, {});
    if (!arguments.Parse(args))
        return UsageError(InfoUsage, arguments.Error());
    if (arguments.Operands().empty())
        return UsageError(InfoUsage, "no cursor file given");
    // The backend is selected before the first load, and only once the arguments have proved
    // usable.
    UseHeadlessBackend();
    bool json = arguments.Flag("--json");
    bool refused = false;
    for (const std::string& file : arguments.Operands()) {
        TLoadedCursor loaded = LoadCursorFile(file, true);
        if (!loaded.Cursor) {
            refused = true;
            // The failure is reported here as well as in the output line, and the flag carries it
            // to the exit status. With three files of which the second fails, three lines are
            // printed and the result is ExitRefused.
            Refused(file + ": " + loaded.Error);
        }
        std::string line = json ? JsonLine(file, loaded) : TextLine(file, loaded);
        // The line is an argument and not the format, so a percent sign in a title or file name is
        // printed literally.
        std::fprintf(stdout, "%s\n", line.c_str());
    }
    FlushStandardOutput();
    return refused ? ExitRefused : ExitOk;
}

// The constructor of this namespace-scope object registers the command during static
// initialisation. RunInfo is local to this file, and the pointer given here is the only way to it.
const CommandRegistrar Registrar({ "info", InfoUsage,
    "prints what each cursor file holds, one line per file.\n"
    "The line gives the title, author, number of steps, default rate, the rate of each step in\n"
    "jiffies, the frame shown at each step and each frame's size as drawn at the standard size;\n"
    "then every image of each frame (size, bits per pixel, BMP or PNG, hotspot, and which one is\n"
    "drawn at the standard size), separated by ';'; whether the file is an animated cursor (ani) or\n"
    "a static one (cur, ico); and the rates in milliseconds: component_ms as the component plays\n"
    "them (14 ms a jiffy), system_ms as the desktop's cursor loader animates them (1/60 s a jiffy).\n"
    "Static .cur and .ico files show as cursors of one step. A file that cannot be read is reported\n"
    "with the reason. --json prints one JSON object a line with the same content, the images of\n"
    "each frame as frames[].images[].",
    &RunInfo });

} // namespace

} // namespace anicursor
