#pragma once

#include "platform/DesignIntf/ComponentEditors.h"

#include <string>

namespace ANICursorList {

// The component editor of TANICursorList: one verb, which opens the cursor list editor dialog on
// the component, as its default action does too.
class TANICursorListEditor : public vcl::TComponentEditor {
public:
    using vcl::TComponentEditor::TComponentEditor;
    std::string ClassName() const override { return "TANICursorListEditor"; }

    // Builds the editor dialog with no owner, hands it the component and the designer, shows it
    // modally and frees it, also when showing it fails; the failure then passes on.
    void Edit() override;
    // Edit, for any index.
    void ExecuteVerb(int index) override;
    // "Cursorlist editor..." for any index.
    std::string GetVerb(int index) override;
    int GetVerbCount() override;

    static const vcl::TComponentEditorClass& Class();
};

} // namespace ANICursorList
