#pragma once

// The bytes of a cursor file as the commands look into them: the frames of an animated
// cursor where the reader finds them, why the reader refused a file, and a static .cur or
// .ico made into a one-step animated cursor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

struct TByteSpan {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

struct TAniWalk {
    // The body of every "icon" entry, in file order: the frames of the cursor, one for each
    // icon that the reader loads.
    std::vector<TByteSpan> Frames;
    // Empty when the reader accepts the file; else where and why it stops.
    std::string Failure;
};

// Walks the bytes as the cursor reader does (one flat run of entries, the same checks in the
// same order) and says where it would stop. With checkFrames each frame is also loaded as the
// reader loads it, so that a frame that is no icon is named with the decoder's reason.
TAniWalk WalkAniFile(const uint8_t* data, size_t size, bool checkFrames);

// True for the bytes of an .ico or .cur file (reserved 0, type 1 or 2).
bool IsIconFile(const uint8_t* data, size_t size);

// An animated cursor of one step and one frame, the icon file's bytes, at rate 0. The icon
// file's bytes begin at OneStepFrameOffset.
constexpr size_t OneStepFrameOffset = 64;
std::vector<uint8_t> OneStepCursor(const uint8_t* data, size_t size);

} // namespace anicursor
