// anicursor export css: cursors for web pages, a stylesheet per cursor and a page of them all.
#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Progress.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/formats/CssAnimation.h"
#include "tools/anicursor/formats/ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unistd.h>

namespace anicursor {

namespace {

// The size a browser shows a cursor at on an ordinary screen, as Windows draws one.
constexpr int StandardSide = 32;
// The largest stylesheet that the page of --inline holds in itself.
constexpr size_t MaxEmbeddedStylesheet = size_t { 1 } << 20;

// Names compared as a file system that ignores case compares them, so that the folder can be
// copied to one.
std::string Folded(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
    return name;
}

bool FitsBrowser(const vcl::TIconImageEntry& image)
{
    return image.Image && image.Width <= MaxCssCursorSide && image.Height <= MaxCssCursorSide;
}

// Among the decoded images that a browser shows, the one nearest to width x height (the
// smallest |w - width| + |h - height|, on a tie the highest bit count, then the first); with
// exact, only one of that very size.
const vcl::TIconImageEntry* NearestShown(const vcl::TIconImageSet& frame, int width, int height, bool exact)
{
    const vcl::TIconImageEntry* best = nullptr;
    int bestDistance = 0;
    for (const vcl::TIconImageEntry& image : frame.Images) {
        if (!FitsBrowser(image))
            continue;
        int distance = std::abs(image.Width - width) + std::abs(image.Height - height);
        if (exact && distance != 0)
            continue;
        if (!best || distance < bestDistance
            || (distance == bestDistance && image.BitCount > best->BitCount)) {
            best = &image;
            bestDistance = distance;
        }
    }
    return best;
}

// A frame's pictures as the stylesheet shows them, and its hotspot in pixels of the first.
struct TWebFrame {
    TPicture One;
    std::optional<TPicture> Double;
    int HotspotX = 0;
    int HotspotY = 0;
};

// The longer side made side, the other in proportion, at least one pixel.
TPicture ScaledTo(const vcl::TIconImage& image, int side)
{
    int longer = std::max(image.Width, image.Height);
    int width = std::max(1, (image.Width * side + longer / 2) / longer);
    int height = std::max(1, (image.Height * side + longer / 2) / longer);
    return { width, height, ScaledPixels(image, width, height) };
}

// The stored image nearest to 32 x 32 that a browser shows, and one of exactly twice its size
// where the frame has it. A frame whose images are all too large for a browser has its image
// nearest to 32 x 32 scaled to 32 (and to 64 for twice the density), said in note.
TWebFrame WebFrame(const vcl::TIconImageSet& frame, std::string& note)
{
    TWebFrame web;
    const vcl::TIconImageEntry* one = NearestShown(frame, StandardSide, StandardSide, false);
    int hotspotX = 0, hotspotY = 0;
    if (one != nullptr) {
        web.One = { one->Width, one->Height, one->Image->StraightArgb() };
        if (const vcl::TIconImageEntry* two = NearestShown(frame, 2 * one->Width, 2 * one->Height, true))
            web.Double = TPicture { two->Width, two->Height, two->Image->StraightArgb() };
        hotspotX = one->HotspotX;
        hotspotY = one->HotspotY;
    } else {
        const vcl::TIconImageEntry& stored = ChooseImage(frame, StandardSide);
        web.One = ScaledTo(*stored.Image, StandardSide);
        if (std::max(stored.Width, stored.Height) >= 2 * StandardSide)
            web.Double = ScaledTo(*stored.Image, 2 * StandardSide);
        hotspotX = stored.HotspotX * web.One.Width / stored.Width;
        hotspotY = stored.HotspotY * web.One.Height / stored.Height;
        note = vcl::Format(
            "its images are all larger than the %d x %d that browsers show; the %d x %d one is "
            "scaled to %d x %d",
            MaxCssCursorSide, MaxCssCursorSide, stored.Width, stored.Height, web.One.Width, web.One.Height);
        if (web.Double)
            note += vcl::Format(" and %d x %d", web.Double->Width, web.Double->Height);
    }
    // A hotspot outside the image is moved to its edge, as the desktop's cursors have it.
    web.HotspotX = std::clamp(hotspotX, 0, web.One.Width - 1);
    web.HotspotY = std::clamp(hotspotY, 0, web.One.Height - 1);
    return web;
}

// What one cursor becomes: its files (name and bytes, the stylesheet last) and its place on
// the page.
struct TWebCursor {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;
    TCssPageCursor Page;
};

TWebCursor WebCursor(
    const std::string& file, const std::string& name, const TLoadedCursor& loaded, bool inlined)
{
    std::vector<TCursorStep> cursorSteps = CursorSteps(*loaded.Cursor);
    std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor, loaded.Read);
    std::vector<TCssStep> steps;
    steps.reserve(cursorSteps.size());
    for (const TCursorStep& step : cursorSteps) {
        if (static_cast<size_t>(step.Frame) >= frames.size())
            throw vcl::Exception(
                vcl::Format("frame %d is not in the file: %zu frames were found", step.Frame, frames.size()));
        steps.push_back({ static_cast<size_t>(step.Frame), static_cast<uint32_t>(step.Jiffies) });
    }
    // The frames that some step shows for a time (without animation, the first such step's),
    // each written once however many steps show it.
    bool animates = CssAnimates(steps);
    auto firstShown
        = std::find_if(steps.begin(), steps.end(), [](const TCssStep& step) { return step.Jiffies != 0; });
    size_t firstFrame = firstShown == steps.end() ? steps[0].Frame : firstShown->Frame;
    std::set<size_t> shown { firstFrame };
    if (animates)
        for (const TCssStep& step : steps)
            if (step.Jiffies != 0)
                shown.insert(step.Frame);
    int digits = frames.size() > 100 ? int(std::to_string(frames.size() - 1).size()) : 2;
    TWebCursor web;
    std::vector<TCssFrame> cssFrames(frames.size());
    auto image = [&](const TPicture& picture, const std::string& fileName) {
        std::vector<uint8_t> png = EncodePngRgba(picture);
        TCssImage css { inlined ? PngDataUri(png) : fileName, picture.Width, picture.Height };
        if (!inlined)
            web.Files.emplace_back(fileName, std::move(png));
        return css;
    };
    for (size_t f : shown) {
        std::string note;
        TWebFrame frame = WebFrame(frames[f], note);
        if (!note.empty())
            std::fprintf(stderr, "anicursor: %s\n",
                PrintableText(vcl::Format("%s: frame %zu: %s", file.c_str(), f, note.c_str())).c_str());
        std::string base = vcl::Format("%s-%0*zu", name.c_str(), digits, f);
        TCssFrame& css = cssFrames[f];
        css.Image = image(frame.One, base + ".png");
        if (frame.Double)
            css.Double = image(*frame.Double,
                base + vcl::Format("-%d.png", std::max(frame.Double->Width, frame.Double->Height)));
        css.HotspotX = frame.HotspotX;
        css.HotspotY = frame.HotspotY;
    }
    std::string stylesheet;
    try {
        stylesheet = CursorStylesheet(name, cssFrames, steps);
    } catch (const vcl::Exception& error) {
        if (!inlined)
            throw;
        throw vcl::Exception(error.Message() + " (without --inline its pictures are files)");
    }
    web.Page.Name = name;
    web.Page.Title = PrintableLine(AnsiToUtf8(loaded.Cursor->GetTitle()));
    web.Page.Preview = cssFrames[firstFrame].Image;
    web.Page.Stylesheet = name + ".css";
    // The page holds small stylesheets itself and links the others, so that it stays a page.
    if (inlined && stylesheet.size() <= MaxEmbeddedStylesheet)
        web.Page.Inline = stylesheet;
    web.Files.emplace_back(name + ".css", std::vector<uint8_t>(stylesheet.begin(), stylesheet.end()));
    return web;
}

} // namespace

int ExportCss(const std::vector<std::string>& args)
{
    TArguments arguments({ "--inline" }, { "-o" });
    if (!arguments.Parse(args))
        return UsageError(ExportCssUsage, arguments.Error());
    int exit = ExitOk;
    auto folder = ExportFolder(arguments, ExportCssUsage, "no cursor file given", exit);
    if (!folder)
        return exit;
    bool inlined = arguments.Flag("--inline");
    UseHeadlessBackend();
    bool refused = false;
    // Every file name written (folded), with the input it was written for.
    std::map<std::string, std::string> writtenFrom { { "index.html", "the page" } };
    std::map<std::string, std::string> namedFrom;
    std::vector<TCssPageCursor> page;
    TProgress progress("export css", arguments.Operands().size());
    for (const std::string& file : arguments.Operands()) {
        progress.Step(vcl::ExtractFileName(file));
        std::string name = CssName(FileStem(file));
        progress.Clear();
        TLoadedCursor loaded = LoadCursorFile(file, true);
        progress.Show();
        std::vector<std::string> written;
        try {
            if (!loaded.Cursor)
                throw vcl::Exception(loaded.Error);
            if (auto earlier = namedFrom.find(Folded(name)); earlier != namedFrom.end())
                throw vcl::Exception("its name '" + name + "' was just given to " + earlier->second
                    + "; export it into another folder");
            TWebCursor web = WebCursor(file, name, loaded, inlined);
            for (const auto& [fileName, bytes] : web.Files)
                if (auto earlier = writtenFrom.find(Folded(fileName)); earlier != writtenFrom.end())
                    throw vcl::Exception("its file '" + fileName + "' was just written for " + earlier->second
                        + "; export it into another folder");
            // A link at a file's name is replaced, never written through: the files stay in the folder.
            for (const auto& [fileName, bytes] : web.Files) {
                WriteOutputFile(*folder + "/" + fileName, bytes, TLinkPolicy::Replace);
                written.push_back(*folder + "/" + fileName);
            }
            for (const auto& entry : web.Files)
                writtenFrom.emplace(Folded(entry.first), file);
            namedFrom.emplace(Folded(name), file);
            page.push_back(std::move(web.Page));
        } catch (const std::exception& error) {
            // The pictures are one cursor with its stylesheet: without it, none of them is left.
            for (const std::string& fileName : written)
                ::unlink(fileName.c_str());
            progress.Clear();
            Refused(file + ": " + error.what());
            refused = true;
        }
    }
    // Where every cursor was refused, the folder's page stays as it was.
    if (page.empty())
        return ExitRefused;
    try {
        WriteOutputFile(*folder + "/index.html", CursorPage(page), TLinkPolicy::Replace);
    } catch (const std::exception& error) {
        return Refused(error.what());
    }
    return refused ? ExitRefused : ExitOk;
}

} // namespace anicursor
