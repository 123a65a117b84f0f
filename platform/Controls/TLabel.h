#pragma once

#include "platform/Controls/TWinControl.h"

namespace vcl {

class TClassInfo;

// A caption on a form. It takes no focus; '&' in its caption underlines the next character.
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* owner);
    std::string ClassName() const override { return "TLabel"; }
    void Paint(TCanvas* canvas) override;

protected:
    std::optional<TControlKind> ControlKind() const override { return ckLabel; }
};

const TClassInfo& TLabelClass();

} // namespace vcl
