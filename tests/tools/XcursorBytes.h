#pragma once

// The bytes of Xcursor files for the tests of the commands that read them.

#include <cstdint>
#include <utility>
#include <vector>

namespace anitest {

// The bytes of an Xcursor file, image by image in the order of the calls, the table of contents
// first: Xcur().Add(32, 32, 32, 4, 4, 50, 0xFF000000).Bytes().
class Xcur {
public:
    struct Image {
        uint32_t Size, Width, Height, HotspotX, HotspotY, Delay;
        std::vector<uint32_t> Pixels;
    };

    Xcur& Add(uint32_t size, uint32_t width, uint32_t height, uint32_t hotspotX, uint32_t hotspotY,
        uint32_t delay, uint32_t argb)
    {
        FImages.push_back({ size, width, height, hotspotX, hotspotY, delay,
            std::vector<uint32_t>(static_cast<size_t>(width) * height, argb) });
        return *this;
    }
    Xcur& Add(Image image)
    {
        FImages.push_back(std::move(image));
        return *this;
    }
    // A comment chunk in the table of contents, which readers pass over.
    Xcur& Comment()
    {
        FComments = true;
        return *this;
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        auto put = [&out](uint32_t value) {
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>(value >> shift));
        };
        uint32_t entries = static_cast<uint32_t>(FImages.size()) + (FComments ? 1 : 0);
        put(0x72756358u);
        put(16);
        put(0x10000u);
        put(entries);
        uint32_t position = 16 + 12 * entries;
        if (FComments) {
            put(0xFFFE0001u);
            put(1);
            put(position);
            position += 20 + 4;
        }
        for (const Image& image : FImages) {
            put(0xFFFD0002u);
            put(image.Size);
            put(position);
            position += 36 + 4 * static_cast<uint32_t>(image.Pixels.size());
        }
        if (FComments) {
            for (uint32_t field : { 20u, 0xFFFE0001u, 1u, 1u, 4u })
                put(field);
            out.insert(out.end(), { 'a', 'b', 'c', 'd' });
        }
        for (const Image& image : FImages) {
            for (uint32_t field : { 36u, 0xFFFD0002u, image.Size, 1u, image.Width, image.Height,
                     image.HotspotX, image.HotspotY, image.Delay })
                put(field);
            for (uint32_t pixel : image.Pixels)
                put(pixel);
        }
        return out;
    }

private:
    std::vector<Image> FImages;
    bool FComments = false;
};

} // namespace anitest
