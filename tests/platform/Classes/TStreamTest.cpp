// TStream and its memory and file streams: sizes, positions, copies, open modes and errors.
#include "platform/Classes/TStream.h"

#include "platform/Classes/SysUtils.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vcl;

TEST(TMemoryStream, ReadsWritesAndSizesLikeTheBlockItHolds)
{
    TMemoryStream stream;
    stream.SetSize(4);
    EXPECT_EQ(std::vector<uint8_t>(stream.Memory(), stream.Memory() + 4), (std::vector<uint8_t>(4, 0)));
    // Six bytes written from position 2 end at 8, past the size of 4, so the write has to grow the
    // stream.
    stream.SetPosition(2);
    const char text[] = "abcdef";
    EXPECT_EQ(stream.Write(text, 6), 6);
    EXPECT_EQ(stream.Size(), 8);
    // Read returns what is left, two bytes here and then 0 at the end, whereas ReadBuffer raises
    // when it cannot fill the whole request.
    stream.SetPosition(6);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    stream.SetPosition(7);
    EXPECT_THROW(stream.ReadBuffer(buffer, 2), EReadError);
    // Shrinking below the current position pulls the position back to the new end.
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
    EXPECT_EQ(stream.Size(), 3);
}

TEST(TStream, CopyFromWithCountZeroCopiesTheWholeSourceFromItsStart)
{
    TMemoryStream source;
    source.Write("RIFF1234", 8);
    // A count of zero must rewind the source first; copying from position 5 would give only "234".
    source.SetPosition(5);
    TMemoryStream target;
    EXPECT_EQ(target.CopyFrom(&source, 0), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target.Memory()), 8), "RIFF1234");
    // With a count, copying starts at the source's own position and lands at the target's, so 8
    // bytes become 10. The source then stands at 6 with two bytes left, too few for the 5 asked
    // for next.
    source.SetPosition(4);
    EXPECT_EQ(target.CopyFrom(&source, 2), 2);
    EXPECT_EQ(target.Size(), 10);
    EXPECT_THROW(target.CopyFrom(&source, 5), EReadError);
}

TEST(TFileStream, OpenModesNeverCreateAndFailuresNameTheFile)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("classes-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string name = (dir / "data.bin").string();
    try {
        TFileStream opened(name, fmOpenWrite);
        FAIL() << "opened a file that does not exist";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    {
        TFileStream created(name, fmCreate);
        created.WriteBuffer("hello", 5);
    }
    {
        // Opening for writing keeps the old contents, so one byte at the start turns "hello" into
        // "Jello".
        TFileStream writer(name, fmOpenWrite);
        writer.WriteBuffer("J", 1);
    }
    TMemoryStream loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Memory()), 5), "Jello");
    // POSIX systems can let a directory be opened read-only, so success of the system call alone
    // does not prove that the name is a file.
    EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError);
    std::filesystem::remove_all(dir);
}

TEST(TMemoryStream, BytesItAddsAreZeroWhetherSizedOrWrittenPastTheEnd)
{
    TMemoryStream stream;
    stream.Write("abcdefgh", 8);
    // The bytes after "ab" once held "cdef"; growing again must not bring them back.
    stream.SetSize(2);
    stream.SetSize(6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 6), std::string("ab\0\0\0\0", 6));
    stream.SetSize(1);
    // The position may lie past the end. Writing at 4 with a size of 1 leaves a gap at 1 to 3,
    // which has to read as zeros.
    stream.SetPosition(4);
    stream.Write("z", 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 5), std::string("a\0\0\0z", 5));
}
