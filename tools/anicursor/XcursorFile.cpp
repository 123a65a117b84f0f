/*
 * Turns a cursor into Xcursor images and has libXcursor encode them. XcursorImagesOf gathers the
 * distinct sizes and walks all steps once per size, so the images of one size stand together in
 * step order. WriteXcursorFile copies them into libXcursor's own structures, saves those through
 * callbacks into a TMemoryFile, and passes the finished bytes to WriteOutputFile. A failed
 * allocation or encoding therefore raises before the output file is touched.
 */
#include "tools/anicursor/XcursorFile.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace anicursor {

namespace {

// Adding 127 before the division rounds to the nearest value: 0x80FF0000 has alpha 128, red
// becomes (255 * 128 + 127) / 255 = 128, and the result is 0x80800000. Alpha 0 clears all
// channels.
uint32_t Premultiplied(uint32_t argb)
{
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

// libXcursor writes a file four bytes at a time; into memory that costs little, and the file is
// then put down in one write.
struct TMemoryFile {
    std::vector<uint8_t> Bytes;
    size_t Position = 0;
};

// Every read reports no bytes, as at the end of a file; this memory file serves only for saving.
int MemoryRead(XcursorFile*, unsigned char*, int)
{
    return 0;
}

// Writing at the end appends. Elsewhere it overwrites and grows the file as needed: 4 bytes at
// position 10 of a 12-byte file make it 14 bytes long. A gap left by seeking past the end is
// filled with zeros by the resize.
int MemoryWrite(XcursorFile* file, unsigned char* buffer, int length)
{
    auto* memory = static_cast<TMemoryFile*>(file->closure);
    if (length < 0)
        return -1;
    size_t end = memory->Position + static_cast<size_t>(length);
    if (memory->Position == memory->Bytes.size()) {
        memory->Bytes.insert(memory->Bytes.end(), buffer, buffer + length);
    } else {
        if (end > memory->Bytes.size())
            memory->Bytes.resize(end);
        std::copy(buffer, buffer + length, memory->Bytes.begin() + static_cast<ptrdiff_t>(memory->Position));
    }
    memory->Position = end;
    return length;
}

// Returns the new position, or -1 with the position unchanged when the target lies before the
// start. Seeking past the end moves only the position; the bytes grow at the next write.
int MemorySeek(XcursorFile* file, long offset, int whence)
{
    auto* memory = static_cast<TMemoryFile*>(file->closure);
    long base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR       ? static_cast<long>(memory->Position)
                                   : static_cast<long>(memory->Bytes.size());
    if (base + offset < 0)
        return -1;
    memory->Position = static_cast<size_t>(base + offset);
    return static_cast<int>(memory->Position);
}

} // namespace

std::vector<TXcursorImage> XcursorImagesOf(const ANICursorList::TANICursor& cursor)
{
    std::vector<TCursorStep> steps = CursorSteps(cursor);
    std::vector<vcl::TIconImageSet> frames = ReadFrameImages(cursor);
    // The set drops duplicates and sorts the sizes upwards: images of 32 x 32 and 32 x 24 both
    // count as size 32.
    std::set<int> sizes;
    for (const TCursorStep& step : steps)
        for (const vcl::TIconImageEntry& image : frames.at(static_cast<size_t>(step.Frame)).Images)
            if (image.Image)
                sizes.insert(std::max(image.Width, image.Height));
    std::vector<TXcursorImage> images;
    for (int size : sizes)
        for (size_t i = 0; i < steps.size(); ++i) {
            // The frame number needs no check here, because the loop above has passed every step's
            // frame through at().
            const vcl::TIconImageSet& frame = frames[static_cast<size_t>(steps[i].Frame)];
            int nearest = vcl::NearestIconImage(frame, size);
            if (nearest < 0)
                throw vcl::Exception(
                    vcl::Format("step %zu: no image of frame %d can be decoded", i, steps[i].Frame));
            const vcl::TIconImageEntry& entry = frame.Images[static_cast<size_t>(nearest)];
            TXcursorImage image;
            // Size is the size being filled, not always the image's own: a frame that holds only
            // 32 x 32 is stored as 32 x 32 under size 48 too. Each size thus has an image for
            // every step.
            image.Size = size;
            image.Width = entry.Width;
            image.Height = entry.Height;
            // A hotspot of 32 in an image 32 wide becomes 31. The clamp needs a width and height
            // of at least 1.
            image.HotspotX = std::clamp(entry.HotspotX, 0, entry.Width - 1);
            image.HotspotY = std::clamp(entry.HotspotY, 0, entry.Height - 1);
            image.DelayMs = SystemMilliseconds(steps[i].Jiffies);
            image.Pixels = entry.Image->StraightArgb();
            for (uint32_t& pixel : image.Pixels)
                pixel = Premultiplied(pixel);
            images.push_back(std::move(image));
        }
    return images;
}

void WriteXcursorFile(const std::string& fileName, const std::vector<TXcursorImage>& images)
{
    std::unique_ptr<XcursorImages, decltype(&XcursorImagesDestroy)> set(
        XcursorImagesCreate(static_cast<int>(images.size())), &XcursorImagesDestroy);
    if (!set)
        throw vcl::EOutOfMemory("Out of memory: cannot make the Xcursor images");
    for (const TXcursorImage& image : images) {
        XcursorImage* made = XcursorImageCreate(image.Width, image.Height);
        if (made == nullptr)
            throw vcl::EOutOfMemory("Out of memory: cannot make an Xcursor image");
        made->size = static_cast<XcursorDim>(image.Size);
        made->xhot = static_cast<XcursorDim>(image.HotspotX);
        made->yhot = static_cast<XcursorDim>(image.HotspotY);
        made->delay = image.DelayMs;
        std::copy(image.Pixels.begin(), image.Pixels.end(), made->pixels);
        // The set owns the image from here on, so a later exception frees it along with the set.
        // The array was created with room for exactly this many images.
        set->images[set->nimage++] = made;
    }
    std::unique_ptr<XcursorComments, decltype(&XcursorCommentsDestroy)> comments(
        XcursorCommentsCreate(0), &XcursorCommentsDestroy);
    TMemoryFile memory;
    // This only spares reallocations. A single 32 x 32 image gives 16 + 48 + 4096 = 4160 bytes; a
    // wrong estimate would cost time, not correctness.
    size_t size = 16;
    for (const TXcursorImage& image : images)
        size += 12 + 36 + 4 * image.Pixels.size();
    memory.Bytes.reserve(size);
    XcursorFile file { &memory, MemoryRead, MemoryWrite, MemorySeek };
    if (!comments || !XcursorXcFileSave(&file, comments.get(), set.get()))
        throw vcl::EFCreateError(
            vcl::Format("Cannot create file \"%s\": libXcursor could not write it", fileName.c_str()));
    WriteOutputFile(fileName, memory.Bytes);
}

} // namespace anicursor
