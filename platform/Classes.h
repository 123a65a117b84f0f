#pragma once

// The platform's Classes and SysUtils units: errors, lists, streams and components.
#include "platform/Classes/Events.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TList.h"
#include "platform/Classes/TObject.h"
#include "platform/Classes/TSet.h"
#include "platform/Classes/TStream.h"
