#pragma once

// The platform's Classes and SysUtils units: errors, lists, streams, components, and the filer
// that streams components (the binary driver, TReader and TWriter, the class registry).
#include "platform/Classes/Events.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TBinaryObjectReader.h"
#include "platform/Classes/TBinaryObjectWriter.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TFiler.h"
#include "platform/Classes/TList.h"
#include "platform/Classes/TObject.h"
#include "platform/Classes/TReader.h"
#include "platform/Classes/TSet.h"
#include "platform/Classes/TStream.h"
#include "platform/Classes/TValueType.h"
#include "platform/Classes/TWriter.h"
