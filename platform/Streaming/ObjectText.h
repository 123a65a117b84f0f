#pragma once

// The text forms of form streams: the parser of their tokens and the converters both ways.
#include "platform/Streaming/ObjectBinaryToText.h"
#include "platform/Streaming/ObjectTextToBinary.h"
#include "platform/Streaming/TParser.h"
