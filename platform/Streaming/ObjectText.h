#pragma once

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"

namespace vcl {

// The binary form stream at input's position as text (object ... end), appended to output
// only once the whole form has been converted. A property that a registered class declares as
// raw bytes ("Cursors" of TANICursorList) has no text form: the conversion fails with an
// EReadError naming it rather than show the bytes as values they are not. Errors are
// EReadError, and nothing is written then.
void ObjectBinaryToText(TStream* input, TStream* output);
// The text form at input's position as a binary form stream, appended to output only once the
// whole text has been converted; integers get their smallest encoding, {hex} becomes vaBinary
// and strings over 255 bytes vaLString. Errors are EParserError naming the line.
void ObjectTextToBinary(TStream* input, TStream* output);

VCL_DECLARE_EXCEPTION(EParserError, Exception);

} // namespace vcl
