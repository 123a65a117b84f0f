#pragma once

// A cursor as CSS for web pages: a class that shows the cursor, animated by one @keyframes
// rule that steps through the frames at the file's rates, and a page that shows them all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anicursor {

// Browsers ignore a cursor image wider or taller than this.
constexpr int MaxCssCursorSide = 128;

// The longest cycle written, in jiffies (some 600,000 years): far beyond any cursor, and small
// enough that every offset is worked out exactly in 64-bit arithmetic and that a browser's
// double-precision clock still tells the steps apart.
constexpr uint64_t MaxCssCycleJiffies = uint64_t { 1 } << 50;

// The largest stylesheet written. Every keyframe names its frame's pictures, so that a cursor
// of many steps over large pictures held as data URIs would otherwise make gigabytes of text.
constexpr uint64_t MaxStylesheetBytes = uint64_t { 64 } << 20;

// A file's base name as a CSS class and animation name: every character outside
// [A-Za-z0-9_-] becomes '_'; a name that would not be an identifier usable as both (empty,
// "-" alone, starting with a digit, "-" and a digit or "--", or a word that an animation name
// cannot be, such as "none", "inherit" or "linear") gets a leading '_'.
std::string CssName(const std::string& stem);

// One picture of a frame as the stylesheet names it: a file beside it or a data URI.
struct TCssImage {
    std::string Url;
    int Width = 0;
    int Height = 0;
};

// A frame: its picture for ordinary screens, the one of twice its size for screens of twice
// the density where the file has one, and the hotspot in pixels of the first.
struct TCssFrame {
    TCssImage Image;
    std::optional<TCssImage> Double;
    int HotspotX = 0;
    int HotspotY = 0;
};

struct TCssStep {
    size_t Frame = 0;
    // Jiffies as the system reads a rate: unsigned.
    uint32_t Jiffies = 0;
};

// The offset of a step that starts start jiffies into a cycle of total jiffies, as a CSS
// percentage ("37.5%"), rounded to enough decimals that it lies within a ten-thousandth of a
// jiffy of the exact point, so that a browser changes frames at the right moment however long
// the cycle. total is at least 1 and at most MaxCssCycleJiffies, start at most total.
std::string KeyframeOffset(uint64_t start, uint64_t total);

// A cycle of jiffies (1/60 s each) in milliseconds, to the nanosecond ("1166.666667ms").
std::string CycleMilliseconds(uint64_t jiffies);

// The declarations that show a frame: a plain url() first, for browsers without image-set(),
// then -webkit-image-set() and image-set() where the frame has a picture of twice the size; the
// hotspot after the image and "auto" as the fallback of each.
std::string CursorDeclarations(const TCssFrame& frame);

// The stylesheet of one cursor named name. With one step, no time to show, or every step on one
// frame, the class shows the first step's frame without animation; otherwise @keyframes name
// holds a keyframe per step that shows for some time, in sequence order, and the class runs it
// step-end for ever. Raises vcl::Exception when the cycle is longer than MaxCssCycleJiffies or
// the stylesheet would be larger than MaxStylesheetBytes, before any of it is made.
std::string CursorStylesheet(
    const std::string& name, const std::vector<TCssFrame>& frames, const std::vector<TCssStep>& steps);

// Whether the stylesheet of the steps animates (see CursorStylesheet).
bool CssAnimates(const std::vector<TCssStep>& steps);

// Standard base64 with padding.
std::string Base64(const std::vector<uint8_t>& bytes);
// A PNG file as a data URI.
std::string PngDataUri(const std::vector<uint8_t>& png);

// One cursor of the page: its class, its title (UTF-8), the picture of its first frame, and
// its stylesheet: linked as Stylesheet (a file name) or, when Inline holds the text, inside the
// page.
struct TCssPageCursor {
    std::string Name;
    std::string Title;
    TCssImage Preview;
    std::string Stylesheet;
    std::string Inline;
};

// The page that shows every cursor in a box of its class, labelled with its name and title.
std::string CursorPage(const std::vector<TCssPageCursor>& cursors);

} // namespace anicursor
