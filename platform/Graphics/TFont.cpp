/*
 * Converts a font between points and pixels, compares and copies it, describes it for drawing, and
 * publishes its properties to form streams. FHeight is the one stored measure: Size is worked out
 * from it and FPixelsPerInch at each call, so changing the resolution alone alters Size but not
 * the drawn height. TFontClass builds the property table on its first call and returns the same
 * one afterwards.
 */
#include "platform/Graphics/TFont.h"

#include "platform/Classes/TClassInfo.h"

#include <cmath>

namespace vcl {

// number * numerator / denominator, rounded half away from zero, as the system's MulDiv.
static int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

// Height -11 at 96 pixels per inch gives 11 * 72 / 96 = 8.25, so 8. A positive cell height gives a
// negative size.
int TFont::Size() const
{
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

// 8 points at 96 pixels per inch give 10.67, stored as -11; the minus marks a character height.
void TFont::SetSize(int value)
{
    FHeight = -MulDiv(value, FPixelsPerInch, 72);
}

void TFont::Assign(const TFont& other)
{
    FName = other.FName;
    FHeight = other.FHeight;
    FCharset = other.FCharset;
    FColor = other.FColor;
    FStyle = other.FStyle;
    FPixelsPerInch = other.FPixelsPerInch;
}

// PixelsPerInch is left out, though Assign copies it: fonts equal here give the same Description.
bool TFont::operator==(const TFont& other) const
{
    return FName == other.FName && FHeight == other.FHeight && FCharset == other.FCharset
        && FColor == other.FColor && FStyle == other.FStyle;
}

// Height -11 gives 11, 13 gives 11, and 1 or 2 stay as they are; Height 0 takes 11, the pixel
// height of a new font.
TFontDescription TFont::Description() const
{
    TFontDescription description;
    description.Name = FName;
    // A cell height holds about two pixels of internal leading in every size used on forms.
    description.PixelHeight
        = FHeight < 0 ? -FHeight : (FHeight > 2 ? FHeight - 2 : (FHeight > 0 ? FHeight : 11));
    description.Bold = FStyle.Contains(fsBold);
    description.Italic = FStyle.Contains(fsItalic);
    description.Underline = FStyle.Contains(fsUnderline);
    description.StrikeOut = FStyle.Contains(fsStrikeOut);
    return description;
}

const TClassInfo& TFontClass()
{
    static const TClassInfo info("TFont", &TPersistentClass(), nullptr, [](TClassInfo& c) {
        // Supplies the default Height, so the table follows the class's initial value.
        const TFont defaults;
        c.Integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET)
            .Idents({ { "ANSI_CHARSET", ANSI_CHARSET }, { "DEFAULT_CHARSET", DEFAULT_CHARSET },
                { "SYMBOL_CHARSET", 2 }, { "OEM_CHARSET", 255 } });
        c.Integer<TFont>("Color", &TFont::Color, &TFont::SetColor, clWindowText)
            .Idents({ { "clBlack", clBlack }, { "clWhite", clWhite }, { "clRed", clRed },
                { "clLime", clLime }, { "clBlue", clBlue }, { "clSilver", clSilver }, { "clGray", clGray },
                { "clNavy", clNavy }, { "clOlive", clOlive }, { "clWindow", clWindow },
                { "clWindowText", clWindowText }, { "clHighlight", clHighlight },
                { "clHighlightText", clHighlightText }, { "clBtnText", clBtnText },
                { "clGrayText", clGrayText } });
        c.Integer<TFont>("Height", &TFont::Height, &TFont::SetHeight, defaults.Height());
        // Strings are written whenever they are not empty; the default name is not written.
        c.String<TFont>("Name", &TFont::Name, &TFont::SetName).StoredWhen([](TObject* o) {
            return static_cast<TFont*>(o)->Name() != TFont().Name();
        });
        c.Set<TFont, TFontStyle>(
            "Style", { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" }, &TFont::Style, &TFont::SetStyle);
    });
    return info;
}

static const TClassRegistrar Registrar(TFontClass);

} // namespace vcl
