#pragma once

// The platform's grids unit.
#include "platform/Controls/TStringGrid.h"
