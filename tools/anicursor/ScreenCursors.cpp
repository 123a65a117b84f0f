/*
 * Describes a registered screen cursor in one line for the commands that make them. When the
 * system made no cursor, the file is read and loaded a second time, only to learn the reason for
 * the line.
 */
#include "tools/anicursor/ScreenCursors.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Windows/Windows.h"
#include "tools/anicursor/CliSupport.h"

#include <cstdint>
#include <limits>

namespace anicursor {

// Through the platform's file stream, which takes only a regular file and never waits on one
// (a FIFO put where the file was).
std::vector<uint8_t> FileBytes(const std::string& fileName)
{
    try {
        vcl::TFileStream in(fileName, vcl::fmOpenRead);
        int64_t size = in.Size();
        // ReadBuffer takes its count as an int32_t, so a file over 2147483647 bytes is given up
        // here, before anything is allocated, and looks the same to the caller as an unreadable
        // one.
        if (size <= 0 || size > std::numeric_limits<int32_t>::max())
            return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.ReadBuffer(bytes.data(), static_cast<int32_t>(size));
        return bytes;
    } catch (const vcl::Exception&) {
        return {};
    }
}

namespace {

// Why the system's loader made no cursor of the file's bytes.
std::string WhyNone(const std::string& fileName)
{
    std::vector<uint8_t> bytes = FileBytes(fileName);
    std::string why;
    // The load is repeated from memory because a null cursor carries no reason. If it succeeds
    // this time, the bytes themselves are not to blame, so the handle is released and the
    // temporary file is named instead.
    vcl::HCURSOR cursor = vcl::LoadCursorFromMemory(bytes.data(), bytes.size(), why);
    if (cursor != nullptr) {
        vcl::DestroyCursor(cursor);
        return "the cursor's temporary file could not be loaded";
    }
    return why;
}

} // namespace

std::string DescribeScreenCursor(int number, const vcl::TCursorResource* cursor, const std::string& file)
{
    std::string named = " file=" + QuotedText(AnsiToUtf8(file));
    if (cursor == nullptr)
        return std::to_string(number) + " none" + named + " reason=" + QuotedText(WhyNone(file));
    const vcl::TCursorFrame& first = cursor->Frames.front();
    std::string rates;
    for (const vcl::TCursorStep& step : cursor->Steps)
        rates += (rates.empty() ? "" : ",") + std::to_string(step.Jiffies);
    return vcl::Format("%d frames=%zu steps=%zu size=%dx%d hotspot=%d,%d rates=%s", number,
               cursor->Frames.size(), cursor->Steps.size(), cursor->Width, cursor->Height, first.HotspotX,
               first.HotspotY, rates.c_str())
        + named;
}

} // namespace anicursor
