/*
 * Implements streams over memory and over file descriptors. Read and Write may handle fewer bytes
 * than asked and return the number; ReadBuffer, WriteBuffer and CopyFrom build on them and raise
 * when anything is missing. Memory streams keep a block, a size and a position that may lie past
 * the end, while the growing kind also tracks spare capacity. Handle streams leave the position to
 * the operating system.
 */
#include "platform/Classes/TStream.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vcl {

int64_t TStream::Size()
{
    // The size is found by seeking to the end, so the position is saved and put back; callers see
    // no movement.
    int64_t position = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    // A short read raises, but the bytes that did arrive are already consumed from the stream.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count)
{
    // A count of 0 means the whole source from its beginning, wherever it stood; any other count
    // copies from the current position.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    constexpr int32_t chunk = 64 * 1024;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(source)) {
        // A memory source is written in one piece from its own block.
        int64_t position = memory->Position();
        // Checked before the first write, so a source that is too short leaves this stream
        // unchanged. A position past the end makes the remainder negative and fails too.
        if (count > memory->Size() - position)
            throw EReadError("Stream read error");
        for (int64_t done = 0; done < count;) {
            int32_t n
                = static_cast<int32_t>(std::min<int64_t>(count - done, std::numeric_limits<int32_t>::max()));
            WriteBuffer(memory->Memory() + position + done, n);
            done += n;
        }
        // The bytes were taken straight from the block, so the source's position has to be moved
        // on by hand, as reading would have done.
        memory->Seek(count, TSeekOrigin::soCurrent);
        return count;
    }
    // The buffer is at most 64 KiB: 150000 bytes are copied as 65536, 65536 and 18928. If the
    // source ends early, the chunks before that have already been written.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, chunk)));
    for (int64_t done = 0; done < count;) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(count - done, chunk));
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        done += n;
    }
    return count;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || FPosition >= FSize)
        return 0;
    int64_t n = std::min<int64_t>(count, FSize - FPosition);
    std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning:
        FPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        FPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        FPosition = FSize + offset;
        break;
    }
    // A position before the start becomes 0, while one past the end is kept: Read then returns 0,
    // and TMemoryStream::Write fills the gap.
    if (FPosition < 0)
        FPosition = 0;
    return FPosition;
}

void TCustomMemoryStream::SetPointer(uint8_t* memory, int64_t size)
{
    FMemory = memory;
    FSize = size;
}

void TCustomMemoryStream::SaveToStream(TStream* stream)
{
    for (int64_t done = 0; done < FSize;) {
        int32_t n
            = static_cast<int32_t>(std::min<int64_t>(FSize - done, std::numeric_limits<int32_t>::max()));
        stream->WriteBuffer(FMemory + done, n);
        done += n;
    }
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

TMemoryStream::~TMemoryStream()
{
    std::free(FMemory);
}

// Makes room without changing FSize. Capacity grows by half or to the size asked, whichever is
// larger: from 1000, asking for 1001 gives 1500 and asking for 4000 gives 4000. This keeps many
// small writes from reallocating each time.
void TMemoryStream::Grow(int64_t size)
{
    if (size < 0)
        throw EStreamError(Format("Invalid stream size %lld", static_cast<long long>(size)));
    if (size <= FCapacity)
        return;
    int64_t capacity = std::max<int64_t>(size, FCapacity + FCapacity / 2);
    auto* memory = static_cast<uint8_t*>(std::realloc(FMemory, static_cast<size_t>(capacity)));
    // When the generous block cannot be had, the exact size is tried. A failed realloc leaves the
    // old block in place, so the contents survive the exception.
    if (memory == nullptr) {
        capacity = size;
        memory = static_cast<uint8_t*>(std::realloc(FMemory, static_cast<size_t>(capacity)));
        if (memory == nullptr)
            throw EOutOfMemory("Out of memory");
    }
    FMemory = memory;
    FCapacity = capacity;
}

// New capacity is not cleared: a write overwrites it, and SetSize clears what it adds.
void TMemoryStream::SetSize(int64_t size)
{
    Grow(size);
    // The added range may hold bytes from before an earlier shrink, or memory not yet written, so
    // it is cleared. Shrinking keeps the capacity.
    if (size > FSize)
        std::memset(FMemory + FSize, 0, static_cast<size_t>(size - FSize));
    FSize = size;
    if (FPosition > FSize)
        FPosition = FSize;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // With 10 bytes stored and the position at 15, writing 5 bytes grows the block to 20, clears
    // 10 .. 14 and makes the size 20. A write inside the present size leaves the size alone.
    int64_t end = FPosition + count;
    if (end > FSize) {
        Grow(end);
        // A write past the end leaves zeros in the gap, as SetSize would.
        if (FPosition > FSize)
            std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::Clear()
{
    std::free(FMemory);
    FMemory = nullptr;
    FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream)
{
    stream->SetPosition(0);
    int64_t size = stream->Size();
    // The block gets its full size first, so the loop can read straight into it; the old contents
    // are replaced and the position ends at 0.
    SetSize(size);
    FPosition = 0;
    for (int64_t done = 0; done < size;) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
        stream->ReadBuffer(FMemory + done, n);
        done += n;
    }
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(&file);
}

int32_t THandleStream::Read(void* buffer, int32_t count)
{
    int32_t done = 0;
    // The system may deliver less than asked, so reading goes on until count is reached, the file
    // ends or an error occurs. A call interrupted by a signal is repeated. End and error both show
    // as a smaller result, which ReadBuffer turns into an exception.
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        ssize_t n
            = ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
        : origin == TSeekOrigin::soCurrent          ? SEEK_CUR
                                                    : SEEK_END;
    off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (result < 0)
        throw EStreamError(Format("Stream seek error: %s", std::strerror(errno)));
    return result;
}

void THandleStream::SetSize(int64_t size)
{
    if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0)
        throw EStreamError(Format("Stream size cannot be set: %s", std::strerror(errno)));
}

static int OpenFlags(uint16_t mode)
{
    // The two lowest bits of the mode choose the access; any value other than the two write modes
    // opens for reading.
    switch (mode & 0x3) {
    case fmOpenWrite:
        return O_WRONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(-1)
    , FFileName(fileName)
{
    // All bits of fmCreate have to be set, not just some of them. An existing file is emptied, and
    // the handle can both read and write.
    if ((mode & fmCreate) == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(
                Format("Cannot create file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
        return;
    }
    // The open does not block, so that a FIFO or a device by that name is refused at once
    // rather than waited on; only a regular file is a file to read or write.
    FHandle = ::open(fileName.c_str(), OpenFlags(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
    struct stat info { };
    // The check asks the open descriptor rather than the name, so it concerns the very file that
    // will be used, even if the name is changed meanwhile.
    const char* notRegular = ::fstat(FHandle, &info) != 0 ? std::strerror(errno)
        : S_ISDIR(info.st_mode)                           ? std::strerror(EISDIR)
        : S_ISFIFO(info.st_mode)                          ? "It is a FIFO, not a regular file"
        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)  ? "It is a device, not a regular file"
        : !S_ISREG(info.st_mode)                          ? "It is not a regular file"
                                                          : nullptr;
    // A regular file goes back to blocking mode, as non-blocking was wanted just for the open.
    // Otherwise the handle is closed by hand, because the destructor does not run for an object
    // whose constructor raises.
    if (notRegular == nullptr)
        ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    else {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), notRegular));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

} // namespace vcl
