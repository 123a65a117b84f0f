#pragma once

// Form streaming's text forms: the conversion between binary and text forms. The binary
// driver, the filer and the class registry are in Classes.
#include "platform/Streaming/ObjectText.h"
