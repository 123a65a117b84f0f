/*
 * Turns the bytes of a cursor file into a TCursorResource: an animated RIFF 'ACON' form, or else
 * one static icon or cursor image. The loaders from memory and from a file each obtain a vector of
 * their own and meet in LoadCursorFromBytes, which chooses the kind by the first four bytes.
 * Chunks are only views into that vector; the finished frames share its ownership and remember an
 * offset, so that TCursorImage::Get can decode an image later. Steps are worked out before frames,
 * and a form or image that is refused gives a null handle.
 */
#include "platform/Windows/CursorLoader.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vcl {

namespace {

constexpr uint32_t IdRiff = FourCC("RIFF");
constexpr uint32_t IdAcon = FourCC("ACON");
constexpr uint32_t IdList = FourCC("LIST");
constexpr uint32_t IdFram = FourCC("fram");
constexpr uint32_t IdAnih = FourCC("anih");
constexpr uint32_t IdRate = FourCC("rate");
// The space belongs to the id: chunk ids are four bytes long.
constexpr uint32_t IdSeq = FourCC("seq ");
constexpr uint32_t IdIcon = FourCC("icon");

// The last field read, the flags at offset 32, ends at byte 36.
constexpr size_t AniHeaderSize = 36;

// A view of one chunk's body that owns nothing: Data is valid only while the walked bytes are.
struct TChunk {
    uint32_t Id = 0;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// The chunks of one RIFF container body, in order. A chunk whose body runs past the end of its
// container ends the walk: it and everything after it are not there.
class TChunkWalker {
public:
    TChunkWalker(const uint8_t* begin, size_t size)
        : FPosition(begin)
        , FRemaining(size)
    {
    }

    // False means the end or a chunk that does not fit. Neither case moves the position or touches
    // chunk, so a further call gives false again.
    bool Next(TChunk& chunk)
    {
        if (FRemaining < 8)
            return false;
        uint32_t size = ReadLE32(FPosition + 4);
        // Compared by subtraction, which cannot wrap after the test for 8 bytes above; size comes
        // from the file and may be anything up to 2^32 - 1.
        if (size > FRemaining - 8)
            return false;
        chunk = { ReadLE32(FPosition), FPosition + 8, size };
        // The pad byte after an odd-sized body; a missing one at the container's end is no fault.
        size_t advance = std::min<size_t>(8 + size_t { size } + (size & 1), FRemaining);
        // With 13 bytes left and a body of 5, the step of 8 + 5 + 1 = 14 is cut to 13, so
        // FRemaining ends at 0 instead of wrapping round.
        FPosition += advance;
        FRemaining -= advance;
        return true;
    }

private:
    const uint8_t* FPosition;
    size_t FRemaining;
};

// ReadAconForm fills this by position, so the order of the fields must match the order of its
// reads.
struct TAniHeader {
    uint32_t Frames = 0;
    uint32_t Steps = 0;
    uint32_t DisplayRate = 0;
    uint32_t Flags = 0;
};

// The chunks of an ACON form that make a cursor; the first of each kind counts, as the system
// looks each one up from the start of the form.
struct TAniChunks {
    bool HaveHeader = false;
    TAniHeader Header;
    // In file order, from the first 'fram' list only; the index here is the frame number that
    // steps refer to.
    std::vector<TChunk> Icons;
    bool HaveFrameList = false;
    const uint8_t* Rates = nullptr;
    // Whole 32-bit entries; up to three odd bytes at the end of the chunk are not counted.
    size_t RateCount = 0;
    bool HaveRates = false;
    const uint8_t* Sequence = nullptr;
    size_t SequenceCount = 0;
    bool HaveSequence = false;
};

// The frame of an "icon" chunk, or of a static file, at offset in bytes: checked, and its size
// learnt, by decoding its image unless the icon handed over for it checked the same bytes
// already; the hotspot that the directory gives the chosen image of a cursor, the centre of an
// icon image.
TCursorFrame MakeFrame(const std::shared_ptr<const std::vector<uint8_t>>& bytes, size_t offset, size_t size,
    const TIcon* decoded, const std::weak_ptr<const TIconPool>& pool)
{
    const uint8_t* data = bytes->data() + offset;
    const TIconDirectory directory = ReadIconDirectory(data, size);
    TIconImageFacts facts;
    if (decoded == nullptr || !decoded->CheckedFacts(data, size, facts))
        facts = CheckIconImage(data, size);
    TCursorFrame frame;
    frame.Image = TCursorImage(bytes, offset, size, pool);
    frame.Width = facts.Width;
    frame.Height = facts.Height;
    // Type 2 marks a cursor file, whose directory entries hold hotspots. The entry must be that of
    // the image the facts describe, since one directory may list several images with different
    // hotspots.
    if (directory.Type == 2) {
        const TIconDirEntry& entry = directory.Entries[size_t(facts.Entry)];
        frame.HotspotX = entry.HotspotX;
        frame.HotspotY = entry.HotspotY;
    } else {
        frame.HotspotX = facts.Width / 2;
        frame.HotspotY = facts.Height / 2;
    }
    return frame;
}

// The list must hold at least 4 bytes, which ReadAconForm checks: its body opens with the list
// type, and the chunks follow that. Chunks other than "icon" are passed over and take no frame
// number.
void ReadFrameList(const TChunk& list, TAniChunks& chunks)
{
    TChunkWalker walker(list.Data + 4, list.Size - 4);
    for (TChunk chunk; walker.Next(chunk);)
        if (chunk.Id == IdIcon)
            chunks.Icons.push_back(chunk);
}

TAniChunks ReadAconForm(const uint8_t* body, size_t size)
{
    TAniChunks chunks;
    TChunkWalker walker(body, size);
    for (TChunk chunk; walker.Next(chunk);) {
        if (chunk.Id == IdAnih && !chunks.HaveHeader) {
            // A header that is too short does not count as the first one, so a later "anih" of
            // full size is still taken.
            if (chunk.Size < AniHeaderSize)
                continue;
            chunks.HaveHeader = true;
            // The count of bytes at offset 0 and the fields from 12 to 27 are passed over; the
            // images themselves give the frame sizes.
            chunks.Header = { ReadLE32(chunk.Data + 4), ReadLE32(chunk.Data + 8), ReadLE32(chunk.Data + 28),
                ReadLE32(chunk.Data + 32) };
        } else if (chunk.Id == IdRate && !chunks.HaveRates) {
            chunks.HaveRates = true;
            chunks.Rates = chunk.Data;
            chunks.RateCount = chunk.Size / 4;
        } else if (chunk.Id == IdSeq && !chunks.HaveSequence) {
            chunks.HaveSequence = true;
            chunks.Sequence = chunk.Data;
            chunks.SequenceCount = chunk.Size / 4;
        } else if (chunk.Id == IdList && chunk.Size >= 4 && ReadLE32(chunk.Data) == IdFram
            && !chunks.HaveFrameList) {
            chunks.HaveFrameList = true;
            ReadFrameList(chunk, chunks);
        }
    }
    return chunks;
}

// The steps that the header, "seq " and "rate" state, or an empty list when they do not make
// a cursor: every step must show an existing frame.
std::vector<TCursorStep> MakeSteps(const TAniChunks& chunks, std::string& why)
{
    const TAniHeader& header = chunks.Header;
    std::vector<TCursorStep> steps;
    size_t stepCount = header.Steps;
    // A "seq " chunk counts only when the flag announces it; without the flag, step i shows frame
    // i.
    bool sequenced = (header.Flags & AF_SEQUENCE) != 0 && chunks.HaveSequence;
    // With the flag but no chunk, the step count in the header gives way to the frame count: 3
    // frames and 8 steps make 3 steps. Without the flag the same header is refused below.
    if ((header.Flags & AF_SEQUENCE) != 0 && !chunks.HaveSequence)
        stepCount = header.Frames;
    // These limits also bound the reserve and the reads below: a sequence must hold an entry for
    // every step, and without one the steps cannot outnumber the frames, which the caller has
    // already compared with the icons found.
    if (stepCount == 0 || (sequenced && stepCount > chunks.SequenceCount)
        || (!sequenced && stepCount > header.Frames)) {
        why = stepCount == 0 ? "the header names no steps"
            : sequenced
            ? Format("the header names %zu steps, the sequence holds %zu", stepCount, chunks.SequenceCount)
            : Format("the header names %zu steps but %u frames and no sequence", stepCount, header.Frames);
        return steps;
    }
    steps.reserve(stepCount);
    for (size_t i = 0; i < stepCount; ++i) {
        uint32_t frame = sequenced ? ReadLE32(chunks.Sequence + 4 * i) : static_cast<uint32_t>(i);
        // Only a sequence can fail here, as unsequenced steps were limited to the frame count
        // above. The steps made so far are dropped, because the caller takes an empty list as the
        // refusal.
        if (frame >= header.Frames) {
            why = Format("step %zu shows frame %u, but the header names %u frames", i, frame, header.Frames);
            return {};
        }
        // Steps past the end of the "rate" chunk, or all of them without one, use the header's
        // rate: with 2 rates and 4 steps, steps 2 and 3 do.
        uint32_t jiffies = i < chunks.RateCount ? ReadLE32(chunks.Rates + 4 * i) : header.DisplayRate;
        steps.push_back({ static_cast<int>(frame), jiffies, JiffiesToMilliseconds(jiffies) });
    }
    return steps;
}

// Needs at least 12 bytes, which LoadCursorFromBytes checks before the call.
std::unique_ptr<TCursorResource> LoadAnimatedCursor(
    const std::shared_ptr<const std::vector<uint8_t>>& bytes, const TDecodedFrames& decoded, std::string& why)
{
    const uint8_t* data = bytes->data();
    const size_t size = bytes->size();
    // The RIFF size may claim more than the file holds (some writers count the header twice).
    size_t formSize = std::min<size_t>(ReadLE32(data + 4), size - 8);
    if (formSize < 4 || ReadLE32(data + 8) != IdAcon) {
        why = "the RIFF form is not 'ACON'";
        return nullptr;
    }
    // The form size counts the 4 bytes of 'ACON'. A file of 100 bytes that claims 100 is cut to
    // 92, which leaves 88 bytes of chunks from offset 12 to the end.
    TAniChunks chunks = ReadAconForm(data + 12, formSize - 4);
    const TAniHeader& header = chunks.Header;
    // Frames stored as raw bitmaps (no AF_ICON) are a form the system does not load.
    if (!chunks.HaveHeader || (header.Flags & AF_ICON) == 0 || header.Frames == 0
        || chunks.Icons.size() < header.Frames) {
        why = !chunks.HaveHeader            ? "no 'anih' header of 36 bytes or more"
            : (header.Flags & AF_ICON) == 0 ? "the header's flags say the frames are raw bitmaps, not icons"
            : header.Frames == 0            ? "the header names no frames"
                                            : Format("the header names %u frames, the 'fram' list holds %zu",
                                                header.Frames, chunks.Icons.size());
        return nullptr;
    }
    auto cursor = std::make_unique<TCursorResource>();
    cursor->Steps = MakeSteps(chunks, why);
    if (cursor->Steps.empty())
        return nullptr;
    int64_t pixels = 0;
    cursor->Frames.reserve(header.Frames);
    for (uint32_t i = 0; i < header.Frames; ++i) {
        const TChunk& icon = chunks.Icons[i];
        // Icons already decoded are matched to frames by index; a missing or null one makes
        // MakeFrame check the image itself. Icon chunks beyond the header's frame count are
        // ignored.
        cursor->Frames.push_back(MakeFrame(bytes, size_t(icon.Data - data), icon.Size,
            i < decoded.Icons.size() ? decoded.Icons[i] : nullptr, decoded.Pool));
        // Summed in 64 bits over all frames, and tested after each so that a form over the limit
        // stops before its remaining images are checked.
        pixels += int64_t { cursor->Frames.back().Width } * cursor->Frames.back().Height;
        if (pixels > MaxCursorPixels) {
            why = Format("the frames hold more than %lld pixels", static_cast<long long>(MaxCursorPixels));
            return nullptr;
        }
    }
    return cursor;
}

// The whole file is the one frame, shown by a single step with no duration.
std::unique_ptr<TCursorResource> LoadStaticCursor(const std::shared_ptr<const std::vector<uint8_t>>& bytes)
{
    auto cursor = std::make_unique<TCursorResource>();
    cursor->Frames.push_back(MakeFrame(bytes, 0, bytes->size(), nullptr, {}));
    cursor->Steps.push_back({ 0, 0, 0 });
    return cursor;
}

// The cursor of a file's bytes, which it keeps for its frames.
HCURSOR LoadCursorFromBytes(
    std::shared_ptr<std::vector<uint8_t>> file, const TDecodedFrames& decoded, std::string& why)
{
    const uint8_t* data = file->data();
    const size_t size = file->size();
    if (size < 4) {
        why = "the file is empty or shorter than 4 bytes";
        return nullptr;
    }
    bool riff = ReadLE32(data) == IdRiff;
    // The RIFF id, the size and the form type take 12 bytes; LoadAnimatedCursor reads them and
    // subtracts 8 from the size without a test of its own.
    if (riff && size < 12) {
        why = "the RIFF file is shorter than 12 bytes";
        return nullptr;
    }
    const std::shared_ptr<const std::vector<uint8_t>> bytes = std::move(file);
    try {
        auto cursor = riff ? LoadAnimatedCursor(bytes, decoded, why) : LoadStaticCursor(bytes);
        if (!cursor)
            return nullptr;
        // There is a first frame here: a form without frames was refused, and a static cursor has
        // exactly one. The cursor takes its size from that frame even when the sequence starts
        // with another.
        cursor->Width = cursor->Frames.front().Width;
        cursor->Height = cursor->Frames.front().Height;
        // The caller now owns the cursor and gives it back through DestroyCursor.
        return cursor.release();
    } catch (const Exception& error) {
        why = riff ? "a frame is no icon image: " + error.Message() : "no icon image: " + error.Message();
        return nullptr;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return nullptr;
    }
}

} // namespace

// Null for an image without bytes. The pool is held only weakly, so it may be gone by now; then,
// or when it has no such image, the bytes are decoded afresh. The result is not kept here, so each
// such call decodes again.
std::shared_ptr<const TIconImage> TCursorImage::Get() const
{
    if (!FBytes)
        return nullptr;
    const uint8_t* data = FBytes->data() + FOffset;
    const std::shared_ptr<const TIconPool> pool = FPool.lock();
    std::shared_ptr<const TIconImage> image = pool ? pool->ImageOf(data, FSize) : nullptr;
    if (!image)
        image = DecodeIconImage(data, FSize);
    return image;
}

uint32_t JiffiesToMilliseconds(uint32_t jiffies)
{
    // Sixtieths of a second, rounded to the nearest millisecond by adding half the divisor: 1
    // gives 1030 / 60 = 17, and 3 gives 50. The product needs 64 bits, and a result too large for
    // 32 is held at the maximum.
    uint64_t ms = (uint64_t { jiffies } * 1000 + 30) / 60;
    return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

HCURSOR LoadCursorFromMemory(const uint8_t* data, size_t size)
{
    std::string why;
    return LoadCursorFromMemory(data, size, why);
}

HCURSOR LoadCursorFromMemory(const uint8_t* data, size_t size, std::string& why)
{
    return LoadCursorFromMemory(data, size, {}, why);
}

HCURSOR LoadCursorFromMemory(
    const uint8_t* data, size_t size, const TDecodedFrames& decoded, std::string& why)
{
    if (data == nullptr || size < 4) {
        why = "the file is empty or shorter than 4 bytes";
        return nullptr;
    }
    std::shared_ptr<std::vector<uint8_t>> bytes;
    try {
        // A copy, so the caller may free its data as soon as this returns, while the frames go on
        // using theirs.
        bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
        return nullptr;
    }
    return LoadCursorFromBytes(std::move(bytes), decoded, why);
}

HCURSOR LoadCursorFromFileA(const char* fileName)
{
    return LoadCursorFromFileA(fileName, {});
}

HCURSOR LoadCursorFromFileA(const char* fileName, const TDecodedFrames& decoded)
{
    if (fileName == nullptr)
        return nullptr;
    // Not blocking on the open, so that a pipe or device by that name is refused, not waited for.
    int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    struct stat info { };
    // Only a regular file has a size that tells how many bytes to read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        try {
            bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(info.st_size));
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // A read may return less than was asked, so it goes on until the size from fstat is reached.
    // An interrupted read is repeated; an end of file before that size, as when the file shrinks
    // meanwhile, fails the load rather than leave zeros at the tail.
    for (size_t done = 0; ok && done < bytes->size();) {
        ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string why;
    // The reason is dropped, so a caller sees null for every failure. An empty file gets this far
    // and is refused for its length.
    return ok ? LoadCursorFromBytes(std::move(bytes), decoded, why) : nullptr;
}

// Frees the cursor and its frames' share of the file's bytes. The handle must not be used or
// destroyed again; true says only that it was not null.
bool DestroyCursor(HCURSOR cursor)
{
    if (cursor == nullptr)
        return false;
    delete cursor;
    return true;
}

} // namespace vcl
