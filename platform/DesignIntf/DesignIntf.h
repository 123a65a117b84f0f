#pragma once

namespace vcl {

// The form designer as the design-time parts of a package see it: the host supplies one for
// each form being designed and keeps it while the form is open.
class TFormDesigner {
public:
    virtual ~TFormDesigner() = default;
    // Tells the designer that the form being designed (and what its components store) changed.
    virtual void Modified() = 0;
};

} // namespace vcl
