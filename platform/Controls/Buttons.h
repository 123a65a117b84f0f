#pragma once

// The platform's buttons unit.
#include "platform/Controls/TSpeedButton.h"
