#pragma once

// The platform's standard controls unit.
#include "platform/Controls/TButton.h"
#include "platform/Controls/TLabel.h"
