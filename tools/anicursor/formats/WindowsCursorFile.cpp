#include "tools/anicursor/formats/WindowsCursorFile.h"

#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace anicursor {

namespace {

// The "anih" flags: the frames are icon files, and a "seq " entry gives the steps.
constexpr int32_t FramesAreIcons = 1;
constexpr int32_t HasSequence = 2;
// Far above any real cursor (a theme's largest are a few MiB), and low enough that the file, made
// in memory, never takes more than a few hundred MiB.
constexpr uint64_t MaxWindowsCursorBytes = uint64_t { 128 } << 20;

bool SamePicture(const TXcursorPicture& a, const TXcursorPicture& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.HotspotX == b.HotspotX && a.HotspotY == b.HotspotY
        && std::memcmp(a.Pixels, b.Pixels,
               sizeof(uint32_t) * static_cast<size_t>(a.Width) * static_cast<size_t>(a.Height))
        == 0;
}

uint64_t PictureHash(const TXcursorPicture& picture)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(static_cast<uint64_t>(picture.Width) << 32 | static_cast<uint32_t>(picture.Height));
    mix(static_cast<uint64_t>(picture.HotspotX) << 32 | static_cast<uint32_t>(picture.HotspotY));
    size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
    for (size_t i = 0; i < count; ++i)
        mix(picture.Pixels[i]);
    return hash;
}

// For each picture, the first picture of the same content, so that steps whose images are
// stored apart but look alike share a frame.
std::vector<size_t> FirstAlike(const TXcursorImages& images)
{
    const std::vector<TXcursorPicture>& pictures = images.Pictures();
    std::vector<size_t> first(pictures.size());
    std::unordered_map<uint64_t, std::vector<size_t>> byHash;
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::vector<size_t>& alike = byHash[PictureHash(pictures[i])];
        auto same = std::find_if(
            alike.begin(), alike.end(), [&](size_t k) { return SamePicture(pictures[k], pictures[i]); });
        if (same != alike.end()) {
            first[i] = *same;
        } else {
            alike.push_back(i);
            first[i] = i;
        }
    }
    return first;
}

// The icon file of one step: every nominal size's image, each with its hotspot, 32 bits with
// straight alpha and an AND mask that leaves the clear pixels clear for the readers that look
// at it.
std::vector<uint8_t> FrameIcon(const std::vector<const TXcursorPicture*>& pictures)
{
    anitest::Ico icon;
    for (const TXcursorPicture* picture : pictures) {
        size_t count = static_cast<size_t>(picture->Width) * static_cast<size_t>(picture->Height);
        std::vector<uint32_t> straight(count);
        std::vector<uint8_t> mask(count);
        for (size_t i = 0; i < count; ++i) {
            straight[i] = StraightPixel(picture->Pixels[i]);
            mask[i] = (straight[i] >> 24) == 0 ? 1 : 0;
        }
        icon.Cursor(picture->HotspotX, picture->HotspotY)
            .Bmp32(picture->Width, picture->Height, straight, mask);
    }
    return icon.Bytes();
}

// What the frames' images will take in the file, checked before any is made: a small Xcursor
// file can name its large images in many combinations.
template <class PicturesOf>
void CheckCursorBytes(const std::vector<size_t>& frameSteps, PicturesOf picturesOf)
{
    uint64_t bytes = 0;
    for (size_t step : frameSteps)
        for (const TXcursorPicture* picture : picturesOf(step))
            bytes += 40
                + uint64_t { 5 } * static_cast<uint64_t>(picture->Width)
                    * static_cast<uint64_t>(picture->Height);
    if (bytes > MaxWindowsCursorBytes)
        throw vcl::Exception(vcl::Format("its %zu frames would take %llu MiB, more than the %llu MiB that a "
                                         "cursor file may have here",
            frameSteps.size(), static_cast<unsigned long long>(bytes >> 20),
            static_cast<unsigned long long>(MaxWindowsCursorBytes >> 20)));
}

} // namespace

int32_t JiffiesOf(uint32_t milliseconds)
{
    uint64_t jiffies = (uint64_t { milliseconds } * 60 + 500) / 1000;
    return static_cast<int32_t>(std::max<uint64_t>(jiffies, 1));
}

uint32_t StraightPixel(uint32_t premultiplied)
{
    uint32_t a = premultiplied >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return premultiplied;
    auto channel = [&](int shift) {
        uint32_t c = (premultiplied >> shift) & 0xFF;
        return std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

TWindowsCursor WindowsCursorOf(const TXcursorImages& images)
{
    std::map<int, std::vector<const TXcursorImage*>> sizes;
    for (const TXcursorImage& image : images.Images()) {
        const TXcursorPicture& picture = images.PictureOf(image);
        if (picture.Width > MaxWindowsCursorSide || picture.Height > MaxWindowsCursorSide)
            throw vcl::Exception(
                vcl::Format("its image of %d x %d (nominal size %d) is larger than the %d x %d "
                            "that a Windows cursor image may be",
                    picture.Width, picture.Height, image.Size, MaxWindowsCursorSide, MaxWindowsCursorSide));
        sizes[image.Size].push_back(&image);
    }
    if (sizes.empty())
        throw vcl::Exception("it holds no image");
    size_t steps = sizes.begin()->second.size();
    for (const auto& [size, list] : sizes)
        if (list.size() != steps)
            throw vcl::Exception(vcl::Format("its nominal size %d has %zu steps and its size %d has %zu; a "
                                             "Windows cursor shows one sequence of steps at every size",
                sizes.begin()->first, steps, size, list.size()));
    // A frame's icon directory counts its images in 16 bits.
    if (sizes.size() > 0xFFFF)
        throw vcl::Exception(vcl::Format(
            "its %zu nominal sizes are more than the 65535 images that an icon holds", sizes.size()));
    if (steps > MaxWindowsCursorSteps)
        throw vcl::Exception(
            vcl::Format("its %zu steps are more than the %zu that an animated cursor may have", steps,
                MaxWindowsCursorSteps));
    TWindowsCursor cursor;
    cursor.Animated = steps > 1;
    auto picturesOf = [&](size_t step) {
        std::vector<const TXcursorPicture*> pictures;
        pictures.reserve(sizes.size());
        for (const auto& [size, list] : sizes)
            pictures.push_back(&images.PictureOf(*list[step]));
        return pictures;
    };
    if (!cursor.Animated) {
        CheckCursorBytes({ 0 }, picturesOf);
        cursor.Bytes = FrameIcon(picturesOf(0));
        return cursor;
    }

    const std::vector<const TXcursorImage*>* timing = &sizes.begin()->second;
    int nearest = sizes.begin()->first;
    for (const auto& [size, list] : sizes)
        if (std::abs(size - 32) < std::abs(nearest - 32)) {
            nearest = size;
            timing = &list;
        }
    std::vector<int32_t> rates, sequence;
    std::vector<size_t> firstAlike = FirstAlike(images);
    std::map<std::vector<size_t>, int32_t> frameOf;
    std::vector<size_t> frameSteps;
    for (size_t step = 0; step < steps; ++step) {
        rates.push_back(JiffiesOf((*timing)[step]->DelayMs));
        std::vector<size_t> key;
        key.reserve(sizes.size());
        for (const auto& [size, list] : sizes)
            key.push_back(firstAlike[list[step]->Picture]);
        auto [found, added] = frameOf.emplace(std::move(key), static_cast<int32_t>(frameSteps.size()));
        if (added)
            frameSteps.push_back(step);
        sequence.push_back(found->second);
    }
    CheckCursorBytes(frameSteps, picturesOf);
    bool repeats = frameSteps.size() < steps;
    bool ratesDiffer
        = std::any_of(rates.begin(), rates.end(), [&](int32_t rate) { return rate != rates[0]; });
    anitest::Ani ani;
    ani.Anih({ .Frames = static_cast<int32_t>(frameSteps.size()),
        .Steps = static_cast<int32_t>(steps),
        .Rate = rates[0],
        .Flags = FramesAreIcons | (repeats ? HasSequence : 0) });
    // The rates go with a sequence too, so that no reader pairs them wrongly.
    if (ratesDiffer || repeats)
        ani.Rate(rates);
    if (repeats)
        ani.Seq(sequence);
    ani.List("fram");
    for (size_t step : frameSteps)
        ani.Icon(FrameIcon(picturesOf(step)));
    ani.End();
    cursor.Bytes = ani.Bytes();
    return cursor;
}

} // namespace anicursor
