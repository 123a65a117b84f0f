#include "platform/Controls/TForm.h"

#include "platform/Streaming/TClassInfo.h"

#include <algorithm>

namespace vcl {

TForm::TForm(TComponent* owner)
    : TWinControl(owner)
{
}

TForm::~TForm() = default;

void TForm::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    std::vector<TComponent*> passed;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Owner() == root) {
            proc(control);
            passed.push_back(control);
        }
    }
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* component = Components(i);
        if (std::find(passed.begin(), passed.end(), component) == passed.end() && !component->HasParent())
            proc(component);
    }
}

const TClassInfo& TFormClass()
{
    static const TClassInfo info(
        "TForm", &TComponentClass(), [](TComponent* owner) { return new TForm(owner); });
    return info;
}

} // namespace vcl
