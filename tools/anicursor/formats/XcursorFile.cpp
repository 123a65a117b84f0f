#include "tools/anicursor/formats/XcursorFile.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelOps.h"
#include "tools/anicursor/CursorFile.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

namespace anicursor {

size_t TXcursorImages::AddPicture(const TXcursorPicture& picture)
{
    FPictures.push_back(picture);
    return FPictures.size() - 1;
}

size_t TXcursorImages::AddPicture(TXcursorPicture picture, vcl::TPixelBuffer pixels)
{
    // Moving a vector keeps its buffer, so the picture's pointer stays good as FPixels grows.
    picture.Pixels = pixels.data();
    FPixels.push_back(std::move(pixels));
    return AddPicture(picture);
}

namespace {

// A pixel of a masked image as a picture shows it: its colour where the AND bit is 0 (the
// pixel's top byte 0xFF), clear where the AND bit is 1 over black, opaque black for an
// inverting pixel (AND 1, colour not black), which a picture cannot show.
uint32_t MaskedArgb(uint32_t pixel)
{
    const uint32_t color = pixel & 0x00FFFFFFu;
    if ((pixel >> 24) == 0xFFu)
        return 0xFF000000u | color;
    return color == 0 ? 0 : 0xFF000000u;
}

vcl::TPixelBuffer MaskedPixels(const vcl::TPixelBuffer& colors)
{
    vcl::TPixelBuffer out(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
        out[i] = MaskedArgb(colors[i]);
    return out;
}

// The pixels premultiplied where they lie, a piece at a time through a buffer that stays in the
// cache, as the premultiplying routine writes apart from what it reads.
void PremultiplyInPlace(vcl::TPixelBuffer& pixels)
{
    constexpr size_t Piece = 1024;
    uint32_t buffer[Piece];
    for (size_t done = 0; done < pixels.size(); done += Piece) {
        size_t count = std::min(Piece, pixels.size() - done);
        vcl::pixel::Premultiply(pixels.data() + done, buffer, count);
        std::copy_n(buffer, count, pixels.data() + done);
    }
}

// One image of a frame: decoded here, or the one the cursor decoded; made into a picture the
// first time a step shows it.
struct TFrameImage {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    int HotspotX = 0;
    int HotspotY = 0;
    bool Decodes = false;
    const vcl::TIconImage* Drawn = nullptr;
    vcl::TDecodedIcon Decoded;
    std::optional<size_t> Picture;
};

// The images of a frame, each decoded once; the pixels of all of them are taken from left,
// and an image that takes it below 0 ends the export with past as the reason.
std::vector<TFrameImage> FrameImages(
    const TByteSpan& frame, const vcl::TIconImage* drawn, int64_t& left, const std::string& past)
{
    vcl::TIconDirectory directory = vcl::ReadIconDirectory(frame.Data, frame.Size);
    std::vector<TFrameImage> images(directory.Entries.size());
    for (size_t i = 0; i < images.size(); ++i) {
        TFrameImage& image = images[i];
        const vcl::TIconDirEntry& entry = directory.Entries[i];
        image.Width = entry.Width;
        image.Height = entry.Height;
        if (directory.Type == 2) {
            image.HotspotX = entry.HotspotX;
            image.HotspotY = entry.HotspotY;
        }
        if (drawn != nullptr && drawn->Entry == static_cast<int>(i)) {
            image.Drawn = drawn;
            image.Width = drawn->Width;
            image.Height = drawn->Height;
            image.BitCount = drawn->BitCount;
            image.Decodes = true;
        } else {
            try {
                image.Decoded = vcl::DecodeIconEntry(directory, frame.Data, frame.Size, static_cast<int>(i));
            } catch (const vcl::Exception&) {
                continue;
            }
            image.Width = image.Decoded.Width;
            image.Height = image.Decoded.Height;
            image.BitCount = image.Decoded.BitCount;
            image.Decodes = true;
        }
        left -= int64_t { image.Width } * image.Height;
        if (left < 0)
            throw vcl::Exception(past);
    }
    return images;
}

// The image that decodes nearest to size x size, as vcl::NearestIconImage chooses: the
// smallest |w - size| + |h - size|, on a tie the highest bit count, then the first.
std::optional<size_t> NearestImage(const std::vector<TFrameImage>& images, int size)
{
    std::optional<size_t> best;
    int bestDistance = 0, bestBits = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const TFrameImage& image = images[i];
        if (!image.Decodes)
            continue;
        int distance = std::abs(image.Width - size) + std::abs(image.Height - size);
        if (!best || distance < bestDistance || (distance == bestDistance && image.BitCount > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = image.BitCount;
        }
    }
    return best;
}

size_t PictureOf(TFrameImage& image, TXcursorImages& images)
{
    if (image.Picture)
        return *image.Picture;
    TXcursorPicture picture { image.Width, image.Height, std::clamp(image.HotspotX, 0, image.Width - 1),
        std::clamp(image.HotspotY, 0, image.Height - 1), nullptr };
    if (image.Drawn != nullptr && image.Drawn->Alpha) {
        picture.Pixels = image.Drawn->Colors.data();
        image.Picture = images.AddPicture(picture);
    } else if (image.Drawn != nullptr) {
        image.Picture = images.AddPicture(picture, MaskedPixels(image.Drawn->Colors));
    } else {
        vcl::TDecodedIcon decoded = std::move(image.Decoded);
        vcl::TPixelBuffer pixels = std::move(decoded.Pixels);
        if (decoded.Alpha && !decoded.Premultiplied)
            PremultiplyInPlace(pixels);
        else if (!decoded.Alpha)
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = MaskedArgb(pixels[i]);
        image.Picture = images.AddPicture(picture, std::move(pixels));
    }
    return *image.Picture;
}

} // namespace

TXcursorImages XcursorImagesOf(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read)
{
    std::vector<TCursorStep> steps = CursorSteps(cursor);
    const std::vector<TByteSpan> bytes = FrameBytes(cursor, read);
    // Only the frames that a step shows are decoded, each once.
    std::vector<std::optional<std::vector<TFrameImage>>> frames(bytes.size());
    std::set<int> sizes;
    int64_t left = FrameImagesBudget(cursor);
    std::string past = PastFrameImagesBudget(cursor);
    for (const TCursorStep& step : steps) {
        auto frame = static_cast<size_t>(step.Frame);
        if (frame >= frames.size())
            throw vcl::Exception(
                vcl::Format("frame %d is not in the file: %zu frames were found", step.Frame, bytes.size()));
        if (frames[frame])
            continue;
        frames[frame] = FrameImages(bytes[frame], cursor.Frame(step.Frame)->Handle(), left, past);
        for (const TFrameImage& image : *frames[frame])
            if (image.Decodes)
                sizes.insert(std::max(image.Width, image.Height));
    }
    TXcursorImages images;
    for (int size : sizes)
        for (size_t i = 0; i < steps.size(); ++i) {
            std::vector<TFrameImage>& frame = *frames[static_cast<size_t>(steps[i].Frame)];
            std::optional<size_t> nearest = NearestImage(frame, size);
            if (!nearest)
                throw vcl::Exception(
                    vcl::Format("step %zu: no image of frame %d can be decoded", i, steps[i].Frame));
            images.Add({ size, SystemMilliseconds(steps[i].Jiffies), PictureOf(frame[*nearest], images) });
        }
    CheckXcursorFileSize(images);
    return images;
}

namespace {

constexpr uint32_t XcursorMagic = 0x72756358u; // "Xcur"
constexpr uint32_t FileHeaderBytes = 16;
constexpr uint32_t FileVersion = 0x10000u;
constexpr uint32_t TocEntryBytes = 12;
constexpr uint32_t ImageType = 0xFFFD0002u;
constexpr uint32_t ImageHeaderBytes = 36;
constexpr uint32_t ImageVersion = 1;

uint64_t ChunkBytes(const TXcursorPicture& picture)
{
    return ImageHeaderBytes
        + uint64_t { 4 } * static_cast<uint64_t>(picture.Width) * static_cast<uint64_t>(picture.Height);
}

} // namespace

uint64_t XcursorFileSize(const TXcursorImages& images)
{
    uint64_t size = FileHeaderBytes + uint64_t { TocEntryBytes } * images.Images().size();
    for (const TXcursorImage& image : images.Images())
        size += ChunkBytes(images.PictureOf(image));
    return size;
}

void CheckXcursorFileSize(const TXcursorImages& images)
{
    if (images.Images().size() > MaxXcursorImages)
        throw vcl::Exception(
            vcl::Format("its Xcursor file would hold %zu images (its sizes times its steps), "
                        "more than the %zu that Xcursor readers take",
                images.Images().size(), MaxXcursorImages));
    uint64_t size = XcursorFileSize(images);
    if (size > std::numeric_limits<uint32_t>::max())
        throw vcl::Exception(vcl::Format("its Xcursor file of %zu images would take %llu bytes, beyond the "
                                         "4 GiB that the format can address",
            images.Images().size(), static_cast<unsigned long long>(size)));
}

namespace {

// The file's bytes as parts: the headers made here, the pixels where they lie, little-endian as
// the format stores them, so that a host of the other order writes copies of them.
struct TXcursorFileParts {
    std::vector<uint8_t> Headers;
    std::vector<std::vector<uint8_t>> Swapped;
    std::vector<TOutputPart> Parts;
};

void MakeXcursorFileParts(const TXcursorImages& images, TXcursorFileParts& file)
{
    CheckXcursorFileSize(images);
    const std::vector<TXcursorImage>& list = images.Images();
    std::vector<uint8_t>& headers = file.Headers;
    headers.assign(FileHeaderBytes + (TocEntryBytes + ImageHeaderBytes) * list.size(), 0);
    uint8_t* at = headers.data();
    auto put = [&at](uint32_t value) {
        vcl::WriteLE32(at, value);
        at += 4;
    };
    put(XcursorMagic);
    put(FileHeaderBytes);
    put(FileVersion);
    put(static_cast<uint32_t>(list.size()));
    uint64_t position = FileHeaderBytes + uint64_t { TocEntryBytes } * list.size();
    for (const TXcursorImage& image : list) {
        put(ImageType);
        put(static_cast<uint32_t>(image.Size));
        put(static_cast<uint32_t>(position));
        position += ChunkBytes(images.PictureOf(image));
    }
    std::vector<std::vector<uint8_t>>& swapped = file.Swapped;
    if constexpr (std::endian::native != std::endian::little) {
        for (const TXcursorPicture& picture : images.Pictures()) {
            size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
            std::vector<uint8_t>& bytes = swapped.emplace_back(count * 4);
            for (size_t i = 0; i < count; ++i)
                vcl::WriteLE32(bytes.data() + 4 * i, picture.Pixels[i]);
        }
    }
    std::vector<TOutputPart>& parts = file.Parts;
    parts.reserve(1 + 2 * list.size());
    parts.push_back({ headers.data(), static_cast<size_t>(at - headers.data()) });
    for (const TXcursorImage& image : list) {
        const TXcursorPicture& picture = images.PictureOf(image);
        const uint8_t* header = at;
        for (uint32_t field : { ImageHeaderBytes, ImageType, static_cast<uint32_t>(image.Size), ImageVersion,
                 static_cast<uint32_t>(picture.Width), static_cast<uint32_t>(picture.Height),
                 static_cast<uint32_t>(picture.HotspotX), static_cast<uint32_t>(picture.HotspotY),
                 image.DelayMs })
            put(field);
        parts.push_back({ header, ImageHeaderBytes });
        size_t bytes = 4 * static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
        parts.push_back(
            { swapped.empty() ? static_cast<const void*>(picture.Pixels) : swapped[image.Picture].data(),
                bytes });
    }
}

} // namespace

void WriteXcursorFile(const std::string& fileName, const TXcursorImages& images, TLinkPolicy links)
{
    TXcursorFileParts file;
    MakeXcursorFileParts(images, file);
    WriteOutputFile(fileName, file.Parts, links);
}

void WriteXcursorFile(TNewFolder& folder, const std::string& name, const TXcursorImages& images)
{
    TXcursorFileParts file;
    MakeXcursorFileParts(images, file);
    folder.WriteFile(name, file.Parts);
}

} // namespace anicursor
