// The driver's encodings, value by value, against the bytes the platform's classes unit writes.
#include "tests/support/StreamingFixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace anitest;
using namespace vcl;

namespace {

// Returns the exact bytes that a series of writer calls produces. The writer holds output in a
// buffer, so it is flushed before the stream is looked at.
Bytes Written(const std::function<void(TBinaryObjectWriter&)>& write)
{
    TMemoryStream stream;
    {
        TBinaryObjectWriter writer(&stream);
        write(writer);
        writer.FlushBuffer();
    }
    return StreamBytes(stream);
}

// The reverse of Written: a stream that holds the given bytes and is rewound, ready for a reader.
// A reader made on Stream keeps using it, so this object has to outlive the reader.
struct TStreamOf {
    explicit TStreamOf(const Bytes& bytes)
    {
        Stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        Stream.SetPosition(0);
    }
    TMemoryStream Stream;
};

struct IntegerCase {
    int64_t Value;
    Bytes Encoded;
};

TEST(BinaryObjectWriter, IntegersTakeTheSmallestEncoding)
{
    // The values sit on both sides of each limit. Tag 02 carries 8 bits, 03 carries 16, 04 carries
    // 32 and 13 carries 64, signed and lowest byte first. 300 is 0x012C and becomes 03 2c 01;
    // 32768 no longer fits 16 signed bits and takes tag 04.
    const IntegerCase cases[] = {
        { 0, "02 00"_hex },
        { 127, "02 7f"_hex },
        { -128, "02 80"_hex },
        { 128, "03 80 00"_hex },
        { -129, "03 7f ff"_hex },
        { 300, "03 2c 01"_hex },
        { 32767, "03 ff 7f"_hex },
        { 32768, "04 00 80 00 00"_hex },
        { -32769, "04 ff 7f ff ff"_hex },
        { std::numeric_limits<int32_t>::max(), "04 ff ff ff 7f"_hex },
        { 2147483648LL, "13 00 00 00 80 00 00 00 00"_hex },
        { std::numeric_limits<int64_t>::min(), "13 00 00 00 00 00 00 00 80"_hex },
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(Written([&](TBinaryObjectWriter& w) { w.WriteInteger(c.Value); }), c.Encoded);
        TStreamOf in(c.Encoded);
        TBinaryObjectReader reader(&in.Stream);
        // ReadValue consumes the tag and ReadInt takes it as an argument to know how many bytes
        // follow.
        EXPECT_EQ(reader.ReadInt(reader.ReadValue()), c.Value);
    }
}

struct ValueCase {
    const char* Name;
    std::function<void(TBinaryObjectWriter&)> Write;
    Bytes Encoded;
};

TEST(BinaryObjectWriter, ValuesAreTaggedAsThePlatformTagsThem)
{
    // A component starts with a prefix byte only if it has flags: 3 gives f3, followed by the
    // child position 1 as an ordinary integer, 02 01. With flags 0 both are left out and the class
    // name comes first. In a set, an empty name, the single byte 00, ends the list, so an empty
    // set is 0b 00.
    const ValueCase cases[] = {
        { "list markers",
            [](auto& w) {
                w.BeginList();
                w.EndList();
            },
            "01 00"_hex },
        { "false", [](auto& w) { w.WriteBoolean(false); }, "08"_hex },
        { "true", [](auto& w) { w.WriteBoolean(true); }, "09"_hex },
        { "short string", [](auto& w) { w.WriteString("hi"); }, "06 02 68 69"_hex },
        { "empty string", [](auto& w) { w.WriteString(""); }, "06 00"_hex },
        { "string of 256 bytes", [](auto& w) { w.WriteString(std::string(256, 'x')); },
            Cat({ "0c 00 01 00 00"_hex, Bytes(256, 'x') }) },
        { "ident", [](auto& w) { w.WriteIdent("alClient"); }, Cat({ "07"_hex, Str("alClient") }) },
        { "nil", [](auto& w) { w.WriteIdent("nil"); }, "0d"_hex },
        { "set",
            [](auto& w) {
                w.WriteSet({ "deA", "deC" });
            },
            Cat({ "0b"_hex, Str("deA"), Str("deC"), "00"_hex }) },
        { "empty set", [](auto& w) { w.WriteSet({}); }, "0b 00"_hex },
        { "binary", [](auto& w) { w.WriteBinary("\xde\xad\xbe\xef", 4); }, "0a 04 00 00 00 de ad be ef"_hex },
        { "extended 1.5", [](auto& w) { w.WriteExtended(1.5L); }, "05 00 00 00 00 00 00 00 c0 ff 3f"_hex },
        { "wide string", [](auto& w) { w.WriteWideString(u"A\u20ac"); }, "12 02 00 00 00 41 00 ac 20"_hex },
        { "raw bytes carry no tag", [](auto& w) { w.Write("RIFF", 4); }, "52 49 46 46"_hex },
        { "long names are cut to 255", [](auto& w) { w.WriteStr(std::string(300, 'n')); },
            Cat({ "ff"_hex, Bytes(255, 'n') }) },
        { "component with child position", [](auto& w) { w.BeginComponent(3, 1, "TA", "A"); },
            Cat({ "f3 02 01"_hex, Str("TA"), Str("A") }) },
        { "component without prefix", [](auto& w) { w.BeginComponent(0, -1, "TA", "A"); },
            Cat({ Str("TA"), Str("A") }) },
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Written(c.Write), c.Encoded);
    }
}

TEST(BinaryObjectReader, ReadsBackWhatTheWriterWrote)
{
    Bytes bytes = Written([](TBinaryObjectWriter& w) {
        // Long enough to need the four-byte length, which the short strings in other tests do not
        // reach.
        w.WriteString(std::string(1000, 'L'));
        w.WriteSet({ "fsBold", "fsItalic" });
        w.WriteBinary("abc", 3);
        w.WriteExtended(-0.1L);
        w.WriteWideString(u"\u00e9t\u00e9");
    });
    TStreamOf in(bytes);
    TBinaryObjectReader reader(&in.Stream);
    // Values carry no names or offsets, so they have to be read in the order in which they were
    // written.
    EXPECT_EQ(reader.ReadString(reader.ReadValue()), std::string(1000, 'L'));
    ASSERT_EQ(reader.ReadValue(), vaSet);
    EXPECT_EQ(reader.ReadSet(), (std::vector<std::string> { "fsBold", "fsItalic" }));
    ASSERT_EQ(reader.ReadValue(), vaBinary);
    EXPECT_EQ(reader.ReadBinary(), (Bytes { 'a', 'b', 'c' }));
    ASSERT_EQ(reader.ReadValue(), vaExtended);
    // Exact comparison is right here, because the ten-byte form keeps the number without rounding.
    EXPECT_EQ(reader.ReadExtended(), -0.1L);
    // ReadString accepts the wide tag too and narrows: U+00E9 comes back as the single byte e9.
    EXPECT_EQ(reader.ReadString(reader.ReadValue()), "\xe9t\xe9");
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST(BinaryObjectReader, LeavesTheStreamAfterTheLastByteItConsumed)
{
    TStreamOf in("02 05 09 ff ff"_hex);
    {
        // The reader is destroyed before the position is checked. It consumed 02 05 and merely
        // looked at the 09, so the stream has to stand at 2 and not at the end.
        TBinaryObjectReader reader(&in.Stream);
        reader.ReadInt(reader.ReadValue());
        EXPECT_TRUE(reader.NextValue() == vaTrue);
    }
    EXPECT_EQ(in.Stream.Position(), 2);
}

struct BadCase {
    const char* Name;
    Bytes Encoded;
    // Takes the reader by reference and is expected to raise; Message is a part of the error text,
    // not the whole of it.
    std::function<void(TBinaryObjectReader&)> Read;
    const char* Message;
};

// A stored length is held against the bytes left before memory is set aside for it. The wide
// string claims 2^31 units, which is 4294967296 bytes; that does not fit 32 bits, so the product
// has to be formed in 64. The 5000 nested lists stand for input that would otherwise drive the
// recursion as deep as it likes.
TEST(BinaryObjectReader, RefusesShortAndHostileInputBeforeAllocating)
{
    const BadCase cases[] = {
        { "no signature", "54 50 46"_hex, [](auto& r) { r.ReadSignature(); }, "too short" },
        { "wrong signature", "54 50 46 31"_hex, [](auto& r) { r.ReadSignature(); }, "signature" },
        { "integer cut short", "04 01 02"_hex, [](auto& r) { r.ReadInt(r.ReadValue()); },
            "Stream read error" },
        { "integer of the wrong tag", "06 00"_hex, [](auto& r) { r.ReadInt(r.ReadValue()); },
            "Invalid value for property" },
        { "short string past the end", "06 09 41"_hex, [](auto& r) { r.ReadString(r.ReadValue()); },
            "9 bytes wanted, 1 left" },
        { "LString of 4 GiB - 1", "0c ff ff ff ff"_hex, [](auto& r) { r.ReadString(r.ReadValue()); },
            "4294967295 bytes wanted" },
        { "WString of 2^31 units", "12 00 00 00 80"_hex, [](auto& r) { r.ReadWideString(r.ReadValue()); },
            "4294967296 bytes wanted" },
        { "binary longer than the stream", "0a 00 00 00 7f 01"_hex,
            [](auto& r) { r.ReadValue(), r.ReadBinary(); }, "2130706432 bytes wanted" },
        { "raw read past the end", "01 02"_hex,
            [](auto& r) {
                Bytes b(3);
                r.Read(b.data(), 3);
            },
            "3 bytes wanted" },
        { "negative raw length", "01 02"_hex, [](auto& r) { r.CheckAvailable(-1); }, "Invalid length -1" },
        { "unknown tag skipped", "17"_hex, [](auto& r) { r.SkipValue(); },
            "Invalid property type from streamed property: 23" },
        { "end of stream at a tag", ""_hex, [](auto& r) { r.NextValue(); }, "Stream read error" },
        { "deeply nested lists", Bytes(5000, 0x01), [](auto& r) { r.SkipValue(); }, "too deep" },
        { "child position of the wrong tag", "f2 06 00"_hex,
            [](auto& r) {
                // Flag byte f2 announces a child position, but the next tag is 06, a string, so
                // the call raises before the class and name are read.
                uint8_t flags;
                int32_t pos;
                std::string cls, name;
                r.BeginComponent(flags, pos, cls, name);
            },
            "Invalid value for property" },
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStreamOf in(c.Encoded);
        TBinaryObjectReader reader(&in.Stream);
        try {
            c.Read(reader);
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& error) {
            EXPECT_NE(error.Message().find(c.Message), std::string::npos) << error.Message();
        }
    }
}

// A stream that is not a memory stream goes through the driver's own buffer; values that
// straddle the buffer's end and raw blocks larger than it must come out the same.
class TTrickleStream : public TStream {
public:
    explicit TTrickleStream(Bytes bytes)
        : FBytes(std::move(bytes))
    {
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        // Hands out at most 7 bytes a call, however many are asked for, so the reader has to keep
        // calling until it has enough. At the end the count is 0.
        int32_t n = std::min<int32_t>({ count, 7, static_cast<int32_t>(FBytes.size() - FPosition) });
        std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(std::max(n, 0)));
        FPosition += std::max(n, 0);
        return std::max(n, 0);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // The target is clamped to 0 up to the size, so the subtraction in Read cannot go below
        // zero.
        int64_t base = origin == TSeekOrigin::soBeginning ? 0
            : origin == TSeekOrigin::soCurrent            ? FPosition
                                                          : static_cast<int64_t>(FBytes.size());
        FPosition
            = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(FBytes.size())));
        return static_cast<int64_t>(FPosition);
    }

private:
    Bytes FBytes;
    size_t FPosition = 0;
};

TEST(BinaryObjectReader, ReadsThroughASmallBufferFromAnyStream)
{
    // 100 bytes, more than six times the reader's buffer of 16.
    Bytes blob(100);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7);
    // The string takes 2 + 20 = 22 bytes and so crosses the first 16. The integer adds 5, the raw
    // block 100 and the boolean 1, which makes 128 in total.
    Bytes bytes = Written([&](TBinaryObjectWriter& w) {
        w.WriteString("straddles the buffer");
        w.WriteInteger(70000);
        w.Write(blob.data(), static_cast<int64_t>(blob.size()));
        w.WriteBoolean(true);
    });
    TTrickleStream stream(bytes);
    TBinaryObjectReader reader(&stream, 16);
    EXPECT_EQ(reader.ReadString(reader.ReadValue()), "straddles the buffer");
    EXPECT_EQ(reader.ReadInt(reader.ReadValue()), 70000);
    Bytes back(blob.size());
    // The raw block was written without tag or length, so the reader has to be told its size.
    reader.Read(back.data(), static_cast<int64_t>(back.size()));
    EXPECT_EQ(back, blob);
    EXPECT_EQ(reader.ReadValue(), vaTrue);
    EXPECT_EQ(reader.Remaining(), 0);
    // Counts consumed bytes, not those fetched ahead into the buffer.
    EXPECT_EQ(reader.Position(), static_cast<int64_t>(bytes.size()));
}

} // namespace
