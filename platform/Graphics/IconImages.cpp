/*
 * Lists every image of an icon or cursor file and picks the one closest to a wanted size. The
 * directory is read first, then each entry is decoded on its own. One damaged image therefore
 * costs only its own entry, which the size search later passes over.
 */
#include "platform/Graphics/IconImages.h"

#include "platform/Classes/SysUtils.h"

#include <cstdlib>

namespace vcl {

TIconImageSet ReadIconImages(const uint8_t* data, size_t size)
{
    TIconDirectory directory = ReadIconDirectory(data, size);
    TIconImageSet set;
    set.Type = directory.Type;
    set.Drawn = SelectIconImage(data, size);
    set.Images.reserve(directory.Entries.size());
    for (size_t i = 0; i < directory.Entries.size(); ++i) {
        const TIconDirEntry& entry = directory.Entries[i];
        TIconImageEntry image;
        image.Index = int(i);
        image.Width = entry.Width;
        image.Height = entry.Height;
        if (set.Cursor()) {
            image.HotspotX = entry.HotspotX;
            image.HotspotY = entry.HotspotY;
        }
        // The directory's size is already stored, so a failed decode keeps it and leaves Image
        // null.
        try {
            image.Image = DecodeIconImage(data, size, int(i));
            image.Width = image.Image->Width;
            image.Height = image.Image->Height;
            image.BitCount = image.Image->BitCount;
            image.Png = image.Image->Png;
        } catch (const Exception& error) {
            image.Error = error.Message();
        }
        set.Images.push_back(std::move(image));
    }
    return set;
}

int NearestIconImage(const TIconImageSet& images, int size)
{
    int best = -1, bestDistance = 0, bestBits = 0;
    for (const TIconImageEntry& image : images.Images) {
        if (!image.Image)
            continue;
        // For size 32, images of 16 x 16 and 48 x 48 both give 32; the higher BitCount then wins,
        // and on equal bits the earlier one stays.
        int distance = std::abs(image.Width - size) + std::abs(image.Height - size);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && image.BitCount > bestBits)) {
            best = image.Index;
            bestDistance = distance;
            bestBits = image.BitCount;
        }
    }
    return best;
}

} // namespace vcl
