#pragma once

#include "platform/Classes/TClassInfo.h"

namespace ANICursorList {

// The class reference of TANICursorList for the platform's class registry: its factory, the
// published event OnChange, and "Cursors" as a defined property stored as raw bytes. Nothing
// registers it at start-up; whoever streams forms with the list calls
// vcl::RegisterClass(TANICursorListClass()).
const vcl::TClassInfo& TANICursorListClass();

} // namespace ANICursorList
