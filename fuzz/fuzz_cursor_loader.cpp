// The system's cursor loader on any bytes: it either refuses them or makes a cursor whose every
// step shows one of its frames, each of which decodes to the size that loading found.
#include "fuzz/FuzzOutcome.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vcl::HCURSOR cursor = vcl::LoadCursorFromMemory(data, size);
    if (cursor == nullptr)
        return fuzz::Refused();
    if (cursor->Frames.empty() || cursor->Steps.empty())
        std::abort();
    for (const vcl::TCursorStep& step : cursor->Steps)
        if (step.Frame < 0 || static_cast<size_t>(step.Frame) >= cursor->Frames.size())
            std::abort();
    // A frame's pixels, decoded when asked for, are of the size that loading found.
    for (const vcl::TCursorFrame& frame : cursor->Frames) {
        const auto image = frame.Image.Get();
        if (image->Width != frame.Width || image->Height != frame.Height
            || image->StraightArgb().size()
                != static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height))
            std::abort();
    }
    vcl::DestroyCursor(cursor);
    return fuzz::Accepted();
}
