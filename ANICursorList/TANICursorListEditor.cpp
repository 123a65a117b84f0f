/*
 * Leads the designer's verb to one modal dialog and describes the editor class by a factory that
 * binds each new editor to a component and its designer.
 */
#include "ANICursorList/TANICursorListEditor.h"

#include "ANICursorListDlg/ANICursorListDlg.h"

#include <memory>

namespace ANICursorList {

void TANICursorListEditor::Edit()
{
    // The dialog builds its controls and runs FormCreate before it knows the component.
    auto dialog = std::make_unique<ANICursorListDlg::TANICursorListEditorDlg>(nullptr);
    // Both fields are set before ShowModal, which returns only once the dialog closes.
    dialog->FCursorList = Component();
    dialog->FDesigner = Designer();
    dialog->ShowModal();
}

void TANICursorListEditor::ExecuteVerb(int)
{
    Edit();
}

std::string TANICursorListEditor::GetVerb(int)
{
    return "Cursorlist editor...";
}

int TANICursorListEditor::GetVerbCount()
{
    return 1;
}

const vcl::TComponentEditorClass& TANICursorListEditor::Class()
{
    // Built on the first call and kept until exit, so the returned reference stays valid; the
    // factory's caller owns each editor.
    static const vcl::TComponentEditorClass info(
        "TANICursorListEditor", [](vcl::TComponent* component, vcl::TFormDesigner* designer) {
            return std::make_unique<TANICursorListEditor>(component, designer);
        });
    return info;
}

} // namespace ANICursorList
