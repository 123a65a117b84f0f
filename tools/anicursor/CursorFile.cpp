/*
 * Finds frames inside a loaded cursor and builds an animated cursor around a static icon, working
 * on bytes alone. IsIconFile decides whether OneStepCursor is called for, and its result can be
 * loaded like any animated file.
 */
#include "tools/anicursor/CursorFile.h"

#include "platform/Classes/LittleEndian.h"

namespace anicursor {

namespace {

constexpr uint32_t AniHeaderSize = 36;

} // namespace

// The spans own nothing and point into the cursor's data, so they are valid only as long as it is;
// read must be the report on this same cursor.
std::vector<TByteSpan> FrameBytes(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read)
{
    std::vector<TByteSpan> frames;
    frames.reserve(read.Frames.size());
    for (const ANICursorList::TANIReadReport::TFrameBytes& frame : read.Frames)
        frames.push_back({ cursor.DataBytes() + frame.Offset, static_cast<size_t>(frame.Size) });
    return frames;
}

bool IsIconFile(const uint8_t* data, size_t size)
{
    // The size test comes first so that the three 16-bit reads stay within the data.
    return size >= 6 && vcl::ReadLE16(data) == 0
        && (vcl::ReadLE16(data + 2) == 1 || vcl::ReadLE16(data + 2) == 2) && vcl::ReadLE16(data + 4) != 0;
}

std::vector<uint8_t> OneStepCursor(const uint8_t* data, size_t size)
{
    std::string out = "RIFF";
    vcl::AppendLE32(out, 0);
    out += "ACONanih";
    vcl::AppendLE32(out, AniHeaderSize);
    const uint32_t header[9] = { AniHeaderSize, 1, 1, 0, 0, 0, 0, 0, 1 };
    for (uint32_t field : header)
        vcl::AppendLE32(out, field);
    out += "icon";
    vcl::AppendLE32(out, static_cast<uint32_t>(size));
    out.append(reinterpret_cast<const char*>(data), size);
    // RIFF chunks start at even offsets, so odd data gets a pad byte that the chunk's own size
    // leaves out.
    if (size % 2 == 1)
        out.push_back('\0');
    std::vector<uint8_t> bytes(out.begin(), out.end());
    // The size left as 0 at the start is filled in now, without the first 8 bytes: a 5-byte icon
    // gives 64 + 5 + 1 = 70 bytes and a RIFF size of 62.
    vcl::WriteLE32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

} // namespace anicursor
