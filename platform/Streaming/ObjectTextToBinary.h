#pragma once

#include "platform/Classes/TStream.h"
#include "platform/Streaming/TParser.h"

namespace vcl {

// The text form at input's position as a binary form stream, appended to output only once the
// whole text has been converted; integers get their smallest encoding, {hex} becomes vaBinary
// and strings over 255 bytes vaLString. Errors are EParserError naming the line, and nothing
// is written then. A text too large for one read, or a binary form too large for one write
// (2 GiB and more), is an EReadError or EWriteError before anything is written.
void ObjectTextToBinary(TStream* input, TStream* output);

} // namespace vcl
