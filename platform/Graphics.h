#pragma once

// The platform's Graphics unit: colours, brushes, bitmaps, canvases and icons.
#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TBrush.h"
#include "platform/Graphics/TCanvas.h"
#include "platform/Graphics/TColor.h"
#include "platform/Graphics/TIcon.h"
