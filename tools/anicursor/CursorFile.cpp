#include "tools/anicursor/CursorFile.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"

#include <algorithm>
#include <climits>
#include <new>

namespace anicursor {

namespace {

using vcl::FourCC;

constexpr int32_t AniHeaderSize = 36;
constexpr int32_t MaxStepCount = 65535;

// An ID for a message: its four characters in quotes, bytes outside printable ASCII as \xHH.
std::string IdText(uint32_t id)
{
    std::string text = "'";
    for (char c : vcl::FourCCText(id)) {
        auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7F && c != '\'' && c != '\\' ? std::string(1, c)
                                                                      : vcl::Format("\\x%02X", byte);
    }
    return text + "'";
}

struct TStop {
    std::string Reason;
};

class TWalker {
public:
    TWalker(const uint8_t* data, size_t size)
        : FData(data)
        , FSize(size)
    {
    }

    size_t Position() const { return FPosition; }
    size_t Remaining() const { return FPosition < FSize ? FSize - FPosition : 0; }
    bool AtLeastTwoBytesLeft() const { return FPosition + 1 < FSize; }
    const uint8_t* Here() const { return FData + FPosition; }
    void Advance(size_t count) { FPosition += count; }

    // A 4-byte number of the entry that starts at entryStart; what is cut short is named.
    int32_t Read32(const std::string& what)
    {
        if (Remaining() < 4)
            throw TStop { vcl::Format("cut short at offset %zu %s: 4 bytes needed, %zu remain", FPosition,
                what.c_str(), Remaining()) };
        int32_t value = vcl::ReadLES32(FData + FPosition);
        FPosition += 4;
        return value;
    }

    void SkipZeros()
    {
        if (FPosition >= FSize)
            return;
        while (FPosition < FSize && FData[FPosition] == 0)
            ++FPosition;
        if (FPosition == FSize)
            --FPosition;
    }

    void SkipPadByte()
    {
        if (FPosition < FSize && FData[FPosition] == 0)
            ++FPosition;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPosition = 0;
};

std::string InEntry(uint32_t id, size_t start)
{
    return "in entry " + IdText(id) + " at offset " + std::to_string(start);
}

// A frame is loaded as the reader loads it, one at a time, its pixels dropped at once.
void CheckFrame(const TByteSpan& frame, size_t number, size_t start)
{
    vcl::TMemoryStream copy;
    copy.WriteBuffer(frame.Data, static_cast<int64_t>(frame.Size));
    const uint8_t iconType = 1;
    copy.SetPosition(2);
    copy.WriteBuffer(&iconType, 1);
    copy.SetPosition(0);
    vcl::TIcon icon;
    try {
        icon.LoadFromStream(&copy);
    } catch (const vcl::Exception& error) {
        throw TStop { vcl::Format("frame %zu (entry 'icon' at offset %zu) is no icon image: %s", number,
            start, error.Message().c_str()) };
    }
}

void Walk(TWalker& walker, TAniWalk& result, bool checkFrames)
{
    if (walker.Remaining() < 4)
        throw TStop { vcl::Format("not a RIFF file: it holds only %zu bytes", walker.Remaining()) };
    if (vcl::ReadLE32(walker.Here()) != FourCC("RIFF"))
        throw TStop { "not a RIFF file: it starts with " + IdText(vcl::ReadLE32(walker.Here()))
            + ", an animated cursor with 'RIFF'" };
    walker.Advance(4);
    walker.Read32("in the RIFF header");

    bool haveHeader = false;
    while (walker.AtLeastTwoBytesLeft()) {
        size_t start = walker.Position();
        if (walker.Remaining() < 4)
            throw TStop { vcl::Format("cut short at offset %zu: an entry ID needs 4 bytes, %zu remain", start,
                walker.Remaining()) };
        uint32_t id = vcl::ReadLE32(walker.Here());
        walker.Advance(4);
        std::string where = InEntry(id, start);
        switch (id) {
        case FourCC("ACON"):
        case FourCC("INFO"):
        case FourCC("fram"):
            break;
        case FourCC("LIST"):
            walker.Read32(where);
            break;
        case FourCC("INAM"):
        case FourCC("IART"): {
            int32_t size = walker.Read32(where);
            if (size < 0)
                throw TStop { vcl::Format(
                    "entry %s at offset %zu has a negative size (%d)", IdText(id).c_str(), start, size) };
            if (static_cast<size_t>(size) > walker.Remaining())
                throw TStop { vcl::Format("cut short at offset %zu %s: its text of %d bytes has %zu",
                    walker.Position(), where.c_str(), size, walker.Remaining()) };
            walker.Advance(static_cast<size_t>(size));
            walker.SkipZeros();
            break;
        }
        case FourCC("anih"): {
            int32_t size = walker.Read32(where);
            if (size != AniHeaderSize)
                throw TStop { vcl::Format(
                    "the header (entry 'anih' at offset %zu) has size %d; it must be 36", start, size) };
            if (walker.Remaining() < static_cast<size_t>(AniHeaderSize))
                throw TStop { vcl::Format("cut short at offset %zu %s: the header needs 36 bytes, %zu remain",
                    walker.Position(), where.c_str(), walker.Remaining()) };
            int32_t steps = vcl::ReadLES32(walker.Here() + 8);
            if (steps > MaxStepCount)
                throw TStop { vcl::Format(
                    "the header (entry 'anih' at offset %zu) names %d steps; at most %d", start, steps,
                    MaxStepCount) };
            walker.Advance(AniHeaderSize);
            haveHeader = true;
            break;
        }
        case FourCC("rate"):
        case FourCC("seq "): {
            int32_t count = walker.Read32(where) / 4;
            for (int32_t i = 0; i < count; ++i)
                walker.Read32(vcl::Format("%s (value %d of %d)", where.c_str(), i, count));
            break;
        }
        case FourCC("icon"): {
            int32_t size = walker.Read32(where);
            size_t number = result.Frames.size();
            if (size < 0)
                throw TStop { vcl::Format(
                    "frame %zu (entry 'icon' at offset %zu) has a negative size (%d)", number, start, size) };
            if (static_cast<size_t>(size) > walker.Remaining())
                throw TStop { vcl::Format(
                    "cut short at offset %zu in frame %zu (entry 'icon' at offset %zu): "
                    "its size says %d bytes, %zu remain",
                    walker.Position(), number, start, size, walker.Remaining()) };
            TByteSpan frame { walker.Here(), static_cast<size_t>(size) };
            walker.Advance(frame.Size);
            if (size < 3)
                throw TStop { vcl::Format(
                    "frame %zu (entry 'icon' at offset %zu) holds %d bytes, too few for an icon image",
                    number, start, size) };
            if (checkFrames)
                CheckFrame(frame, number, start);
            result.Frames.push_back(frame);
            if (size % 2 == 1)
                walker.SkipPadByte();
            break;
        }
        default:
            if (start == 8)
                throw TStop { "a RIFF file of form " + IdText(id)
                    + ", not an animated cursor (form 'ACON')" };
            throw TStop { vcl::Format(
                "entry %s at offset %zu is not one an animated cursor holds", IdText(id).c_str(), start) };
        }
    }
    if (!haveHeader)
        throw TStop { "no header (entry 'anih'), so the file names no steps" };
}

} // namespace

TAniWalk WalkAniFile(const uint8_t* data, size_t size, bool checkFrames)
{
    TAniWalk result;
    TWalker walker(data, size);
    try {
        Walk(walker, result, checkFrames);
    } catch (const TStop& stop) {
        result.Failure = stop.Reason;
    } catch (const std::bad_alloc&) {
        result.Failure = "out of memory";
    }
    return result;
}

bool IsIconFile(const uint8_t* data, size_t size)
{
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
    if (size % 2 == 1)
        out.push_back('\0');
    std::vector<uint8_t> bytes(out.begin(), out.end());
    vcl::WriteLE32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

} // namespace anicursor
