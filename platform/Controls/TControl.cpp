#include "platform/Controls/TControl.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Controls/TWinControl.h"

namespace vcl {

TControl::TControl(TComponent* owner)
    : TComponent(owner)
{
}

TControl::~TControl()
{
    if (FParent != nullptr)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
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
    if (auto* windowed = dynamic_cast<TWinControl*>(parent))
        SetParent(windowed);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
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

void TControl::Invalidate()
{
    if (FParent != nullptr && FVisible)
        FParent->Invalidate();
}

void TControl::Paint(TCanvas*) { }

} // namespace vcl
