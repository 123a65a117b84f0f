#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Classes/TSet.h"
#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TColor.h"

#include <string>

namespace vcl {

class TClassInfo;

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using enum TFontStyle;

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;

// A font: face name, height, character set, colour and style. A negative Height is the
// character height in pixels, a positive one the cell height (characters and their internal
// leading); Size is the same in points at PixelsPerInch. A new font is the platform's
// default: "MS Sans Serif", Height -11 (8 points at 96 pixels per inch), default character
// set, window-text colour, regular.
class TFont : public TPersistent {
public:
    std::string ClassName() const override { return "TFont"; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }
    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    int Size() const;
    void SetSize(int value);
    int Charset() const { return FCharset; }
    void SetCharset(int value) { FCharset = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value) { FStyle = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }

    void Assign(const TFont& other);
    bool operator==(const TFont& other) const;
    // The font as a backend draws it.
    TFontDescription Description() const;

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    int FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    int FPixelsPerInch = 96;
};

// The class reference of TFont, whose properties a form stream gives as "Font.Name" and so on.
const TClassInfo& TFontClass();

} // namespace vcl
