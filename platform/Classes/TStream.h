#pragma once

#include "platform/Classes/TObject.h"

#include <cstdint>
#include <string>

namespace vcl {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A stream of bytes with a position. Read and Write move as many bytes as they can and say
// how many; ReadBuffer and WriteBuffer move exactly the count or raise.
class TStream : public TObject {
public:
    std::string ClassName() const override { return "TStream"; }

    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size);
    int64_t GetSize() { return Size(); }

    // Raises EReadError "Stream read error" when fewer than count bytes remain.
    void ReadBuffer(void* buffer, int32_t count);
    // Raises EWriteError "Stream write error" when not all bytes could be written.
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position; a count of 0 copies the whole source from
    // its beginning. Returns the number of bytes copied.
    int64_t CopyFrom(TStream* source, int64_t count);
};

// A stream over a block of memory that it may or may not own.
class TCustomMemoryStream : public TStream {
public:
    std::string ClassName() const override { return "TCustomMemoryStream"; }

    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

    uint8_t* Memory() { return FMemory; }
    const uint8_t* Memory() const { return FMemory; }
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(uint8_t* memory, int64_t size);
    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable stream in memory. SetSize makes its block exactly that large (new bytes zero);
// a size that cannot be had raises EOutOfMemory and leaves the stream as it was.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    std::string ClassName() const override { return "TMemoryStream"; }

    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t size) override;
    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);

private:
    void Grow(int64_t size);
    int64_t FCapacity = 0;
};

// Open modes of file streams, as the platform numbers them.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// A stream over an operating-system file descriptor, closed when the stream is freed.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle)
        : FHandle(handle)
    {
    }
    std::string ClassName() const override { return "THandleStream"; }

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle = -1;
};

// A file opened by name. fmCreate makes (or truncates) the file; the open modes open an
// existing file and never create one. Failures raise EFOpenError or EFCreateError naming the
// file and the system's reason.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    std::string ClassName() const override { return "TFileStream"; }
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

} // namespace vcl
