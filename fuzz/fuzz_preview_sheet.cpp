// anicursor's preview and sheet on arbitrary bytes read as a cursor: its steps, frames, image
// sizes and rates planned into a GIF, a WebP and a sheet at several sizes, each checked against
// its cap before a pixel is drawn; what makes a small picture is also made, in memory.
#include "ANICursorList/TANICursor.h"
#include "fuzz/FuzzOutcome.h"
#include "platform/Graphics/TColor.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/StepPictures.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace {

// Pictures up to these are made, so that the drawing and the encoders are fuzzed too while an
// input stays quick; the plans of larger ones are checked only.
constexpr int64_t MadePreviewPixels = int64_t { 16 } * 1024;
constexpr int64_t MadeSheetPixels = int64_t { 64 } * 1024;

void Preview(const ANICursorList::TANICursor& cursor, const std::vector<vcl::TIconImageSet>& frames, int size,
    std::optional<vcl::TColor> brush, anicursor::TPreviewFormat format)
{
    try {
        anicursor::TPreviewPlan plan = anicursor::PlanPreview(cursor, frames, size, brush, format);
        if (plan.Pixels <= MadePreviewPixels)
            anicursor::MakePreview(plan, frames);
    } catch (const vcl::Exception&) {
        // A step without a frame, rate or image, or a preview past its cap.
    }
}

void Sheet(const ANICursorList::TANICursor& cursor, const std::vector<vcl::TIconImageSet>& frames, int size,
    int columns)
{
    try {
        anicursor::TSheetPlan plan = anicursor::PlanSheet(cursor, frames, size, columns);
        if (plan.Pixels <= MadeSheetPixels)
            anicursor::EncodePngRgba(anicursor::DrawSheet(plan, frames));
    } catch (const vcl::Exception&) {
        // No steps, an image that did not decode, or a sheet past its cap.
    }
}

} // namespace

// The entry runs on the headless backend, which records the message boxes of refusals.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fuzz::Refused();
    vcl::Headless()->ClearMessageBoxes();
    ANICursorList::TANICursor cursor;
    cursor.LoadData(data, static_cast<int64_t>(size));
    std::vector<vcl::TIconImageSet> frames;
    try {
        ANICursorList::TANIReadReport read;
        cursor.SetFields(&read);
        frames = anicursor::ReadFrameImages(cursor, read);
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    const vcl::TColor brush = vcl::RGB(0x33, 0x66, 0xCC);
    for (int pictureSize : { 0, 1, 48, 1024 }) {
        Preview(cursor, frames, pictureSize, std::nullopt, anicursor::TPreviewFormat::Gif);
        Preview(cursor, frames, pictureSize, brush, anicursor::TPreviewFormat::Webp);
        Sheet(cursor, frames, pictureSize, pictureSize == 1 ? 256 : 0);
    }
    Preview(cursor, frames, 0, brush, anicursor::TPreviewFormat::Gif);
    Preview(cursor, frames, 0, std::nullopt, anicursor::TPreviewFormat::Webp);
    return fuzz::Accepted();
}
