/*
 * Registers the component and its editor through class descriptors held in function-local statics,
 * so their addresses stay valid afterwards.
 */
#include "ANICursorList/Register.h"

#include "ANICursorList/TANICursorListEditor.h"
#include "ANICursorList/TANICursorListStreaming.h"

namespace ANICursorList {

void Register()
{
    vcl::RegisterComponents("Win32", { &TANICursorListClass() });
    vcl::RegisterComponentEditor(TANICursorListClass(), TANICursorListEditor::Class());
}

} // namespace ANICursorList
