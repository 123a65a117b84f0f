/*
 * Paints a button face with one image of a glyph strip centred on it, and turns clicks into
 * OnClick while the button is enabled. The glyph and its image count go to the backend when the
 * handle is initialised and again through GlyphChanged. Code that alters the bitmap in place must
 * see that GlyphChanged is called.
 */
#include "platform/Controls/TSpeedButton.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TButton.h"

#include <algorithm>
#include <vector>

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* owner)
    : TWinControl(owner)
    , FGlyph(std::make_unique<TBitmap>())
{
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetNumGlyphs(int value)
{
    // The lower bound of 1 matters to Paint, which divides the bitmap's width by this number.
    FNumGlyphs = std::clamp(value, 1, 4);
    GlyphChanged();
}

void TSpeedButton::GlyphChanged()
{
    if (HandleAllocated())
        Widgetset().SetControlGlyph(Handle(), FGlyph->Empty() ? nullptr : FGlyph.get(), FNumGlyphs);
    Invalidate();
}

void TSpeedButton::InitializeHandle()
{
    TWinControl::InitializeHandle();
    Widgetset().SetControlGlyph(Handle(), FGlyph->Empty() ? nullptr : FGlyph.get(), FNumGlyphs);
}

void TSpeedButton::Click()
{
    FOnClick(this);
}

void TSpeedButton::ControlClicked()
{
    if (FEnabled)
        Click();
}

int TSpeedButton::ShownGlyph() const
{
    // With a single image a disabled button has no second one to show, so it keeps image 0.
    return !FEnabled && FNumGlyphs >= 2 ? 1 : 0;
}

void TSpeedButton::Paint(TCanvas* canvas)
{
    PaintButtonFace(canvas, ClientRect());
    if (FGlyph->Empty())
        return;
    // A bitmap 64 wide with 4 images gives 16 each. One 3 wide gives 0, and the face alone is
    // painted.
    int imageWidth = FGlyph->Width() / FNumGlyphs;
    int imageHeight = FGlyph->Height();
    if (imageWidth <= 0)
        return;
    // The colour is taken once, from the bottom-left pixel of the whole strip, and holds for
    // whichever image is shown.
    uint32_t transparent = FGlyph->Pixel(0, imageHeight - 1);
    uint32_t face = ColorToPixel(clBtnFace);
    int left = ShownGlyph() * imageWidth;
    std::vector<uint32_t> image(size_t(imageWidth) * size_t(imageHeight));
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            uint32_t pixel = FGlyph->Pixel(left + x, y);
            image[size_t(y) * size_t(imageWidth) + size_t(x)] = pixel == transparent ? face : pixel;
        }
    // An image larger than the button gets a negative origin, which keeps it centred.
    int x = (Width() - imageWidth) / 2;
    int y = (Height() - imageHeight) / 2;
    canvas->Handle()->PutPixels(x, y, imageWidth, imageHeight, image.data(), imageWidth);
}

const TClassInfo& TSpeedButtonClass()
{
    static const TClassInfo info(
        "TSpeedButton", &TControlClass(), [](TComponent* owner) { return new TSpeedButton(owner); },
        [](TClassInfo& c) {
            c.Object<TSpeedButton>(
                "Glyph", [](TSpeedButton* button) -> TPersistent* { return button->Glyph(); });
            c.Integer<TSpeedButton>("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs, 1);
            c.Event<TSpeedButton>("OnClick", &TSpeedButton::OnClick, &TSpeedButton::SetOnClick);
        });
    return info;
}

static const TClassRegistrar Registrar(TSpeedButtonClass);

} // namespace vcl
