/*
 * Runs unit start-up and shut-down routines, counts the starts of the platform's own units, and
 * converts package resources between bytes and values. PackageLoad and PackageUnload work through
 * a table of routine pairs in opposite directions. The platform units' pairs come from a template
 * that gives each unit its own state, and a map built on first use ties names to those pairs and
 * states. Decoding goes through a bounds-checked reader that refuses short, oversized or trailing
 * data, and encoding writes the same layout through small append helpers.
 */
#include "platform/Packages/PackageInfo.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"

#include <map>

namespace vcl {

void PackageLoad(const TPackageInfoTable* info)
{
    // Holds the number of units that are done, since it grows only after a routine returns. If
    // unit 2 throws, started is 2 and the handler finalises units 1 and 0, but not the failing
    // one. A unit without an Initialization counts as done, so its Finalization still runs.
    int started = 0;
    try {
        for (; started < info->UnitCount; ++started)
            if (info->UnitInfo[started].Initialization != nullptr)
                info->UnitInfo[started].Initialization();
    } catch (...) {
        while (started-- > 0)
            if (info->UnitInfo[started].Finalization != nullptr)
                info->UnitInfo[started].Finalization();
        throw;
    }
}

void PackageUnload(const TPackageInfoTable* info)
{
    // The test compares before it decrements, so the body sees UnitCount - 1 down to 0, and an
    // empty table runs nothing.
    for (int i = info->UnitCount; i-- > 0;)
        if (info->UnitInfo[i].Finalization != nullptr)
            info->UnitInfo[i].Finalization();
}

namespace {

// A platform unit's counter, and when it was last started and stopped.
struct TPlatformUnitState {
    TUnitCounter Counter;
    uint64_t StartedAt = 0;
    uint64_t StoppedAt = 0;
};

uint64_t NextUnitEvent()
{
    // One count shared by the platform's units makes their times comparable. The first event gets
    // 1, which leaves 0 free to mean never.
    static uint64_t events = 0;
    return ++events;
}

// The routines in a unit table are plain function pointers without arguments, so they cannot be
// told which unit they serve. Each Index therefore makes its own pair of functions with its own
// static state behind them.
template <size_t Index> struct TPlatformUnit {
    static TPlatformUnitState& State()
    {
        static TPlatformUnitState state;
        return state;
    }
    static void Initialization()
    {
        State().Counter.Start();
        // Moves on every start, not just the first, so it tells the latest one even while the
        // counter is above one.
        State().StartedAt = NextUnitEvent();
    }
    static void Finalization()
    {
        State().Counter.Stop();
        State().StoppedAt = NextUnitEvent();
    }
};

struct TPlatformUnits {
    std::vector<std::string> Names;
    std::map<std::string, std::pair<TUnitEntry, TPlatformUnitState*>> Units;

    // Index must differ for each name: two names added with one Index would share a counter and
    // times. Names keeps the order of the calls, which the map, sorted by name, would lose.
    template <size_t Index> void Add(const char* name)
    {
        Names.emplace_back(name);
        Units[name] = { { &TPlatformUnit<Index>::Initialization, &TPlatformUnit<Index>::Finalization },
            &TPlatformUnit<Index>::State() };
    }

    TPlatformUnits()
    {
        Add<1>("System");
        Add<2>("Windows");
        Add<3>("SysUtils");
        Add<4>("Classes");
        Add<5>("TypInfo");
        Add<6>("Streaming");
        Add<7>("Graphics");
        Add<8>("Controls");
        Add<9>("Forms");
        Add<10>("StdCtrls");
        Add<11>("ExtCtrls");
        Add<12>("Buttons");
        Add<13>("Grids");
        Add<14>("Dialogs");
        Add<15>("DesignIntf");
        Add<16>("Packages");
    }
};

TPlatformUnits& PlatformUnits()
{
    static TPlatformUnits units;
    return units;
}

const std::pair<TUnitEntry, TPlatformUnitState*>& FindPlatformUnit(const std::string& name)
{
    // The spelling must match exactly, capitals included. The reference returned stays good
    // because the map is filled in the constructor and not changed afterwards.
    auto& units = PlatformUnits().Units;
    auto found = units.find(name);
    if (found == units.end())
        throw Exception(Format("The platform has no unit %s", name.c_str()));
    return found->second;
}

// Reads forward through a buffer it does not own, which must outlive it. Each read checks the
// bytes left before touching them, and what names the item for the error message.
class TInfoReader {
public:
    TInfoReader(const uint8_t* data, size_t size)
        : FData(data)
        , FSize(size)
    {
    }
    uint32_t U32(const char* what)
    {
        Need(4, what);
        uint32_t value = ReadLE32(FData + FPos);
        FPos += 4;
        return value;
    }
    uint8_t U8(const char* what)
    {
        Need(1, what);
        return FData[FPos++];
    }
    std::string Name(const char* what)
    {
        uint8_t length = U8(what);
        Need(length, what);
        std::string name(reinterpret_cast<const char*>(FData + FPos), length);
        FPos += length;
        return name;
    }
    size_t Remaining() const { return FSize - FPos; }

private:
    void Need(size_t count, const char* what) const
    {
        // FPos never passes FSize, so the subtraction cannot wrap. Adding count to FPos instead
        // could overflow for a large count.
        if (FSize - FPos < count)
            throw EReadError(Format("Package information ends inside %s", what));
    }
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

void AppendName(std::vector<uint8_t>& out, const std::string& name)
{
    // The length is stored in one byte, so a longer name would be written with a wrong length and
    // make the rest unreadable.
    if (name.size() > 255)
        throw EWriteError(Format("Package information name too long: %s", name.c_str()));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Writes one code point as one to four bytes, the lead byte telling how many. For example, 0xE9 is
// below 0x800 and gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void AppendUtf16(std::vector<uint8_t>& out, uint32_t unit)
{
    // Low byte first, which is the order DecodeDescription reads. Only the low 16 bits are kept,
    // so larger code points must be split beforehand.
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

} // namespace

const std::vector<std::string>& PlatformUnitNames()
{
    return PlatformUnits().Names;
}

TUnitEntry PlatformUnit(const std::string& name)
{
    return FindPlatformUnit(name).first;
}

int PlatformUnitStarts(const std::string& name)
{
    return FindPlatformUnit(name).second->Counter.Starts();
}

uint64_t PlatformUnitStartedAt(const std::string& name)
{
    return FindPlatformUnit(name).second->StartedAt;
}

uint64_t PlatformUnitStoppedAt(const std::string& name)
{
    return FindPlatformUnit(name).second->StoppedAt;
}

std::vector<uint8_t> TPackageInformation::Encode() const
{
    std::vector<uint8_t> out;
    AppendU32(out, Flags);
    // The order of fields here must match Decode step for step, as nothing in the bytes marks
    // them. One required package "vcl30" and no units take 4 + 4 + 6 + 4 = 18 bytes.
    AppendU32(out, static_cast<uint32_t>(Requires.size()));
    for (const std::string& name : Requires)
        AppendName(out, name);
    AppendU32(out, static_cast<uint32_t>(Contains.size()));
    for (const TPackageUnit& unit : Contains) {
        out.push_back(unit.Flags);
        AppendName(out, unit.Name);
    }
    return out;
}

TPackageInformation TPackageInformation::Decode(const uint8_t* data, size_t size)
{
    TInfoReader reader(data, size);
    TPackageInformation info;
    info.Flags = reader.U32("the flags");
    uint32_t required = reader.U32("the count of required packages");
    // Every name takes at least its length byte: a count beyond the bytes left is refused
    // before anything is sized by it.
    if (required > reader.Remaining())
        throw EReadError(Format(
            "Package information lists %u required packages in %zu bytes", required, reader.Remaining()));
    for (uint32_t i = 0; i < required; ++i)
        info.Requires.push_back(reader.Name("a required package's name"));
    uint32_t units = reader.U32("the count of units");
    // A unit takes at least two bytes, its flags and its length byte, so 10 bytes left can hold 5
    // units at most.
    if (units > reader.Remaining() / 2)
        throw EReadError(
            Format("Package information lists %u units in %zu bytes", units, reader.Remaining()));
    for (uint32_t i = 0; i < units; ++i) {
        TPackageUnit unit;
        unit.Flags = reader.U8("a unit's flags");
        unit.Name = reader.Name("a unit's name");
        info.Contains.push_back(std::move(unit));
    }
    // Leftover bytes mean that the counts and the data disagree, so the whole resource is refused.
    if (reader.Remaining() != 0)
        throw EReadError(Format("Package information has %zu bytes after its units", reader.Remaining()));
    return info;
}

std::string DecodeDescription(const uint8_t* data, size_t size)
{
    if (size % 2 != 0)
        throw EReadError("Package description is not UTF-16: odd length");
    std::string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint32_t unit = ReadLE16(data + i);
        // The text ends at the first zero unit, and whatever follows it is ignored.
        if (unit == 0)
            return text;
        if (unit >= 0xD800 && unit < 0xDC00) {
            // A high surrogate at the very end has no partner to read. The 0 put in its place
            // falls outside the low range and raises the same error as a wrong partner.
            uint32_t low = i + 3 < size ? ReadLE16(data + i + 2) : 0;
            if (low < 0xDC00 || low >= 0xE000)
                throw EReadError("Package description is not UTF-16: unpaired surrogate");
            // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step below skips the low half, which would otherwise be taken for an
            // unpaired one.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            throw EReadError("Package description is not UTF-16: unpaired surrogate");
        } else {
            AppendUtf8(text, unit);
        }
    }
    throw EReadError("Package description has no terminating zero");
}

std::vector<uint8_t> EncodeDescription(const std::string& utf8)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<uint8_t>(utf8[i]);
        // The number of continuation bytes that the lead byte announces. Values from 0x80 to 0xBF
        // are continuation bytes themselves and are refused below as a lead, as is a sequence that
        // the string's end cuts short.
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        if ((lead >= 0x80 && lead < 0xC0) || (extra > 0 && i + extra >= utf8.size()))
            throw EWriteError("Package description is not UTF-8");
        // The shift leaves just the lead byte's payload bits: five, four or three for one, two or
        // three further bytes. For C3 A9 it keeps 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                throw EWriteError("Package description is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        i += 1 + extra;
        // Code points beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600,
        // whose upper ten bits give D83D and lower ten DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendUtf16(out, 0xD800 + (code >> 10));
            AppendUtf16(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUtf16(out, code);
        }
    }
    // DecodeDescription refuses text without this zero, so an empty string still encodes to two
    // bytes.
    AppendUtf16(out, 0);
    return out;
}

} // namespace vcl
