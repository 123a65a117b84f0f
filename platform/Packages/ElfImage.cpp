/*
 * Checks whether a file looks like a whole shared library of this program's own ELF class and byte
 * order, and returns the first fault as text, or an empty string when it finds none. The checks
 * run from the identification bytes to the program headers with their segments and then to the
 * section headers, the later ones relying on the header that the first has read. Bytes come
 * through a read function that the caller supplies; the entry point that takes a file name
 * supplies one over an open handle. Only headers are read, and a table's place is compared with
 * the file size before its entries are.
 */
#include "platform/Packages/ElfImage.h"

#include "platform/Classes/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

// The ELF layout of the libraries this program can load: its own class and byte order.
#if UINTPTR_MAX > 0xFFFFFFFFu
using TEhdr = Elf64_Ehdr;
using TPhdr = Elf64_Phdr;
using TShdr = Elf64_Shdr;
constexpr unsigned char NativeClass = ELFCLASS64;
constexpr const char* NativeBits = "64";
#else
using TEhdr = Elf32_Ehdr;
using TPhdr = Elf32_Phdr;
using TShdr = Elf32_Shdr;
constexpr unsigned char NativeClass = ELFCLASS32;
constexpr const char* NativeBits = "32";
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char NativeData = ELFDATA2LSB;
#else
constexpr unsigned char NativeData = ELFDATA2MSB;
#endif

// The count entries of size bytes from offset on lie within the file.
bool WithinFile(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize)
{
    if (offset > fileSize)
        return false;
    // The test above keeps this from wrapping, and dividing the room avoids a product that could
    // overflow. With 1000 bytes, offset 64 and entries of 56, the room is 936 and 16 entries fit;
    // a 17th would end at 1016.
    uint64_t room = fileSize - offset;
    return size == 0 || count <= room / size;
}

std::string Range(uint64_t offset, uint64_t count, uint64_t size)
{
    // Only called for ranges that passed the file's end, whose ends may not fit 64 bits.
    unsigned __int128 end
        = static_cast<unsigned __int128>(offset) + static_cast<unsigned __int128>(count) * size;
    // The sum is exact in 128 bits, so it is narrowed only once it is known to fit.
    std::string to = end > UINT64_MAX ? "beyond 2^64" : std::to_string(static_cast<uint64_t>(end));
    return "bytes " + std::to_string(offset) + " to " + to;
}

// "its program headers (bytes 64 to 2000) end past the end of the file (1000 bytes): ...".
std::string PastTheEnd(
    const std::string& what, bool plural, uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize)
{
    return what + " (" + Range(offset, count, size) + (plural ? ") end" : ") ends")
        + " past the end of the file (" + std::to_string(fileSize) + " bytes): it is cut short";
}

class TElfCheck {
public:
    TElfCheck(uint64_t fileSize, const TReadAt& readAt)
        : FFileSize(fileSize)
        , FReadAt(readAt)
    {
    }

    std::string Fault()
    {
        if (std::string fault = Identification(); !fault.empty())
            return fault;
        // Position-independent executables carry ET_DYN too, so they pass this test.
        if (FHeader.e_type != ET_DYN)
            return Format("not a shared library (ELF type %u)", static_cast<unsigned>(FHeader.e_type));
        if (std::string fault = ProgramHeadersAndSegments(); !fault.empty())
            return fault;
        return SectionHeaders();
    }

private:
    std::string Identification()
    {
        unsigned char ident[EI_NIDENT] = {};
        // The magic is read on its own first, so that a short file of another kind is told apart
        // from an ELF file cut short: ten bytes that begin with the magic get the message below
        // instead.
        if (FFileSize < SELFMAG || !FReadAt(0, ident, SELFMAG) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
            return "not an ELF file";
        if (FFileSize < EI_NIDENT || !FReadAt(0, ident, EI_NIDENT))
            return Format("the file ends inside its ELF header (%llu of %zu bytes)",
                static_cast<unsigned long long>(FFileSize), sizeof(TEhdr));
        // Class and byte order are settled from single bytes before the whole header is read,
        // since they decide its size and how its wider fields are to be understood.
        if (ident[EI_CLASS] != NativeClass)
            return Format("an ELF file of another class (%u), not of the %s bits this program loads",
                static_cast<unsigned>(ident[EI_CLASS]), NativeBits);
        if (ident[EI_DATA] != NativeData)
            return Format("an ELF file of another byte order (%u) than this program's",
                static_cast<unsigned>(ident[EI_DATA]));
        if (FFileSize < sizeof(TEhdr) || !FReadAt(0, &FHeader, sizeof FHeader))
            return Format("the file ends inside its ELF header (%llu of %zu bytes)",
                static_cast<unsigned long long>(FFileSize), sizeof(TEhdr));
        return {};
    }

    // The first section header, which holds the counts that overflow the ELF header's fields.
    std::string FirstSection(TShdr& first)
    {
        // Both callers first make sure that e_shoff is not 0; otherwise the ELF header itself
        // would be read as a section header.
        if (FHeader.e_shentsize != sizeof(TShdr))
            return Format("its section headers are of %u bytes, not %zu",
                static_cast<unsigned>(FHeader.e_shentsize), sizeof(TShdr));
        if (!WithinFile(FHeader.e_shoff, 1, sizeof(TShdr), FFileSize))
            return PastTheEnd("its section headers", true, FHeader.e_shoff, 1, sizeof(TShdr), FFileSize);
        if (!FReadAt(FHeader.e_shoff, &first, sizeof first))
            return "its section headers cannot be read";
        return {};
    }

    std::string ProgramHeadersAndSegments()
    {
        uint64_t count = FHeader.e_phnum;
        // e_phnum has only 16 bits; PN_XNUM (0xFFFF) in it says that the real count is in sh_info
        // of the first section header.
        if (count == PN_XNUM) {
            if (FHeader.e_shoff == 0)
                return "it counts its program headers in a section header that it lacks";
            TShdr first {};
            if (std::string fault = FirstSection(first); !fault.empty())
                return fault;
            count = first.sh_info;
        }
        if (count == 0)
            return "it has no program headers";
        if (FHeader.e_phentsize != sizeof(TPhdr))
            return Format("its program headers are of %u bytes, not %zu",
                static_cast<unsigned>(FHeader.e_phentsize), sizeof(TPhdr));
        // Checking the whole table here keeps the offsets in the loop from wrapping and bounds the
        // number of turns by the file size, whatever count the file claims.
        if (!WithinFile(FHeader.e_phoff, count, sizeof(TPhdr), FFileSize))
            return PastTheEnd("its program headers", true, FHeader.e_phoff, count, sizeof(TPhdr), FFileSize);
        for (uint64_t i = 0; i < count; ++i) {
            TPhdr segment {};
            if (!FReadAt(FHeader.e_phoff + i * sizeof(TPhdr), &segment, sizeof segment))
                return "its program headers cannot be read";
            // A segment without bytes in the file (the stack's, a bss of its own) maps none.
            if (segment.p_filesz != 0 && !WithinFile(segment.p_offset, segment.p_filesz, 1, FFileSize))
                return PastTheEnd(Format("its segment %llu of type 0x%x", static_cast<unsigned long long>(i),
                                      static_cast<unsigned>(segment.p_type)),
                    false, segment.p_offset, segment.p_filesz, 1, FFileSize);
        }
        return {};
    }

    // The section header table, when there is one: the loader does not read it, but a file whose
    // table lies past its end was cut short.
    std::string SectionHeaders()
    {
        if (FHeader.e_shoff == 0)
            return {};
        TShdr first {};
        if (std::string fault = FirstSection(first); !fault.empty())
            return fault;
        // A count too large for e_shnum is stored as 0 there and kept in sh_size of the first
        // header. If that is 0 as well, the range is empty and passes, the first header having
        // been checked already.
        uint64_t count = FHeader.e_shnum != 0 ? FHeader.e_shnum : first.sh_size;
        if (!WithinFile(FHeader.e_shoff, count, sizeof(TShdr), FFileSize))
            return PastTheEnd("its section headers", true, FHeader.e_shoff, count, sizeof(TShdr), FFileSize);
        return {};
    }

    uint64_t FFileSize;
    // Held by reference, so the function must outlive this object; ElfLibraryFault uses the object
    // only within one expression.
    const TReadAt& FReadAt;
    TEhdr FHeader {};
};

} // namespace

std::string ElfLibraryFault(uint64_t fileSize, const TReadAt& readAt)
{
    return TElfCheck(fileSize, readAt).Fault();
}

std::string ElfLibraryFileFault(const std::string& fileName)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before the test for a
    // regular file could refuse it.
    int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return std::string("it cannot be read: ") + std::strerror(errno);
    struct stat status { };
    std::string fault;
    // Asks about the open handle, not the name, so that the file examined is the one read even if
    // the name is given to another meanwhile.
    if (::fstat(handle, &status) != 0) {
        fault = std::string("it cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        fault = "not a regular file";
    } else {
        fault = ElfLibraryFault(
            static_cast<uint64_t>(status.st_size), [handle](uint64_t offset, void* out, size_t count) {
                auto* bytes = static_cast<char*>(out);
                while (count > 0) {
                    // pread may deliver fewer bytes than asked, so the loop goes on until count is
                    // used up; an interrupted call is simply repeated.
                    ssize_t n = ::pread(handle, bytes, count, static_cast<off_t>(offset));
                    if (n < 0 && errno == EINTR)
                        continue;
                    // 0 means the end of the file, as when it shrank after its size was taken. It
                    // counts as a failure, so true always means that out was filled completely.
                    if (n <= 0)
                        return false;
                    bytes += n;
                    offset += static_cast<uint64_t>(n);
                    count -= static_cast<size_t>(n);
                }
                return true;
            });
    }
    ::close(handle);
    return fault;
}

} // namespace vcl
