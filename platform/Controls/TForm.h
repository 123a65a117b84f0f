#pragma once

#include "platform/Controls/TWinControl.h"

namespace vcl {

class TClassInfo;

// A form: the window whose form stream holds it and everything it owns. It is the root of
// form streaming: its children in a stream are the components it owns. Like any windowed
// control it makes no window until its handle is asked for.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    std::string ClassName() const override { return "TForm"; }

    // Passes back the controls on the form that it owns, then the components it owns that have
    // no parent (controls are written under their parent).
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
};

// The class reference of TForm, as the class registry holds it.
const TClassInfo& TFormClass();

} // namespace vcl
