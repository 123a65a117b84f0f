#pragma once

// Cursors of a few hundred KB that name as many steps as a header may (65,535), each step a
// few bytes of sequence and rate: a program that draws each step anew, or holds a picture of
// each, takes gigabytes and minutes for them. Made when they are needed, never kept as files.
#include "tests/support/HostileInputs.h"

#include <cstdint>
#include <vector>

namespace anitest::hostile {

constexpr int MostSteps = 65535;

// A cursor of steps steps at rate jiffies each. Its frames are grey and white PNG images of
// side x side (some hundred bytes each), shown in turn.
Bytes StepBomb(int steps, int side, int frames = 1, int32_t rate = 6);
// A cursor of steps steps of 16 x 16 frames shown in turn, at rates of some 2^31 jiffies and
// more (2^31 - 1, and -2^31 and -1 read unsigned): years of them, more than a millisecond count
// of 32 bits holds.
Bytes RateBomb(int steps, int frames = 1);

// The step bombs and rate bombs as inputs of the preview and sheet fuzz entry.
std::vector<TInput> StepFuzzInputs();

} // namespace anitest::hostile
