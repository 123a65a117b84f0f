// The check of a library's ELF headers before the system's loader maps it: a table of images
// made in memory, each cut or bent in one way, and the libraries of the build itself.
#include "platform/Packages/ElfImage.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A shared library's headers as the loader reads them: the ELF header, two program headers
// (one loadable segment over the whole image, one without bytes) and a section header table at
// the end, in this program's class and byte order.
struct TImage {
    // The header starts as all zeros. A zero e_phnum or e_shoff tells Image() to fill that field
    // in, so a case that sets one of them to another value keeps it.
    ElfW(Ehdr) Header {};
    std::vector<ElfW(Phdr)> Segments;
    // The count stays outside the header because Image() writes it to e_shnum itself. With 64-byte
    // section headers the three end at 3000 + 3 * 64 = 3192, inside the 4096 bytes.
    uint64_t SectionCount = 3;
    uint64_t Size = 4096;

    TImage()
    {
        std::memcpy(Header.e_ident, ELFMAG, SELFMAG);
        Header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
        Header.e_ident[EI_DATA] = ELFDATA2LSB;
        Header.e_ident[EI_VERSION] = EV_CURRENT;
        Header.e_type = ET_DYN;
        Header.e_version = EV_CURRENT;
        Header.e_ehsize = sizeof(ElfW(Ehdr));
        Header.e_phoff = sizeof(ElfW(Ehdr));
        Header.e_phentsize = sizeof(ElfW(Phdr));
        Header.e_shentsize = sizeof(ElfW(Shdr));
        ElfW(Phdr) load {};
        load.p_type = PT_LOAD;
        load.p_offset = 0;
        // The segment's file bytes stop where the section header table starts, so an image without
        // that table can be cut to 3000 bytes and still be whole.
        load.p_filesz = 3000;
        load.p_memsz = 8192;
        ElfW(Phdr) stack {};
        stack.p_type = PT_GNU_STACK;
        Segments = { load, stack };
    }

    Bytes Image() const
    {
        Bytes out(Size, 0);
        ElfW(Ehdr) header = Header;
        if (header.e_phnum == 0)
            header.e_phnum = static_cast<ElfW(Half)>(Segments.size());
        header.e_shnum = static_cast<ElfW(Half)>(SectionCount);
        if (header.e_shoff == 0 && SectionCount != 0)
            header.e_shoff = 3000;
        Put(out, 0, &header, sizeof header);
        // The start is checked against Size because a case puts the table at 2^64 - 9. There the
        // second 56-byte header's offset would wrap to 47 and be written over the ELF header.
        for (size_t i = 0; i < Segments.size() && Header.e_phoff < Size; ++i)
            Put(out, Header.e_phoff + i * sizeof(ElfW(Phdr)), &Segments[i], sizeof(ElfW(Phdr)));
        return out;
    }

private:
    // Writes the part that fits, which is how an image of 8 bytes gets just the first 8 of its
    // header. The offset is compared first, so the subtraction cannot go below zero.
    static void Put(Bytes& out, uint64_t offset, const void* data, size_t size)
    {
        if (offset < out.size())
            std::memcpy(out.data() + offset, data, std::min<size_t>(size, out.size() - offset));
    }
};

// The stated file size is separate from the bytes, so a caller can claim a shorter file while the
// reader still has everything.
std::string Fault(const Bytes& bytes, uint64_t fileSize)
{
    return vcl::ElfLibraryFault(fileSize, [&](uint64_t offset, void* out, size_t count) {
        // The count is compared with what remains after offset; adding the two first could wrap
        // for an offset near 2^64.
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::memcpy(out, bytes.data() + offset, count);
        return true;
    });
}

std::string Fault(const TImage& image)
{
    Bytes bytes = image.Image();
    return Fault(bytes, bytes.size());
}

struct TCase {
    const char* Name;
    std::function<void(TImage&)> Bend;
    std::string Fault; // the start of the reason; empty for a whole image
};

TEST(ElfImage, HoldsEveryHeaderAndSegmentToTheFilesSize)
{
    constexpr size_t Ehdr = sizeof(ElfW(Ehdr)), Phdr = sizeof(ElfW(Phdr));
    const std::vector<TCase> cases = {
        { "whole", [](TImage&) {}, "" },
        { "without section headers",
            [](TImage& i) {
                i.SectionCount = 0;
                i.Size = 3000;
            },
            "" },
        { "not ELF", [](TImage& i) { i.Header.e_ident[1] = 'X'; }, "not an ELF file" },
        { "cut inside the identification", [](TImage& i) { i.Size = 8; },
            "the file ends inside its ELF header (8 of " + std::to_string(Ehdr) + " bytes)" },
        { "cut inside the header", [](TImage& i) { i.Size = Ehdr - 1; },
            "the file ends inside its ELF header (" + std::to_string(Ehdr - 1) + " of" },
        { "other class",
            [](TImage& i) { i.Header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64; },
            "an ELF file of another class" },
        { "other byte order", [](TImage& i) { i.Header.e_ident[EI_DATA] = ELFDATA2MSB; },
            "an ELF file of another byte order" },
        { "a program", [](TImage& i) { i.Header.e_type = ET_EXEC; }, "not a shared library (ELF type 2)" },
        { "odd program header size", [](TImage& i) { i.Header.e_phentsize = 12; },
            "its program headers are of 12 bytes" },
        { "no program headers", [](TImage& i) { i.Segments.clear(); }, "it has no program headers" },
        { "program headers past the end",
            [](TImage& i) {
                // With 56-byte program headers the table starts at 4040: the first header ends
                // exactly at 4096 and the second runs to 4152.
                i.Header.e_phoff = 4096 - Phdr;
                i.Header.e_phnum = 2;
            },
            "its program headers (bytes " + std::to_string(4096 - Phdr) + " to " + std::to_string(4096 + Phdr)
                + ") end past the end of the file (4096 bytes): it is cut short" },
        { "program headers beyond 2^64",
            [](TImage& i) {
                // The start plus one 56-byte header wraps to 47, which would look like an end
                // inside the file; the expected text names the overflow instead.
                i.Header.e_phoff = UINT64_MAX - 8;
                i.Header.e_phnum = 1;
            },
            "its program headers (bytes " + std::to_string(UINT64_MAX - 8) + " to beyond 2^64) end past" },
        { "a segment past the end", [](TImage& i) { i.Segments[0].p_filesz = 8192; },
            "its segment 0 of type 0x1 (bytes 0 to 8192) ends past the end of the file (4096 bytes)" },
        { "a segment that starts past the end",
            [](TImage& i) {
                i.Segments[1].p_offset = 5000;
                i.Segments[1].p_filesz = 1;
            },
            "its segment 1 of type 0x6474e551 (bytes 5000 to 5001) ends past" },
        { "a segment without bytes, wherever it lies", [](TImage& i) { i.Segments[1].p_offset = 5000; }, "" },
        { "a segment whose end wraps",
            [](TImage& i) {
                // 16 + (2^64 - 9) wraps to 7, so a plain sum would seem to lie within the file.
                i.Segments[0].p_offset = 16;
                i.Segments[0].p_filesz = UINT64_MAX - 8;
            },
            "its segment 0 of type 0x1 (bytes 16 to beyond 2^64) ends past" },
        { "odd section header size", [](TImage& i) { i.Header.e_shentsize = 7; },
            "its section headers are of 7 bytes" },
        { "section headers past the end", [](TImage& i) { i.SectionCount = 40; },
            "its section headers (bytes 3000 to " + std::to_string(3000 + 40 * sizeof(ElfW(Shdr)))
                + ") end past the end of the file (4096 bytes): it is cut short" },
        { "section header table past the end", [](TImage& i) { i.Header.e_shoff = 4090; },
            "its section headers (bytes 4090 to" },
        { "program headers counted in a missing section header",
            [](TImage& i) {
                // PN_XNUM says that the true count is in section header 0, and a section count of
                // zero leaves the image with no such header.
                i.Header.e_phnum = PN_XNUM;
                i.SectionCount = 0;
            },
            "it counts its program headers in a section header that it lacks" },
    };
    for (const TCase& c : cases) {
        TImage image;
        c.Bend(image);
        std::string fault = Fault(image);
        // An empty string is a prefix of any reason, so the whole images need an exact comparison;
        // the others need only match from the start, where rfind returns 0.
        if (c.Fault.empty())
            EXPECT_EQ(fault, "") << c.Name;
        else
            EXPECT_EQ(fault.rfind(c.Fault, 0), 0u) << c.Name << ": " << fault;
    }
}

// Section 0 carries the counts that overflow the header: here the section count, which must fit
// the file too.
TEST(ElfImage, ReadsTheExtendedSectionCountFromTheFirstSection)
{
    TImage image;
    // e_shnum stays 0 while e_shoff does not, which in ELF means that the count is in sh_size of
    // section 0.
    image.SectionCount = 0;
    image.Header.e_shoff = 3000;
    Bytes bytes = image.Image();
    ElfW(Shdr) first {};
    // At 64 bytes each, 3 headers end at 3192 and fit, while 40 end at 5560, past the 4096 bytes.
    for (uint64_t count : { 3u, 40u }) {
        first.sh_size = count;
        std::memcpy(bytes.data() + 3000, &first, sizeof first);
        std::string fault = Fault(bytes, bytes.size());
        EXPECT_EQ(fault.empty(), count == 3) << count << ": " << fault;
    }
}

// Every cut of a real image, a byte at a time near its headers and a page at a time after, is
// refused; the whole image passes.
TEST(ElfImage, RefusesEveryCutOfThisProgramsOwnLibraries)
{
    Dl_info info {};
    // dladdr names the file that holds the function's code, so the test reads whatever library or
    // program it was linked into.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&vcl::ElfLibraryFault), &info), 0);
    std::string library = info.dli_fname;
    EXPECT_EQ(vcl::ElfLibraryFileFault(library), "") << library;
    FILE* file = std::fopen(library.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Bytes bytes;
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    ASSERT_GT(bytes.size(), 4096u);
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < 1024; ++cut)
        cuts.push_back(cut);
    // Steps of 4093 rather than 4096 shift each cut within its page, so the cuts do not all share
    // one alignment.
    for (size_t cut = 1024; cut < bytes.size(); cut += 4093)
        cuts.push_back(cut);
    cuts.push_back(bytes.size() - 1);
    // The reader holds all the bytes here and only the stated size is short, so a refusal has to
    // come from comparing the headers with that size.
    for (size_t cut : cuts)
        EXPECT_NE(Fault(bytes, cut), "") << "cut at " << cut;
    EXPECT_EQ(Fault(bytes, bytes.size()), "");
}

TEST(ElfImage, SaysWhyAFileCannotBeRead)
{
    EXPECT_EQ(vcl::ElfLibraryFileFault("/nonexistent/libX.so").rfind("it cannot be read: ", 0), 0u);
    EXPECT_EQ(vcl::ElfLibraryFileFault("/"), "not a regular file");
}

} // namespace
