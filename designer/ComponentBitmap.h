#pragma once

#include "platform/Windows/Modules.h"

#include <QPixmap>
#include <string>

namespace designer {

// The palette picture of a component class: the bitmap resource named after the class in
// capitals, from the resources of the module that registered it; a plain picture when it has
// none or the resource is no bitmap.
QPixmap ComponentBitmap(vcl::HMODULE module, const std::string& className);

} // namespace designer
