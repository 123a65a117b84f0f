// The ANI reader on arbitrary bytes, then a few steps of what it read drawn on a small bitmap.
#include "ANICursorList/TANICursor.h"
#include "fuzz/FuzzOutcome.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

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
    // The reader reports a refusal with a message box, which the headless backend records.
    vcl::Headless()->ClearMessageBoxes();
    ANICursorList::TANICursor cursor;
    cursor.LoadData(data, static_cast<int64_t>(size));
    try {
        cursor.SetFields();
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    vcl::TBitmap bitmap(24, 24);
    vcl::TBrush brush;
    brush.SetColor(vcl::RGB(0x33, 0x66, 0xCC));
    // ClampedStep of the largest step is the last step, in the arithmetic DrawIcon clamps with.
    const int steps[]
        = { -1, 0, 1, cursor.ClampedStep(std::numeric_limits<int>::max()), cursor.GetStepCount() };
    for (int step : steps) {
        try {
            cursor.DrawIcon(bitmap.Canvas(), 2, 2, step, -1, -1, &brush);
            cursor.DrawIcon(bitmap.Canvas(), -3, 5, step, 40, 7, nullptr);
        } catch (const vcl::EListError&) {
            // Steps and frames that the file does not bind together show as the list's error.
        }
    }
    return fuzz::Accepted();
}
