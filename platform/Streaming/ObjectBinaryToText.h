#pragma once

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"

namespace vcl {

// The refusal of a text that would be more than a stated multiple of its binary form's size
// (deep lists, wide collections of empty items): a form made to be enlarged, not a bad one.
VCL_DECLARE_EXCEPTION(ETextTooLarge, EReadError);

// The binary form stream at input's position as text (object ... end), appended to output
// only once the whole form has been converted. A property that a registered class declares as
// raw bytes ("Cursors" of TANICursorList) has no text form: the conversion fails with an
// EReadError naming it rather than show the bytes as values they are not. Errors are
// EReadError, and nothing is written then; a text beyond 32 times the binary form (and 64 KB)
// is an ETextTooLarge, a text too large for one write (2 GiB and more) an EWriteError, and
// nothing is written either.
void ObjectBinaryToText(TStream* input, TStream* output);

} // namespace vcl
