#include "platform/Controls/TForm.h"

#include "platform/Classes/TClassInfo.h"

namespace vcl {

TForm::TForm(TComponent* owner)
    : TWinControl(owner)
{
}

TForm::~TForm() = default;

void TForm::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    TWinControl::GetChildren(proc, root);
    for (int i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            proc(Components(i));
}

const TClassInfo& TFormClass()
{
    static const TClassInfo info(
        "TForm", &TComponentClass(), [](TComponent* owner) { return new TForm(owner); });
    return info;
}

// Registered when the platform's library is loaded, before any program code runs.
[[gnu::constructor]] static void RegisterFormClass()
{
    RegisterClass(TFormClass());
}

} // namespace vcl
