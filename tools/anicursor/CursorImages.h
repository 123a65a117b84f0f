#pragma once

// What the commands that get images out of a cursor share: every image of every frame, the
// frame and rate of every step, and the choice of an image for a wanted size.

#include "ANICursorList/TANICursor.h"
#include "platform/Graphics/IconImages.h"
#include "platform/Graphics/TColor.h"
#include "tools/anicursor/formats/ImageFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anicursor {

// The pixels that every image of every frame of a cursor may decode to, all together: what the
// reader allows the cursor's file (TANICursor::PixelBudget), so that a small file of many large
// well-compressed images takes no more memory here than in the reader. The reason given for
// images past it.
int64_t FrameImagesBudget(const ANICursorList::TANICursor& cursor);
std::string PastFrameImagesBudget(const ANICursorList::TANICursor& cursor);

// Every image of each frame of a cursor that the reader accepted, frame by frame, as
// vcl::ReadIconImages reads them. The images drawn at the standard size are decoded first, then
// the others until the budget is spent; those left are listed undecoded with the reason.
// read is what the reader reported when it read the cursor.
std::vector<vcl::TIconImageSet> ReadFrameImages(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read);

struct TCursorStep {
    int Frame = 0;
    int Jiffies = 0;
};

// The steps of a cursor as it binds them to frames and rates, copied out of it once, so that
// asking for every step of a cursor takes time in the number of steps.
class TStepTable {
public:
    explicit TStepTable(const ANICursorList::TANICursor& cursor);

    int StepCount() const { return FSteps; }
    // The frame and the rate that the step names, whether the cursor has them or not; none
    // where the sequence or the rates end before the step.
    std::optional<int32_t> NamedFrame(int step) const;
    std::optional<int32_t> NamedRate(int step) const;
    // The frame and rate of one step; false, with the reason in why, when the step names a
    // frame or rate that the cursor does not have.
    bool Step(int step, TCursorStep& result, std::string& why) const;

private:
    std::vector<int32_t> FSequence;
    std::vector<int32_t> FRates;
    int FFrames = 0;
    int FSteps = 0;
};

// The steps of the cursor in order. Raises vcl::Exception saying which step names a frame or
// rate that the cursor does not have, or that it has no steps.
std::vector<TCursorStep> CursorSteps(const ANICursorList::TANICursor& cursor);

// A rate in milliseconds as the component plays it (14 ms a jiffy, in 32-bit arithmetic) and
// as the system's cursor loader animates it (1/60 s a jiffy, rounded).
uint32_t ComponentMilliseconds(int jiffies);
uint32_t SystemMilliseconds(int jiffies);

// The image of the frame for a size: with size > 0 the one nearest to it, else the one the
// component draws. Raises vcl::Exception when that image did not decode.
const vcl::TIconImageEntry& ChooseImage(const vcl::TIconImageSet& frame, int size);

// Unpremultiplied 0xAARRGGBB pixels of an image scaled to width x height by nearest
// neighbour, as drawing at another size does.
std::vector<uint32_t> ScaledPixels(const vcl::TIconImage& image, int width, int height);

// The picture of a frame: with size > 0 the image nearest to it scaled to size x size, else
// the image the component draws at its own size; unpremultiplied, inverting pixels black.
TPicture FramePicture(const vcl::TIconImageSet& frame, int size);
// The same drawn over an opaque brush as the component draws it (inverting pixels invert the
// brush).
TPicture FrameOverBrush(const vcl::TIconImageSet& frame, int size, vcl::TColor brush);

} // namespace anicursor
