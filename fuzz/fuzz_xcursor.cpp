// The Xcursor reader of export windows on arbitrary bytes, and what it read made into a Windows
// cursor. What it accepts must keep to the format's limits; the cursor made of it must be read
// back by the component's reader with as many steps as the file's sizes have.
#include "ANICursorList/TANICursor.h"
#include "fuzz/FuzzOutcome.h"
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/formats/WindowsCursorFile.h"
#include "tools/anicursor/formats/XcursorRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

// The component's reader runs on the headless backend, which records the message box of a refusal.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    anicursor::TXcursorImages images;
    try {
        images = anicursor::ReadXcursorBytes(data, size);
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    if (images.Images().empty() || images.Images().size() > anicursor::MaxXcursorImages)
        std::abort();
    std::map<int, size_t> steps;
    for (const anicursor::TXcursorImage& image : images.Images()) {
        const anicursor::TXcursorPicture& picture = images.PictureOf(image);
        if (picture.Width < 1 || picture.Height < 1 || picture.Width > anicursor::MaxXcursorSide
            || picture.Height > anicursor::MaxXcursorSide || picture.HotspotX < 0
            || picture.HotspotX >= picture.Width || picture.HotspotY < 0
            || picture.HotspotY >= picture.Height)
            std::abort();
        ++steps[image.Size];
    }
    anicursor::TWindowsCursor cursor;
    try {
        cursor = anicursor::WindowsCursorOf(images);
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    if (cursor.Animated) {
        ANICursorList::TANICursor read;
        read.LoadData(cursor.Bytes.data(), static_cast<int64_t>(cursor.Bytes.size()));
        // A cursor it cannot read back is a fault of the writer, not a refusal of the input.
        try {
            read.SetFields();
        } catch (const vcl::Exception&) {
            std::abort();
        }
        if (static_cast<size_t>(read.GetStepCount()) != steps.begin()->second)
            std::abort();
    }
    return fuzz::Accepted();
}
