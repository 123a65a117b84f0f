#pragma once

// The hostile inputs of the package loader's fuzz entries and of the dialog's resource: counts
// that claim more than the bytes hold, tables that reach past the file's end or wrap, a
// megabyte of tiny resources, forms whose controls claim billions of rows or pixels.
#include "tests/support/HostileInputs.h"

#include <cstddef>
#include <vector>

namespace fuzz {

std::vector<anitest::hostile::TInput> PackageHostileInputs(size_t bytes);

} // namespace fuzz
