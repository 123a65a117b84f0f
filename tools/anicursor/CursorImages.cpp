/*
 * Turns a cursor that the reader accepted into decoded images, a checked list of steps, and
 * pictures at a wanted size. ReadFrameImages lists the images of each frame from its directory,
 * then decodes them against one pixel budget shared by the whole cursor, leaving either pixels or
 * an error text in each entry. ChooseImage picks one entry and raises if it holds no pixels, so
 * FramePicture and FrameOverBrush can dereference the image without a check. CursorSteps works
 * apart from the images: it goes through a TStepTable and raises on the first step that cannot be
 * bound.
 */
#include "tools/anicursor/CursorImages.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"
#include "tools/anicursor/CursorFile.h"

namespace anicursor {

int64_t FrameImagesBudget(const ANICursorList::TANICursor& cursor)
{
    return ANICursorList::TANICursor::PixelBudget(cursor.DataSize());
}

std::string PastFrameImagesBudget(const ANICursorList::TANICursor& cursor)
{
    return vcl::Format(
        "the images of its frames decode to more than the %lld pixels that a file of %lld bytes "
        "may hold",
        static_cast<long long>(FrameImagesBudget(cursor)), static_cast<long long>(cursor.DataSize()));
}

namespace {

// One image of a frame decoded into its entry, unless the pixels decoded so far passed the budget.
void DecodeEntry(const TByteSpan& frame, vcl::TIconImageEntry& image, int64_t& left, const std::string& past)
{
    // The test looks at what earlier images left over, so the image that crosses the budget is
    // still decoded: with 1000 pixels left, a 32x32 image (1024) leaves -24, and the next image is
    // refused.
    if (left < 0) {
        image.Error = "not decoded: " + past;
        return;
    }
    try {
        image.Image = vcl::DecodeIconImage(frame.Data, frame.Size, image.Index);
    } catch (const vcl::Exception& error) {
        // A failed image takes nothing from the budget and keeps the size its directory entry
        // gave; decoding goes on with the next image.
        image.Error = error.Message();
        return;
    }
    // The size of the decoded pixels replaces the one listed in the directory, so the budget is
    // charged for what was really decoded.
    image.Width = image.Image->Width;
    image.Height = image.Image->Height;
    image.BitCount = image.Image->BitCount;
    image.Png = image.Image->Png;
    left -= int64_t { image.Width } * image.Height;
}

} // namespace

std::vector<vcl::TIconImageSet> ReadFrameImages(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read)
{
    const std::vector<TByteSpan> bytes = FrameBytes(cursor, read);
    std::vector<vcl::TIconImageSet> frames(bytes.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        const TByteSpan& frame = bytes[f];
        vcl::TIconDirectory directory = vcl::ReadIconDirectory(frame.Data, frame.Size);
        vcl::TIconImageSet& set = frames[f];
        set.Type = directory.Type;
        set.Drawn = vcl::SelectIconEntry(directory, frame.Data, frame.Size);
        set.Images.resize(directory.Entries.size());
        for (size_t i = 0; i < set.Images.size(); ++i) {
            vcl::TIconImageEntry& image = set.Images[i];
            const vcl::TIconDirEntry& entry = directory.Entries[i];
            image.Index = static_cast<int>(i);
            image.Width = entry.Width;
            image.Height = entry.Height;
            // In an icon directory the same two fields hold colour planes and bit depth, so they
            // are taken as a hotspot only when the frame is of the cursor type.
            if (set.Cursor()) {
                image.HotspotX = entry.HotspotX;
                image.HotspotY = entry.HotspotY;
            }
        }
    }
    // The images drawn at the standard size first, which the reader decoded within the same
    // budget; then the others, until the budget is spent.
    int64_t left = FrameImagesBudget(cursor);
    std::string past = PastFrameImagesBudget(cursor);
    // Drawn indexes Images without a check here, so every frame must have an entry to draw; that
    // is why the cursor has to be one the reader accepted.
    for (size_t f = 0; f < frames.size(); ++f)
        DecodeEntry(bytes[f], frames[f].Images[static_cast<size_t>(frames[f].Drawn)], left, past);
    // The drawn image is skipped by its index, so that it is neither decoded nor charged to the
    // budget twice.
    for (size_t f = 0; f < frames.size(); ++f)
        for (vcl::TIconImageEntry& image : frames[f].Images)
            if (image.Index != frames[f].Drawn)
                DecodeEntry(bytes[f], image, left, past);
    return frames;
}

TStepTable::TStepTable(const ANICursorList::TANICursor& cursor)
    : FSequence(cursor.Sequence())
    , FRates(cursor.Rates())
    , FFrames(cursor.FrameCount())
    , FSteps(cursor.GetStepCount())
{
}

// Gives the sequence's value as it stands, even one outside the cursor's frames; Step is where
// that range is checked.
std::optional<int32_t> TStepTable::NamedFrame(int step) const
{
    if (step < 0 || step >= static_cast<int>(FSequence.size()))
        return std::nullopt;
    return FSequence[static_cast<size_t>(step)];
}

std::optional<int32_t> TStepTable::NamedRate(int step) const
{
    if (step < 0 || step >= static_cast<int>(FRates.size()))
        return std::nullopt;
    return FRates[static_cast<size_t>(step)];
}

// Fills result only on success. Unlike NamedFrame it does not test for a negative step, so callers
// pass 0 or more. With the sequence {0, 5}, two rates and 3 frames, step 0 is bound to frame 0,
// while step 1 fails because frame 5 is not below 3.
bool TStepTable::Step(int step, TCursorStep& result, std::string& why) const
{
    if (step >= static_cast<int>(FSequence.size())) {
        why = vcl::Format(
            "step %d has no frame: the sequence names %zu for %d steps", step, FSequence.size(), FSteps);
        return false;
    }
    if (step >= static_cast<int>(FRates.size())) {
        why = vcl::Format(
            "step %d has no rate: the cursor holds %zu rates for %d steps", step, FRates.size(), FSteps);
        return false;
    }
    int frame = FSequence[static_cast<size_t>(step)];
    if (frame < 0 || frame >= FFrames) {
        why = vcl::Format("step %d shows frame %d, but the cursor has %d frames", step, frame, FFrames);
        return false;
    }
    result = { frame, FRates[static_cast<size_t>(step)] };
    return true;
}

std::vector<TCursorStep> CursorSteps(const ANICursorList::TANICursor& cursor)
{
    int steps = cursor.GetStepCount();
    // Tested before the vector is sized, since a negative count cast to size_t would ask for an
    // enormous allocation.
    if (steps <= 0)
        throw vcl::Exception(vcl::Format("the cursor has no steps (its header says %d)", steps));
    TStepTable table(cursor);
    std::vector<TCursorStep> result(static_cast<size_t>(steps));
    std::string why;
    for (int step = 0; step < steps; ++step)
        if (!table.Step(step, result[static_cast<size_t>(step)], why))
            throw vcl::Exception(why);
    return result;
}

uint32_t ComponentMilliseconds(int jiffies)
{
    // The cast comes before the multiplication, so the product wraps modulo 2^32 instead of
    // overflowing a signed int: 10 jiffies give 140, and -1 gives 4294967282.
    return static_cast<uint32_t>(jiffies) * 14u;
}

uint32_t SystemMilliseconds(int jiffies)
{
    return vcl::JiffiesToMilliseconds(static_cast<uint32_t>(jiffies));
}

// The reference returned points into frame.Images, so the frame must outlive its use.
const vcl::TIconImageEntry& ChooseImage(const vcl::TIconImageSet& frame, int size)
{
    int index = size > 0 ? vcl::NearestIconImage(frame, size) : frame.Drawn;
    if (index < 0)
        throw vcl::Exception("no image of the frame can be decoded");
    const vcl::TIconImageEntry& entry = frame.Images[static_cast<size_t>(index)];
    // An entry can be chosen and still have no pixels, because its decoding failed or the budget
    // was spent; Error says which.
    if (!entry.Image)
        throw vcl::Exception(
            vcl::Format("image %d of the frame cannot be decoded: %s", index, entry.Error.c_str()));
    return entry;
}

std::vector<uint32_t> ScaledPixels(const vcl::TIconImage& image, int width, int height)
{
    std::vector<uint32_t> source = image.StraightArgb();
    if (width == image.Width && height == image.Height)
        return source;
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Division rounds down, so sy stays below image.Height for every y below height: shrinking
        // 4 rows to 2 reads rows 0 and 2, and growing 2 rows to 4 reads 0, 0, 1, 1. The product is
        // formed in 64 bits so that it cannot overflow.
        size_t sy = static_cast<size_t>(int64_t { y } * image.Height / height);
        for (int x = 0; x < width; ++x) {
            size_t sx = static_cast<size_t>(int64_t { x } * image.Width / width);
            out[static_cast<size_t>(y) * width + x] = source[sy * image.Width + sx];
        }
    }
    return out;
}

TPicture FramePicture(const vcl::TIconImageSet& frame, int size)
{
    const vcl::TIconImage& image = *ChooseImage(frame, size).Image;
    // A positive size gives a square whatever the image's proportions: a 32x16 image drawn at size
    // 32 is stretched to 32x32.
    int width = size > 0 ? size : image.Width, height = size > 0 ? size : image.Height;
    return { width, height, ScaledPixels(image, width, height) };
}

TPicture FrameOverBrush(const vcl::TIconImageSet& frame, int size, vcl::TColor brushColor)
{
    const vcl::TIconImage& image = *ChooseImage(frame, size).Image;
    int width = size > 0 ? size : image.Width, height = size > 0 ? size : image.Height;
    vcl::TBitmap bitmap(width, height);
    vcl::TBrush brush;
    brush.SetColor(brushColor);
    vcl::DrawIconEx(
        bitmap.Canvas()->Handle(), 0, 0, &image, width, height, 0, brush.Handle(), vcl::DI_NORMAL);
    TPicture picture { width, height, bitmap.Pixels() };
    // The brush behind the frame is opaque, so alpha is set to 255 in every pixel, whatever the
    // bitmap holds there after drawing.
    for (uint32_t& pixel : picture.Argb)
        pixel |= 0xFF000000u;
    return picture;
}

} // namespace anicursor
