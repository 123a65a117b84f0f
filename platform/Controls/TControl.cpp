/*
 * Keeps a control's bounds, state and link to its parent. Setters finish by asking for a repaint,
 * directly or through StateChanged, and the base Invalidate passes that request up to the parent.
 * Font and hint showing are also resolved by climbing the parents, so the parent chain must never
 * form a circle. TControlClass publishes the properties that form streams carry.
 */
#include "platform/Controls/TControl.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TWinControl.h"

namespace vcl {

TControl::TControl(TComponent* owner)
    : TComponent(owner)
{
}

TControl::~TControl()
{
    // Leaves the parent's list so that the parent keeps no pointer to a destroyed control.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    // Climbs from the new parent before anything is changed, so a refused call leaves the old
    // parent in place. Both the control itself and its descendants are refused.
    for (TWinControl* ancestor = parent; ancestor != nullptr; ancestor = ancestor->Parent())
        if (ancestor == this)
            throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent != nullptr) {
        FParent->Invalidate();
        FParent->RemoveControl(this);
    }
    FParent = parent;
    if (FParent != nullptr) {
        FParent->InsertControl(this);
        FParent->Invalidate();
    }
}

void TControl::SetParentComponent(TComponent* parent)
{
    // A null parent, or one that is not a windowed control, is ignored, so this call cannot detach
    // a control.
    if (auto* windowed = dynamic_cast<TWinControl*>(parent))
        SetParent(windowed);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    // Marks the place being left; the Invalidate after the move asks for the new one.
    if (FParent != nullptr && FVisible)
        FParent->Invalidate();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
}

void TControl::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    // Goes to the parent directly because Invalidate does nothing once FVisible is false.
    if (FParent != nullptr)
        FParent->Invalidate();
}

void TControl::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    Invalidate();
}

void TControl::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    StateChanged();
}

void TControl::SetCaption(const std::string& value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    StateChanged();
}

void TControl::SetHint(const std::string& value)
{
    FHint = value;
    StateChanged();
}

void TControl::SetShowHint(bool value)
{
    FShowHint = value;
    // An explicit setting stops the control from following its parent.
    FParentShowHint = false;
    StateChanged();
}

void TControl::SetParentShowHint(bool value)
{
    FParentShowHint = value;
    // Copies the parent's setting as it is now; HintShown still asks the parent on each call.
    if (value && FParent != nullptr)
        FShowHint = FParent->HintShown();
    StateChanged();
}

bool TControl::HintShown() const
{
    if (FParentShowHint && FParent != nullptr)
        return FParent->HintShown();
    return FShowHint;
}

const TFont& TControl::DrawingFont() const
{
    if (FParent != nullptr)
        return FParent->DrawingFont();
    // One default font is shared by controls that have no parent and do not override this method.
    static const TFont defaultFont;
    return defaultFont;
}

TCustomForm* TControl::ParentForm()
{
    TControl* control = this;
    while (control->Parent() != nullptr)
        control = control->Parent();
    // The topmost control may not be a form, in which case the result is null.
    return dynamic_cast<TCustomForm*>(control);
}

void TControl::Invalidate()
{
    if (FParent != nullptr && FVisible)
        FParent->Invalidate();
}

void TControl::Paint(TCanvas*) { }

const TClassInfo& TControlClass()
{
    static const TClassInfo info("TControl", &TComponentClass(), nullptr, [](TClassInfo& c) {
        c.Integer<TControl>("Left", &TControl::Left, &TControl::SetLeft, 0);
        c.Integer<TControl>("Top", &TControl::Top, &TControl::SetTop, 0);
        c.Integer<TControl>("Width", &TControl::Width, &TControl::SetWidth, 0);
        c.Integer<TControl>("Height", &TControl::Height, &TControl::SetHeight, 0);
        c.Boolean<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
        c.String<TControl>("Hint", &TControl::Hint, &TControl::SetHint);
        c.Boolean<TControl>("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true);
        // Stored only when the parent is not followed, since reading it back through SetShowHint
        // would switch ParentShowHint off.
        c.Boolean<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false)
            .StoredWhen([](TObject* o) { return !static_cast<TControl*>(o)->ParentShowHint(); });
    });
    return info;
}

} // namespace vcl
