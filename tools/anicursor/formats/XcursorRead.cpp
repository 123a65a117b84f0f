/*
 * Turns the bytes of an Xcursor file into images that own their pixels, refusing anything whose
 * lengths or offsets do not fit the bytes at hand. A file is first read whole into memory, then
 * the header, the table of contents and each image chunk the table names are checked in that
 * order, as each step takes its offsets from the one before. Failures are raised as vcl::Exception
 * without the file's name, which is put in front only where a file name is known.
 */
#include "tools/anicursor/formats/XcursorRead.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace anicursor {

namespace {

constexpr uint32_t XcursorMagic = 0x72756358u; // "Xcur"
constexpr uint32_t FileHeaderBytes = 16;
constexpr uint32_t TocEntryBytes = 12;
constexpr uint32_t ImageType = 0xFFFD0002u;
// Nine 32-bit fields; the pixels follow the header at the length the chunk itself gives, which may
// be greater.
constexpr uint32_t ImageHeaderBytes = 36;

// Borrows the bytes, which must stay in place until Read returns. An instance serves one Read,
// since FPictures holds indices into the images which that call builds.
class TXcursorReader {
public:
    TXcursorReader(const uint8_t* data, size_t size)
        : FData(data)
        , FSize(size)
    {
    }

    TXcursorImages Read()
    {
        // Must come first: the header fields read below reach up to byte 16.
        if (FSize < FileHeaderBytes)
            throw vcl::Exception(
                vcl::Format("it is no Xcursor file: %zu bytes, fewer than the %u of the file header", FSize,
                    FileHeaderBytes));
        if (At(0) != XcursorMagic)
            throw vcl::Exception("it is no Xcursor file: it does not start with \"Xcur\"");
        uint32_t header = At(4);
        uint32_t count = At(12);
        if (header < FileHeaderBytes || header > FSize)
            throw vcl::Exception(vcl::Format(
                "its file header says it is %u bytes long, which is not between %u and the file's %zu",
                header, FileHeaderBytes, FSize));
        if (count > MaxXcursorImages)
            throw vcl::Exception(vcl::Format("its table of contents has %u entries, more than the %zu that "
                                             "Xcursor readers take",
                count, MaxXcursorImages));
        // Summed in 64 bits so that a large header length cannot wrap. With a header of 16 bytes
        // and 2 entries the table ends at 16 + 24 = 40, and the loop below may read up to there.
        if (uint64_t { header } + uint64_t { TocEntryBytes } * count > FSize)
            throw vcl::Exception(vcl::Format("its table of contents of %u entries passes the end of the "
                                             "file (%zu bytes)",
                count, FSize));
        TXcursorImages images;
        for (uint32_t entry = 0; entry < count; ++entry) {
            size_t at = header + size_t { TocEntryBytes } * entry;
            // Comments and chunks of types that come later are not images; readers pass them over.
            if (At(at) != ImageType)
                continue;
            ReadImage(entry, At(at + 4), At(at + 8), images);
        }
        if (images.Images().empty())
            throw vcl::Exception("it holds no image");
        return images;
    }

private:
    // Checks no bounds: the caller must have shown that offset + 4 lies within FSize.
    uint32_t At(size_t offset) const { return vcl::ReadLE32(FData + offset); }

    void ReadImage(uint32_t entry, uint32_t size, uint32_t position, TXcursorImages& images)
    {
        // Never returns, so the code after each check relies on the condition having been met.
        auto fail = [&](const std::string& what) {
            throw vcl::Exception(vcl::Format("entry %u (nominal size %u): %s", entry, size, what.c_str()));
        };
        if (size == 0 || size > static_cast<uint32_t>(MaxXcursorSide))
            fail(vcl::Format("a nominal size of %u is not between 1 and %d", size, MaxXcursorSide));
        // Lets the fixed fields be read. In 32 bits a position of 0xFFFFFFF0 plus 36 would wrap to
        // 20 and seem to fit.
        if (uint64_t { position } + ImageHeaderBytes > FSize)
            fail(
                vcl::Format("its image chunk at %u passes the end of the file (%zu bytes)", position, FSize));
        uint32_t chunkHeader = At(position), type = At(position + 4), subtype = At(position + 8);
        if (type != ImageType || subtype != size)
            fail(vcl::Format("the chunk at %u is of type 0x%08X and size %u, not the image the table of "
                             "contents names",
                position, type, subtype));
        if (chunkHeader < ImageHeaderBytes || uint64_t { position } + chunkHeader > FSize)
            fail(vcl::Format("its image header says it is %u bytes long, which is not between %u and the end "
                             "of the file",
                chunkHeader, ImageHeaderBytes));
        uint32_t width = At(position + 16), height = At(position + 20);
        uint32_t hotspotX = At(position + 24), hotspotY = At(position + 28), delay = At(position + 32);
        auto maxSide = static_cast<uint32_t>(MaxXcursorSide);
        if (width == 0 || height == 0 || width > maxSide || height > maxSide)
            fail(vcl::Format("its image of %u x %u has a side that is not between 1 and %d", width, height,
                MaxXcursorSide));
        // Equality passes here: a hotspot at 32 in an image 32 wide is accepted and becomes 31
        // below.
        if (hotspotX > width || hotspotY > height)
            fail(vcl::Format(
                "its hotspot (%u, %u) lies outside its image of %u x %u", hotspotX, hotspotY, width, height));
        // Checked before the pixels are allocated, so a false width or height cannot ask for a
        // buffer larger than the file: 32 x 32 needs 4096 bytes after the chunk's header.
        uint64_t pixelBytes = uint64_t { 4 } * width * height;
        if (uint64_t { position } + chunkHeader + pixelBytes > FSize)
            fail(vcl::Format("its %u x %u pixels at %u pass the end of the file (%zu bytes)", width, height,
                position + chunkHeader, FSize));
        size_t picture = 0;
        // The checks above run for every entry, even a shared one; just the copying is saved.
        // Entries that share a chunk also share its nominal size, as each had to match the chunk's
        // own.
        if (auto shared = FPictures.find(position); shared != FPictures.end()) {
            picture = shared->second;
        } else {
            size_t pixelCount = size_t { width } * height;
            vcl::TPixelBuffer pixels(pixelCount);
            const uint8_t* from = FData + position + chunkHeader;
            for (size_t i = 0; i < pixelCount; ++i)
                pixels[i] = vcl::ReadLE32(from + 4 * i);
            // A hotspot on the far edge, which libXcursor lets by, is moved onto the image.
            TXcursorPicture read { static_cast<int>(width), static_cast<int>(height),
                static_cast<int>(std::min(hotspotX, width - 1)),
                static_cast<int>(std::min(hotspotY, height - 1)), nullptr };
            // AddPicture replaces the null pixel pointer with that of the buffer it takes over.
            picture = images.AddPicture(read, std::move(pixels));
            FPictures.emplace(position, picture);
        }
        images.Add({ static_cast<int>(size), delay, picture });
    }

    const uint8_t* FData;
    size_t FSize;
    // Entries that name one chunk share its picture.
    std::map<uint32_t, size_t> FPictures;
};

// Returns as many bytes as the file had when its size was taken; bytes added later are not read,
// and a file that shrinks meanwhile raises.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    // Without waiting on what is no file (a FIFO), and only a regular file.
    int handle = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        throw vcl::Exception(std::string("it cannot be opened: ") + std::strerror(errno));
    // Zeroed so that the message below can test the mode even when fstat fails, which then reads
    // as no regular file.
    struct stat info { };
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        throw vcl::Exception(S_ISDIR(info.st_mode) ? "it is a folder" : "it is no regular file");
    }
    // Tested before the buffer is allocated, so the limit also bounds the memory taken.
    if (static_cast<uint64_t>(info.st_size) > MaxXcursorFileBytes) {
        ::close(handle);
        throw vcl::Exception(vcl::Format("it is larger than the %llu MiB that an Xcursor file may have here",
            static_cast<unsigned long long>(MaxXcursorFileBytes >> 20)));
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    // An empty file skips the loop and is refused later as shorter than the file header.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // A read may bring fewer bytes than asked for, so each one goes on from where the last
        // stopped.
        ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The text is taken before the handle is closed, as close may change errno.
            std::string why = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
            ::close(handle);
            throw vcl::Exception("it cannot be read: " + why);
        }
        done += static_cast<size_t>(got);
    }
    ::close(handle);
    return bytes;
}

} // namespace

TXcursorImages ReadXcursorBytes(const uint8_t* data, size_t size)
{
    return TXcursorReader(data, size).Read();
}

TXcursorImages ReadXcursorFile(const std::string& fileName)
{
    try {
        // The buffer can go when this block ends, because the pixels were copied out of it.
        std::vector<uint8_t> bytes = ReadWholeFile(fileName);
        return ReadXcursorBytes(bytes.data(), bytes.size());
    } catch (const vcl::Exception& error) {
        throw vcl::Exception(fileName + ": " + error.Message());
    }
}

} // namespace anicursor
