#pragma once

// The bytes of a cursor file as the commands look into them: the frames of an animated
// cursor where the reader found them, and a static .cur or .ico made into a one-step animated
// cursor.

#include "ANICursorList/TANICursor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

struct TByteSpan {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// The image of each frame where the reader found it in the cursor's stored file.
std::vector<TByteSpan> FrameBytes(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read);

// True for the bytes of an .ico or .cur file (reserved 0, type 1 or 2).
bool IsIconFile(const uint8_t* data, size_t size);

// An animated cursor of one step and one frame, the icon file's bytes, at rate 0. The icon
// file's bytes begin at OneStepFrameOffset.
constexpr size_t OneStepFrameOffset = 64;
std::vector<uint8_t> OneStepCursor(const uint8_t* data, size_t size);

} // namespace anicursor
