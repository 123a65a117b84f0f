#pragma once

#include "platform/Classes/TStream.h"

namespace vcl {

// The binary form stream at input's position as text (object ... end), appended to output
// only once the whole form has been converted. A property that a registered class declares as
// raw bytes ("Cursors" of TANICursorList) has no text form: the conversion fails with an
// EReadError naming it rather than show the bytes as values they are not. Errors are
// EReadError, and nothing is written then; a text too large for one write (2 GiB and more)
// is an EWriteError, and nothing is written either.
void ObjectBinaryToText(TStream* input, TStream* output);

} // namespace vcl
