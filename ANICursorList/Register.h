#pragma once

namespace ANICursorList {

// Called by the host once after loading the package: TANICursorList goes on the palette page
// "Win32" and TANICursorListEditor becomes its component editor.
void Register();

} // namespace ANICursorList
