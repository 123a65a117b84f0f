// DrawTextA written once over the backend's text measure and draw: the backend shapes and
// draws each line; breaking, prefixes, alignment and clipping are ours.
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vcl {

namespace {

// One line as drawn: its characters (prefixes taken out) and the position in them of the
// character to underline, or -1.
struct TTextLine {
    std::string Text;
    int Underline = -1;
};

// The text with '&' prefixes resolved into the characters shown and, for each, whether it is
// underlined.
struct TShownText {
    // Chars and Underlined run in parallel, one flag for each byte, so a change that adds or
    // removes a byte must do so in both.
    std::string Chars;
    std::vector<bool> Underlined;
};

// Turns "A&&B &C" into "A&B C" with only the C flagged. With prefixes false, every byte is copied
// as it stands and none is flagged.
TShownText ResolvePrefixes(const std::string& text, bool prefixes)
{
    TShownText shown;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool underline = false;
        if (prefixes && c == '&') {
            // A lone '&' at the end has no character to underline and is dropped.
            if (i + 1 >= text.size())
                break;
            c = text[++i];
            // The second '&' of a pair is shown plain. Stepping i past it also keeps it from
            // starting a prefix of its own.
            underline = c != '&';
        }
        shown.Chars.push_back(c);
        shown.Underlined.push_back(underline);
    }
    return shown;
}

// Cuts the half-open range from begin to end out of shown. The underline is counted from the
// line's start: a flag at 6 in a line that begins at 4 gives 2. Only the first flagged character
// counts, as a line has room for one.
TTextLine MakeLine(const TShownText& shown, size_t begin, size_t end)
{
    TTextLine line;
    line.Text = shown.Chars.substr(begin, end - begin);
    for (size_t i = begin; i < end; ++i)
        if (shown.Underlined[i] && line.Underline < 0)
            line.Underline = static_cast<int>(i - begin);
    return line;
}

// Only the blank separates words; a tab stays part of the word around it.
bool IsSpace(char c)
{
    return c == ' ';
}

// Breaks one paragraph (no line feeds) into lines no wider than width, between words.
void BreakParagraph(TWidgetset& widgetset, const TFontDescription& font, const TShownText& shown,
    size_t begin, size_t end, int width, std::vector<TTextLine>& lines)
{
    // Each turn of the outer loop adds one line. The caller passes a paragraph that is not empty.
    // With characters 10 wide and a width of 50, "aa bbb cc" becomes "aa", "bbb" and "cc", since
    // "aa bbb" and "bbb cc" both need 60.
    size_t start = begin;
    for (;;) {
        size_t lineEnd = start;
        size_t next = start;
        // Take words while the line, without its trailing spaces, fits.
        while (next < end) {
            // A word is taken together with the blanks before it, so those blanks count in the
            // width only once another word follows them on the line.
            size_t wordEnd = next;
            while (wordEnd < end && IsSpace(shown.Chars[wordEnd]))
                ++wordEnd;
            while (wordEnd < end && !IsSpace(shown.Chars[wordEnd]))
                ++wordEnd;
            int w = widgetset.TextWidth(font, shown.Chars.substr(start, wordEnd - start));
            // The whole line is measured from its start, not summed word by word. The word that
            // overflows is left for the next line, unless it is the first one.
            if (w > width && lineEnd > start)
                break;
            lineEnd = wordEnd;
            next = wordEnd;
            // A first word that is too wide has been accepted whole just above; it closes its line
            // at once.
            if (w > width)
                break;
        }
        if (lineEnd == start)
            lineEnd = end;
        lines.push_back(MakeLine(shown, start, lineEnd));
        start = lineEnd;
        // Blanks at a break belong to neither line, and blanks left at the paragraph's end add no
        // empty line. Blanks that open the paragraph are kept.
        while (start < end && IsSpace(shown.Chars[start]))
            ++start;
        if (start >= end)
            return;
    }
}

// Gives at least one line, even for empty text: "a\r\n\nb" makes "a", "" and "b", and a final line
// feed adds an empty line. DT_SINGLELINE takes precedence over DT_WORDBREAK.
std::vector<TTextLine> LayOut(
    TWidgetset& widgetset, const TFontDescription& font, const TShownText& shown, unsigned format, int width)
{
    std::vector<TTextLine> lines;
    if (format & DT_SINGLELINE) {
        TShownText flat = shown;
        // Replaced one for one, so that the underline flags still match their characters.
        std::replace(flat.Chars.begin(), flat.Chars.end(), '\n', ' ');
        std::replace(flat.Chars.begin(), flat.Chars.end(), '\r', ' ');
        lines.push_back(MakeLine(flat, 0, flat.Chars.size()));
        return lines;
    }
    size_t begin = 0;
    for (;;) {
        size_t end = shown.Chars.find('\n', begin);
        size_t stop = end == std::string::npos ? shown.Chars.size() : end;
        // Drops a carriage return that ends the paragraph. The test against begin keeps an empty
        // paragraph from looking at the character before it.
        size_t paragraphEnd = stop > begin && shown.Chars[stop - 1] == '\r' ? stop - 1 : stop;
        if ((format & DT_WORDBREAK) && paragraphEnd > begin)
            BreakParagraph(widgetset, font, shown, begin, paragraphEnd, width, lines);
        else
            lines.push_back(MakeLine(shown, begin, paragraphEnd));
        if (end == std::string::npos)
            return lines;
        begin = end + 1;
    }
}

} // namespace

int DrawTextA(HDC dc, const char* text, int count, TRect* rect, unsigned format)
{
    if (dc == nullptr || rect == nullptr || text == nullptr)
        return 0;
    size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    TWidgetset& widgetset = Widgetset();
    const TFontDescription font = dc->Font;
    TShownText shown = ResolvePrefixes(std::string(text, length), !(format & DT_NOPREFIX));
    std::vector<TTextLine> lines = LayOut(widgetset, font, shown, format, rect->Width());
    TTextMetric metric = widgetset.TextMetric(font);
    // Counts all lines, including those the clipping below leaves undrawn.
    int height = metric.Height * static_cast<int>(lines.size());

    // The lines were already broken at the width the caller passed in; only now is the right edge
    // replaced by that of the widest line.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TTextLine& line : lines)
            widest = std::max(widest, widgetset.TextWidth(font, line.Text));
        rect->Right = rect->Left + widest;
        rect->Bottom = rect->Top + height;
        return height;
    }

    int clipLeft = rect->Left, clipTop = rect->Top, clipRight = rect->Right, clipBottom = rect->Bottom;
    if (format & DT_NOCLIP) {
        clipLeft = 0;
        clipTop = 0;
        clipRight = dc->Width();
        clipBottom = dc->Height();
    }
    // Whatever the rectangle or DT_NOCLIP says, drawing stays within the device context.
    clipLeft = std::max(clipLeft, 0);
    clipTop = std::max(clipTop, 0);
    clipRight = std::min(clipRight, dc->Width());
    clipBottom = std::min(clipBottom, dc->Height());

    int y = rect->Top;
    // Vertical placement applies to a single line only. A 12-pixel line in a rectangle 40 high
    // starts 14 below its top.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect->Top + (rect->Height() - metric.Height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect->Bottom - metric.Height;
    for (const TTextLine& line : lines) {
        // Lines run downwards, so all that follow lie below the clip too.
        if (y >= clipBottom)
            break;
        int width = widgetset.TextWidth(font, line.Text);
        int x = rect->Left;
        // Text wider than the rectangle sticks out evenly on both sides: 50 in 30 starts 10 left
        // of it.
        if (format & DT_CENTER)
            x = rect->Left + (rect->Width() - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->Right - width;
        if (y + metric.Height > clipTop && !line.Text.empty()) {
            // The background goes down before the text, which it would otherwise cover, and only
            // behind the line's own width.
            if (dc->BkOpaque) {
                int left = std::max(x, clipLeft), top = std::max(y, clipTop);
                int right = std::min(x + width, clipRight), bottom = std::min(y + metric.Height, clipBottom);
                if (left < right && top < bottom)
                    dc->FillRect(left, top, right - left, bottom - top, dc->BkColor);
            }
            widgetset.TextOut(
                dc, x, y, font, dc->TextColor, line.Text, clipLeft, clipTop, clipRight, clipBottom);
            if (line.Underline >= 0) {
                auto underline = static_cast<size_t>(line.Underline);
                // The underline's ends come from measuring the text before the character and the
                // text including it.
                int from = x + widgetset.TextWidth(font, line.Text.substr(0, underline));
                int to = x + widgetset.TextWidth(font, line.Text.substr(0, underline + 1));
                int lineY = y + metric.Ascent + 1;
                int left = std::max(from, clipLeft), right = std::min(to, clipRight);
                if (left < right && lineY >= clipTop && lineY < clipBottom)
                    dc->FillRect(left, lineY, right - left, 1, dc->TextColor);
            }
        }
        y += metric.Height;
    }
    return height;
}

} // namespace vcl
