/*
 * Builds, in memory, the extreme and malformed inputs that the package, ELF and dialog fuzz
 * entries are run on. Small append helpers write little-endian fields into byte buffers; the
 * package information, description and resource builders are made of them, and some are nested as
 * the data of resources. The ELF builders fill a header and tables through one image type, and the
 * dialogs are form text with a few properties swapped. PackageHostileInputs calls them all and
 * pairs each result with an entry and a file name. Nothing is shared between builders, so each can
 * be changed alone unless another calls it.
 */
#include "fuzz/PackageHostileInputs.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

namespace {

using anitest::hostile::Bytes;
using anitest::hostile::TInput;

// Shifting, not copying memory, fixes the order whatever the host's: 0x40000002 becomes 02 00 00
// 40.
void Append32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendUtf16(Bytes& out, uint16_t unit)
{
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

// Package information whose unit count is as large as its bytes allow: every unit two bytes.
Bytes ManyUnits(size_t bytes)
{
    // The layout is a flags word, the count of required packages (none here), the count of units,
    // then the units. With bytes = 1001 the count is 500 and 1000 zero bytes follow, so the count
    // is true to the data.
    Bytes out;
    Append32(out, 0x40000002);
    Append32(out, 0);
    uint32_t units = static_cast<uint32_t>(bytes / 2);
    Append32(out, units);
    out.resize(out.size() + 2 * size_t { units }, 0);
    return out;
}

// Package information that claims the most units a count holds, in a few bytes.
Bytes UnitCountBomb()
{
    Bytes out;
    Append32(out, 0x40000002);
    Append32(out, 0);
    // The 64 bytes that follow hold 32 units at two bytes each, so a reader that reserves room by
    // the count asks for billions before it finds the data short.
    Append32(out, 0xFFFFFFFF);
    out.resize(out.size() + 64, 0);
    return out;
}

// Required packages of 255-character names, as many as fit.
Bytes LongNames(size_t bytes)
{
    Bytes out;
    Append32(out, 0x40000002);
    // An entry takes 256 bytes: a length byte, at its largest value of 255, and the characters. A
    // megabyte (1048576) gives 4096 names.
    uint32_t count = static_cast<uint32_t>(bytes / 256);
    Append32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(255);
        // The letter cycles through the alphabet, so names 0 and 26 are equal and the list also
        // holds duplicates.
        out.resize(out.size() + 255, static_cast<uint8_t>('a' + i % 26));
    }
    Append32(out, 0);
    return out;
}

// UTF-16 text of the letter A with no closing zero unit: a reader has to stop at the end of the
// data. An odd size is rounded down, 5 bytes giving two units.
Bytes DescriptionWithoutEnd(size_t bytes)
{
    Bytes out;
    while (out.size() + 2 <= bytes)
        AppendUtf16(out, 'A');
    return out;
}

Bytes SurrogatePairs(size_t bytes)
{
    Bytes out;
    // A pair takes four bytes; the other two of the six keep room for the closing zero. With bytes
    // = 10, two pairs and the zero fill it exactly.
    while (out.size() + 6 <= bytes) {
        AppendUtf16(out, 0xD83D);
        AppendUtf16(out, 0xDE00);
    }
    AppendUtf16(out, 0);
    return out;
}

// The last unit is a high surrogate with neither its low half nor a closing zero after it, so a
// decoder that looks one unit ahead meets the end of the data.
Bytes LoneSurrogateAtTheEnd()
{
    Bytes out;
    AppendUtf16(out, 'x');
    AppendUtf16(out, 0xD800);
    return out;
}

// The name's length shares its byte with the replacing flag in the top bit: PACKAGEINFO is 0x0B,
// or 0x8B when replacing. Names must therefore stay under 128 characters, and data under 65536
// bytes to fit its two-byte size.
void AppendResource(Bytes& out, const std::string& name, const Bytes& data, bool replacing)
{
    out.push_back(static_cast<uint8_t>(name.size() | (replacing ? 0x80 : 0)));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(data.size()));
    out.push_back(static_cast<uint8_t>(data.size() >> 8));
    out.insert(out.end(), data.begin(), data.end());
}

// A megabyte of resources of one-letter names in both cases, the package information last.
Bytes ManyResources(size_t bytes)
{
    Bytes out;
    // Each record is five bytes. As 26 is even, even turns give A, C, E and odd ones b, d, f, so
    // 26 names repeat; every third record is marked as replacing.
    for (size_t i = 0; out.size() + 64 < bytes; ++i)
        AppendResource(
            out, std::string(1, static_cast<char>((i % 2 != 0 ? 'a' : 'A') + i % 26)), { 1 }, i % 3 == 0);
    AppendResource(out, "PACKAGEINFO", UnitCountBomb(), false);
    return out;
}

// A module whose resource library replaces every resource, the information with a bomb.
Bytes ReplacedEverything()
{
    Bytes out;
    // A well-formed record with no packages and no units comes first. Its replacement differs in
    // the case of its name too, so it takes effect only where names are matched without regard to
    // case.
    Bytes info;
    Append32(info, 0x40000002);
    Append32(info, 0);
    Append32(info, 0);
    AppendResource(out, "PACKAGEINFO", info, false);
    AppendResource(out, "packageinfo", UnitCountBomb(), true);
    AppendResource(out, "DESCRIPTION", DescriptionWithoutEnd(4000), true);
    return out;
}

// A shared library's headers in this program's layout, size bytes in all.
struct TElf {
    ElfW(Ehdr) Header {};
    // Zero-filled and never grown. Header is kept apart, so builders can go on changing its fields
    // until Made copies it over the front; the size must be at least that of the header.
    Bytes Image;

    explicit TElf(size_t size)
        : Image(size, 0)
    {
        std::memcpy(Header.e_ident, ELFMAG, SELFMAG);
        Header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
        Header.e_ident[EI_DATA] = ELFDATA2LSB;
        Header.e_ident[EI_VERSION] = EV_CURRENT;
        Header.e_type = ET_DYN;
        Header.e_ehsize = sizeof(ElfW(Ehdr));
        Header.e_phoff = sizeof(ElfW(Ehdr));
        Header.e_phentsize = sizeof(ElfW(Phdr));
        Header.e_shentsize = sizeof(ElfW(Shdr));
    }
    void Segment(size_t index, uint32_t type, uint64_t offset, uint64_t fileSize)
    {
        ElfW(Phdr) segment {};
        segment.p_type = type;
        segment.p_offset = static_cast<decltype(segment.p_offset)>(offset);
        segment.p_filesz = static_cast<decltype(segment.p_filesz)>(fileSize);
        segment.p_memsz = segment.p_filesz;
        // Entries follow the ELF header directly: in the 64-bit layout, index 1 lies at 64 + 56 =
        // 120. One that would not fit whole in the image is left out.
        size_t at = Header.e_phoff + index * sizeof segment;
        if (at + sizeof segment <= Image.size())
            std::memcpy(Image.data() + at, &segment, sizeof segment);
    }
    void Section(uint64_t offset, uint64_t size, uint32_t info)
    {
        ElfW(Shdr) section {};
        section.sh_size = static_cast<decltype(section.sh_size)>(size);
        section.sh_info = info;
        if (offset + sizeof section <= Image.size())
            std::memcpy(Image.data() + offset, &section, sizeof section);
    }
    Bytes Made()
    {
        std::memcpy(Image.data(), &Header, sizeof Header);
        return Image;
    }
};

// As many program headers as fit, each over the whole file but one byte more in the last.
Bytes ManyProgramHeaders(size_t bytes)
{
    TElf elf(bytes);
    // The cap stays below 0xFFFF, which is PN_XNUM and would move the count to section 0. In the
    // 64-bit layout 4096 bytes hold (4096 - 64) / 56 = 72 headers. A size smaller than the ELF
    // header would wrap the subtraction.
    size_t count = std::min<size_t>((bytes - sizeof(ElfW(Ehdr))) / sizeof(ElfW(Phdr)), 0xFFFE);
    elf.Header.e_phnum = static_cast<ElfW(Half)>(count);
    for (size_t i = 0; i < count; ++i)
        elf.Segment(i, PT_LOAD, 0, i + 1 == count ? bytes + 1 : bytes);
    return elf.Made();
}

// The program header count in section 0, at its largest.
Bytes ExtendedProgramHeaderCount()
{
    TElf elf(4096);
    // PN_XNUM sends the reader to sh_info of section 0, which claims 0xFFFFFFFF headers in a file
    // of 4096 bytes.
    elf.Header.e_phnum = PN_XNUM;
    elf.Header.e_shoff = 1024;
    elf.Header.e_shnum = 1;
    elf.Section(1024, 0, 0xFFFFFFFF);
    return elf.Made();
}

// The section count in section 0, at its largest.
Bytes ExtendedSectionCount()
{
    TElf elf(4096);
    elf.Header.e_phnum = 1;
    elf.Segment(0, PT_LOAD, 0, 4096);
    elf.Header.e_shoff = 1024;
    // Zero sections with a table offset set means that sh_size of section 0 holds the count.
    // Multiplying UINT64_MAX by the entry size overflows 64 bits.
    elf.Header.e_shnum = 0;
    elf.Section(1024, UINT64_MAX, 0);
    return elf.Made();
}

// Tables and segments whose ends wrap past 2^64.
Bytes WrappingTables()
{
    TElf elf(4096);
    elf.Header.e_phnum = 2;
    elf.Segment(0, PT_LOAD, 0, 4096);
    // In 64 bits this end wraps to 47, and that of the three 64-byte section headers below to 183.
    // Both look inside the file unless the sum is checked for overflow.
    elf.Segment(1, PT_LOAD, UINT64_MAX - 16, 64);
    elf.Header.e_shoff = UINT64_MAX - 8;
    elf.Header.e_shnum = 3;
    return elf.Made();
}

// The dialog's form description with the values of one control or the form replaced.
std::string DialogText(const std::string& form, const std::string& grid, const std::string& more = {})
{
    return "object ANICursorListEditorDlg: TANICursorListEditorDlg\n" + form
        + "  OnCreate = FormCreate\n  OnShow = FormShow\n"
          "  object StringGrid: TStringGrid\n"
        + grid
        + "    OnClick = StringGridClick\n    OnDrawCell = StringGridDrawCell\n  end\n"
          "  object ButtonAdd: TButton\n    Caption = '&Add'\n    OnClick = ButtonAddClick\n  end\n"
          "  object ButtonDelete: TButton\n    Caption = '&Delete'\n    OnClick = ButtonDeleteClick\n  end\n"
          "  object ButtonClose: TButton\n    Caption = 'Close'\n    ModalResult = 1\n  end\n"
          "  object OpenDialog: TOpenDialog\n  end\n"
          "  object SpeedButtonUp: TSpeedButton\n    OnClick = SpeedButtonUpClick\n  end\n"
          "  object SpeedButtonDown: TSpeedButton\n    OnClick = SpeedButtonDownClick\n  end\n"
        + more + "end\n";
}

Bytes Text(const std::string& text)
{
    return { text.begin(), text.end() };
}

// A form of as many buttons as fit in bytes.
std::string ManyButtons(size_t bytes)
{
    std::string more;
    for (int i = 0; more.size() + 200 < bytes; ++i)
        more += "  object B" + std::to_string(i) + ": TButton\n    Left = " + std::to_string(i % 500)
            + "\n  end\n";
    return DialogText("", "    Width = 457\n    Height = 135\n", more);
}

} // namespace

// The size sets the length of the bulk inputs only; the others are fixed. It must be at least that
// of an ELF header, for ManyProgramHeaders. The dialogs use the limits of a 32-bit integer, where
// 2147483647 rows of height 32 overflow and -2147483648 has no positive counterpart.
std::vector<TInput> PackageHostileInputs(size_t bytes)
{
    return {
        { "fuzz_package_info", "many-units.bin", ManyUnits(bytes) },
        { "fuzz_package_info", "unit-count-bomb.bin", UnitCountBomb() },
        { "fuzz_package_info", "long-names.bin", LongNames(bytes) },
        { "fuzz_package_info", "description-without-end.bin", DescriptionWithoutEnd(bytes) },
        { "fuzz_package_info", "surrogate-pairs.bin", SurrogatePairs(bytes) },
        { "fuzz_package_info", "lone-surrogate-at-the-end.bin", LoneSurrogateAtTheEnd() },
        { "fuzz_package_module", "many-resources.res", ManyResources(bytes) },
        { "fuzz_package_module", "replaced-everything.res", ReplacedEverything() },
        { "fuzz_elf_library", "many-program-headers.so", ManyProgramHeaders(bytes) },
        { "fuzz_elf_library", "extended-program-header-count.so", ExtendedProgramHeaderCount() },
        { "fuzz_elf_library", "extended-section-count.so", ExtendedSectionCount() },
        { "fuzz_elf_library", "wrapping-tables.so", WrappingTables() },
        { "fuzz_dialog_resource", "billions-of-rows.dfm",
            Text(DialogText("", "    RowCount = 2147483647\n    DefaultRowHeight = 32\n")) },
        { "fuzz_dialog_resource", "billions-of-columns.dfm",
            Text(DialogText("", "    ColCount = 2147483647\n    DefaultColWidth = 126\n")) },
        { "fuzz_dialog_resource", "huge-form.dfm",
            Text(DialogText("  ClientWidth = 2147483647\n  ClientHeight = 2147483647\n",
                "    Width = 2147483647\n    Height = 2147483647\n")) },
        { "fuzz_dialog_resource", "negative-sizes.dfm",
            Text(DialogText("  ClientWidth = -2147483648\n  ClientHeight = -5\n",
                "    Width = -2147483648\n    Height = -1\n    DefaultRowHeight = -2147483648\n")) },
        { "fuzz_dialog_resource", "many-buttons.dfm", Text(ManyButtons(bytes)) },
        { "fuzz_dialog_resource", "lacks-its-grid.dfm",
            Text("object ANICursorListEditorDlg: TANICursorListEditorDlg\n  OnCreate = FormCreate\n"
                 "  OnShow = FormShow\nend\n") },
        { "fuzz_dialog_resource", "crossed-handlers.dfm",
            Text(DialogText("  OnClick = FormShow\n", "    OnDblClick = ButtonAddClick\n")) },
        { "fuzz_dialog_resource", "a-grid-of-buttons.dfm",
            Text("object ANICursorListEditorDlg: TANICursorListEditorDlg\n  object StringGrid: TButton\n  "
                 "end\n"
                 "end\n") },
    };
}

} // namespace fuzz
