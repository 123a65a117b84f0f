/*
 * Checks the cursor loader from two sides: on a corpus of files from disk and on small files built
 * in memory. For the corpus, Walk reads the same bytes on its own and StatedHotspot finds the
 * hotspots, and the loaded cursor has to agree with both. For the rest, Chunk values are nested by
 * List and turned into a file by Riff, with sizes that may be stated wrongly, and Load hands the
 * result to the loader. CursorPtr holds the cursors that tests go on to read, so they are
 * destroyed even when an assertion ends a test early.
 */
#include "platform/Windows/CursorLoader.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Windows/Windows.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

struct CursorDeleter {
    void operator()(vcl::TCursorResource* cursor) const { vcl::DestroyCursor(cursor); }
};
using CursorPtr = std::unique_ptr<vcl::TCursorResource, CursorDeleter>;

CursorPtr Load(const std::vector<uint8_t>& bytes)
{
    return CursorPtr(vcl::LoadCursorFromMemory(bytes.data(), bytes.size()));
}

// Joins four bytes with the lowest first, so the hex bytes 24 00 00 00 are 36. It checks no
// bounds: at + 3 must lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | uint32_t { b[at + 1] } << 8 | uint32_t { b[at + 2] } << 16 | uint32_t { b[at + 3] } << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// What a cursor file states, found by walking its RIFF tree: the first "anih", "rate" and
// "seq " of the form and the "icon" chunks of its first "fram" list. Frames is empty when an
// icon chunk runs past the end of the chunk that holds it.
struct StatedCursor {
    uint32_t FrameCount = 0, StepCount = 0, DisplayRate = 0, Flags = 0;
    std::vector<std::vector<uint8_t>> Frames;
    // Set when a cut icon ends the list; the frames read before it stay in Frames.
    bool FrameCutShort = false;
    std::optional<std::vector<uint32_t>> Rates, Sequence;
};

StatedCursor Walk(const std::vector<uint8_t>& file)
{
    StatedCursor stated;
    bool haveHeader = false, haveFrames = false;
    // The RIFF size counts from byte 8, so a stated 100 ends the form at 108. A size beyond the
    // file is cut to the file.
    size_t end = std::min<size_t>(file.size(), 8 + size_t { U32(file, 4) });
    auto values = [&](size_t at, size_t size) {
        std::vector<uint32_t> v;
        // Takes whole values only: a chunk of 10 bytes gives two, and the last two bytes are
        // dropped.
        for (size_t i = 0; i + 4 <= size; i += 4)
            v.push_back(U32(file, at + i));
        return v;
    };
    for (size_t at = 12; at + 8 <= end;) {
        std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
        size_t size = U32(file, at + 4), body = at + 8;
        if (body + size > end)
            break;
        // The last field read takes bytes 32 to 35, so the chunk needs 36. A shorter one is passed
        // over and a later "anih" can still count.
        if (id == "anih" && !haveHeader && size >= 36) {
            haveHeader = true;
            stated.FrameCount = U32(file, body + 4);
            stated.StepCount = U32(file, body + 8);
            stated.DisplayRate = U32(file, body + 28);
            stated.Flags = U32(file, body + 32);
        } else if (id == "rate" && !stated.Rates) {
            stated.Rates = values(body, size);
        } else if (id == "seq " && !stated.Sequence) {
            stated.Sequence = values(body, size);
        } else if (id == "LIST" && size >= 4 && U32(file, body) == 0x6D617266 && !haveFrames) {
            // The number just tested is "fram" with its first letter in the lowest byte, the order
            // that U32 reads; 0x6E6F6369 below is "icon" in the same way.
            haveFrames = true;
            for (size_t in = body + 4; in + 8 <= body + size;) {
                size_t iconSize = U32(file, in + 4);
                if (in + 8 + iconSize > body + size) {
                    stated.FrameCutShort = true;
                    break;
                }
                if (U32(file, in) == 0x6E6F6369)
                    stated.Frames.emplace_back(file.begin() + static_cast<long>(in) + 8,
                        file.begin() + static_cast<long>(in + 8 + iconSize));
                in += 8 + iconSize + (iconSize & 1);
            }
        }
        // Chunks start at even offsets, and the pad byte is not part of the size: a chunk of 3
        // bytes moves on by 8 + 3 + 1 = 12.
        at = body + size + (size & 1);
    }
    return stated;
}

std::pair<int, int> StatedHotspot(const std::vector<uint8_t>& frame)
{
    vcl::TIconDirectory directory = vcl::ReadIconDirectory(frame.data(), frame.size());
    const vcl::TIconDirEntry& entry
        = directory.Entries[static_cast<size_t>(vcl::SelectIconImage(frame.data(), frame.size()))];
    // Only a directory of type 2 gives its stated hotspot; otherwise the centre of the decoded
    // image stands in, so 32 x 32 gives (16, 16).
    if (directory.Type == 2)
        return { entry.HotspotX, entry.HotspotY };
    auto image = vcl::DecodeIconImage(frame.data(), frame.size());
    return { image->Width / 2, image->Height / 2 };
}

} // namespace

// Every cursor of the corpus loads with the frames, steps, rates and hotspots that it states;
// the one whose last frame runs past its frame list loads not at all.
TEST(LoadCursorFromFileA, LoadsEveryCorpusCursorAsItsFileStatesIt)
{
    ANI_REQUIRE_SHARED();
    auto files = anitest::CorpusFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::vector<uint8_t> file = anitest::ReadFileBytes(path);
        StatedCursor stated = Walk(file);
        CursorPtr cursor(vcl::LoadCursorFromFileA(path.c_str()));
        // A cut icon matters only when it leaves fewer frames than the header states. With 3
        // stated and the third cut, 2 are left and no cursor may come back.
        if (stated.FrameCutShort && stated.Frames.size() < stated.FrameCount) {
            EXPECT_EQ(cursor, nullptr);
            continue;
        }
        ASSERT_NE(cursor, nullptr);
        ASSERT_EQ(cursor->Frames.size(), stated.FrameCount);
        // The flag and the chunk are both needed. If one is missing, the steps go through the
        // frames in order and cannot outnumber them, hence the smaller count.
        bool sequenced = (stated.Flags & vcl::AF_SEQUENCE) != 0 && stated.Sequence;
        ASSERT_EQ(cursor->Steps.size(),
            sequenced ? stated.StepCount : std::min(stated.StepCount, stated.FrameCount));
        for (size_t s = 0; s < cursor->Steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            EXPECT_EQ(cursor->Steps[s].Frame, static_cast<int>(sequenced ? (*stated.Sequence)[s] : s));
            uint32_t jiffies
                = stated.Rates && s < stated.Rates->size() ? (*stated.Rates)[s] : stated.DisplayRate;
            EXPECT_EQ(cursor->Steps[s].Jiffies, jiffies);
            // A jiffy is a 60th of a second. Adding 30 before dividing by 60 rounds to the nearest
            // millisecond, so 1 jiffy is 1030 / 60 = 17 ms.
            EXPECT_EQ(cursor->Steps[s].DelayMs, (jiffies * 1000 + 30) / 60);
        }
        for (size_t f = 0; f < cursor->Frames.size(); ++f) {
            auto [x, y] = StatedHotspot(stated.Frames[f]);
            EXPECT_EQ(cursor->Frames[f].HotspotX, x) << "frame " << f;
            EXPECT_EQ(cursor->Frames[f].HotspotY, y) << "frame " << f;
        }
        EXPECT_EQ(cursor->Width, cursor->Frames[0].Image->Width);
        EXPECT_EQ(cursor->Height, cursor->Frames[0].Image->Height);
    }
}

namespace {

// A 2 x 2 image of 32 bits in an ICO (type 1) or CUR (type 2) file image.
std::vector<uint8_t> TinyImage(uint16_t type, int hotspotX = 1, int hotspotY = 0)
{
    anitest::Ico ico;
    // The default hotspot (1, 0) is not the centre (1, 1) of a 2 x 2 image, so a test can tell a
    // stated hotspot from a computed one. For type 1 the two arguments go unused.
    if (type == 2)
        ico.Cursor(hotspotX, hotspotY);
    return ico.Bmp32(2, 2, { 0xFF102030, 0xFF102031, 0xFF102032, 0xFF102033 }).Bytes();
}

struct Chunk {
    std::string Id;
    std::vector<uint8_t> Body;
    std::optional<uint32_t> StatedSize; // written instead of the body's size
};

std::vector<uint8_t> Bytes(const Chunk& chunk)
{
    std::vector<uint8_t> out;
    PutId(out, chunk.Id.c_str());
    // StatedSize changes only the number written; the body and its pad byte follow the real
    // length. A body of 3 bytes takes 12 in all, with 3 as its size.
    PutU32(out, chunk.StatedSize.value_or(static_cast<uint32_t>(chunk.Body.size())));
    out.insert(out.end(), chunk.Body.begin(), chunk.Body.end());
    if (chunk.Body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Chunk List(const char* type, const std::vector<Chunk>& chunks)
{
    Chunk list { "LIST", {}, {} };
    PutId(list.Body, type);
    for (const Chunk& chunk : chunks) {
        auto bytes = Bytes(chunk);
        list.Body.insert(list.Body.end(), bytes.begin(), bytes.end());
    }
    return list;
}

Chunk Anih(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags)
{
    Chunk anih { "anih", {}, {} };
    // Nine values make the 36 bytes, and the first states that length. Frames and steps then land
    // at 4 and 8, rate and flags at 28 and 32, where Walk reads them.
    for (uint32_t v : { 36u, frames, steps, 0u, 0u, 0u, 0u, rate, flags })
        PutU32(anih.Body, v);
    return anih;
}

Chunk Values(const char* id, const std::vector<uint32_t>& values)
{
    Chunk chunk { id, {}, {} };
    for (uint32_t v : values)
        PutU32(chunk.Body, v);
    return chunk;
}

Chunk Icon(std::vector<uint8_t> body = TinyImage(2))
{
    return { "icon", std::move(body), {} };
}

Chunk Frames(int count)
{
    return List("fram", std::vector<Chunk>(static_cast<size_t>(count), Icon()));
}

std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks, const char* form = "ACON", int extraSize = 0)
{
    std::vector<uint8_t> body;
    PutId(body, form);
    for (const Chunk& chunk : chunks) {
        auto bytes = Bytes(chunk);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // The size covers the form's four letters and the chunks but not the first 8 bytes; Riff({})
    // states 4 in a file of 12. A positive extraSize makes it claim more than follows.
    PutU32(out, static_cast<uint32_t>(static_cast<int>(body.size()) + extraSize));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

struct Refused {
    const char* Why;
    std::vector<uint8_t> File;
};

TEST(LoadCursorFromMemory, RefusesWhatMakesNoCursor)
{
    std::vector<uint8_t> cutIcon = Riff({ Anih(1, 1, 5, vcl::AF_ICON), List("fram", { Icon() }) });
    cutIcon.resize(cutIcon.size() - 10);
    std::vector<uint8_t> garbage
        = anitest::Ico().Cursor(0, 0).Bmp32(2, 2, { 0, 0, 0, 0 }).Truncate(10).Bytes();
    // Several cases stand one step past a limit: a header of 35 bytes where 36 are needed, frame 2
    // of frames 0 and 1, two icons for three frames. The sizes 0xFFFFFFFF and 0xFFFFFFF0 would
    // wrap if added to an offset in 32 bits, and 0xFFFFFFFF as a sequence value would pass a
    // signed test against the upper limit alone.
    const Refused cases[] = {
        { "empty", {} },
        { "three bytes", { 'R', 'I', 'F' } },
        { "a RIFF header only", Riff({}) },
        { "another form", Riff({ Anih(1, 1, 5, vcl::AF_ICON), Frames(1) }, "AVI ") },
        { "no header", Riff({ Frames(1) }) },
        { "raw frames without AF_ICON", Riff({ Anih(1, 1, 5, 0), Frames(1) }) },
        { "a header cut short", Riff({ { "anih", std::vector<uint8_t>(35, 1), {} }, Frames(1) }) },
        { "no frame list", Riff({ Anih(1, 1, 5, vcl::AF_ICON), Icon() }) },
        { "no frames stated", Riff({ Anih(0, 1, 5, vcl::AF_ICON), Frames(1) }) },
        { "no steps stated", Riff({ Anih(1, 0, 5, vcl::AF_ICON), Frames(1) }) },
        { "fewer icons than frames", Riff({ Anih(3, 3, 5, vcl::AF_ICON), Frames(2) }) },
        { "more steps than frames without a sequence", Riff({ Anih(2, 3, 5, vcl::AF_ICON), Frames(2) }) },
        { "a sequence shorter than the steps",
            Riff({ Anih(2, 3, 5, vcl::AF_ICON | vcl::AF_SEQUENCE), Values("seq ", { 0, 1 }), Frames(2) }) },
        { "a sequence naming a frame that is not there",
            Riff({ Anih(2, 2, 5, vcl::AF_ICON | vcl::AF_SEQUENCE), Values("seq ", { 0, 2 }), Frames(2) }) },
        { "a sequence value of -1",
            Riff({ Anih(2, 2, 5, vcl::AF_ICON | vcl::AF_SEQUENCE), Values("seq ", { 0, 0xFFFFFFFF }),
                Frames(2) }) },
        { "an icon cut short by the end of the file", cutIcon },
        { "an icon running past its list",
            Riff({ Anih(1, 1, 5, vcl::AF_ICON), List("fram", { { "icon", TinyImage(2), 200 } }) }) },
        { "an icon that is no image",
            Riff({ Anih(1, 1, 5, vcl::AF_ICON), List("fram", { Icon(garbage) }) }) },
        { "an empty icon", Riff({ Anih(1, 1, 5, vcl::AF_ICON), List("fram", { Icon({}) }) }) },
        { "a frame list of huge size",
            Riff({ Anih(1, 1, 5, vcl::AF_ICON), { "LIST", { 'f', 'r', 'a', 'm' }, 0xFFFFFFFF } }) },
        { "a header of huge size", Riff({ { "anih", {}, 0xFFFFFFF0 }, Frames(1) }) },
        { "a static file that is no image", garbage },
    };
    for (const Refused& refused : cases)
        EXPECT_EQ(Load(refused.File), nullptr) << refused.Why;
}

TEST(LoadCursorFromMemory, WalksTheTreeByItsChunkSizes)
{
    Chunk odd { "junk", { 1, 2, 3 }, {} };
    // The sequence follows the frames here while the rates come before them, so the result must
    // not depend on that order. The three-byte chunks have a pad byte; missing it would put the
    // next id one byte off.
    auto cursor = Load(Riff({ odd, List("INFO", { { "INAM", { 'x', 0, 0 }, {} } }),
        Anih(2, 4, 7, vcl::AF_ICON | vcl::AF_SEQUENCE), Values("rate", { 1, 2, 3 }),
        List("fram", { Icon(), odd, Icon(TinyImage(2, 0, 1)) }), Values("seq ", { 1, 0, 1, 1 }) }));
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->Frames.size(), 2u);
    EXPECT_EQ(cursor->Frames[1].HotspotX, 0);
    EXPECT_EQ(cursor->Frames[1].HotspotY, 1);
    ASSERT_EQ(cursor->Steps.size(), 4u);
    const int frames[] = { 1, 0, 1, 1 };
    const uint32_t jiffies[] = { 1, 2, 3, 7 }; // the rates run out: the header's rate
    for (size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(cursor->Steps[s].Frame, frames[s]);
        EXPECT_EQ(cursor->Steps[s].Jiffies, jiffies[s]);
    }
    EXPECT_EQ(cursor->Steps[0].DelayMs, 17u);
    EXPECT_EQ(cursor->Steps[3].DelayMs, 117u);
    EXPECT_EQ(cursor->Width, 2);
    EXPECT_EQ(cursor->Height, 2);
    EXPECT_TRUE(cursor->Animated());
}

TEST(LoadCursorFromMemory, TakesTheStatedStepsAndFramesOnly)
{
    // Without AF_SEQUENCE a "seq " chunk is ignored; with it but without the chunk every frame
    // is one step; frames beyond the stated count are not loaded.
    auto plain = Load(Riff({ Anih(2, 2, 3, vcl::AF_ICON), Values("seq ", { 1, 1 }), Frames(3) }));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Frames.size(), 2u);
    ASSERT_EQ(plain->Steps.size(), 2u);
    EXPECT_EQ(plain->Steps[1].Frame, 1);
    // The flag is set without a chunk, so nine stated steps come down to one for each of the three
    // frames. Without the flag too many steps are refused, as the table above has it.
    auto noSequence = Load(Riff({ Anih(3, 9, 3, vcl::AF_ICON | vcl::AF_SEQUENCE), Frames(3) }));
    ASSERT_NE(noSequence, nullptr);
    EXPECT_EQ(noSequence->Steps.size(), 3u);
}

TEST(LoadCursorFromMemory, ToleratesARiffSizeBeyondTheFile)
{
    EXPECT_NE(Load(Riff({ Anih(1, 1, 5, vcl::AF_ICON), Frames(1) }, "ACON", 8)), nullptr);
}

TEST(LoadCursorFromMemory, LoadsStaticCursorsAndIcons)
{
    auto cursor = Load(TinyImage(2, 1, 0));
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->Frames.size(), 1u);
    ASSERT_EQ(cursor->Steps.size(), 1u);
    EXPECT_FALSE(cursor->Animated());
    EXPECT_EQ(cursor->Frames[0].HotspotX, 1);
    EXPECT_EQ(cursor->Frames[0].HotspotY, 0);
    auto icon = Load(TinyImage(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Frames[0].HotspotX, 1); // an icon's hotspot is its centre
    EXPECT_EQ(icon->Frames[0].HotspotY, 1);
}

TEST(LoadCursorFromFileA, ReadsTheFileAndNeedsItNoLonger)
{
    anitest::ScopedTempDir dir;
    auto bytes = Riff({ Anih(1, 1, 5, vcl::AF_ICON), Frames(1) });
    std::ofstream(dir / "a.ani", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CursorPtr cursor(vcl::LoadCursorFromFileA((dir / "a.ani").c_str()));
    ASSERT_NE(cursor, nullptr);
    // Removed before the frames are read, so the cursor's image has to be usable with the file
    // gone.
    std::filesystem::remove(dir / "a.ani");
    EXPECT_EQ(cursor->Frames[0].Image->Width, 2);
    EXPECT_EQ(vcl::LoadCursorFromFileA((dir / "missing.ani").c_str()), nullptr);
    EXPECT_EQ(vcl::LoadCursorFromFileA(dir.Path().c_str()), nullptr);
    // Opening a pipe for reading normally waits until a writer comes, and there is none here; a
    // loader that did so would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "pipe.ani").c_str(), 0600), 0);
    EXPECT_EQ(vcl::LoadCursorFromFileA((dir / "pipe.ani").c_str()), nullptr);
    EXPECT_EQ(vcl::LoadCursorFromFileA(nullptr), nullptr);
}
