#pragma once

// Form streaming: the binary form-stream driver, the filer, the class registry and the
// conversion between binary and text forms.
#include "platform/Streaming/ObjectText.h"
#include "platform/Streaming/TBinaryObjectReader.h"
#include "platform/Streaming/TBinaryObjectWriter.h"
#include "platform/Streaming/TClassInfo.h"
#include "platform/Streaming/TFiler.h"
#include "platform/Streaming/TReader.h"
#include "platform/Streaming/TValueType.h"
#include "platform/Streaming/TWriter.h"
