// What a list shares of its cursors' frames, and with whom: the copies of one file in the list
// share each frame's image, a frame repeated within a cursor is decoded once, and registering
// hands the frames to the screen, whose cursors show those very images instead of decoding
// their own. Another list shares nothing with this one.
#include "tests/ANICursorList/CursorListFixture.h"

#include "builders/IcoBuilder.h"
#include "platform/Windows/CursorLoader.h"

#include <string>
#include <vector>

using namespace anitest;
using ANICursorList::TANICursor;
using ANICursorList::TANICursorList;

namespace {

struct FrameHandOver : CursorListTest {
    // Three frames, the first and the last of equal bytes.
    std::string WriteRepeating(const std::string& name, uint32_t colour)
    {
        const Bytes same = Ico().Png(8, 8, std::vector<uint32_t>(64, colour)).Bytes();
        const Bytes other
            = Ico().Cursor(1, 2).Bmp32(8, 8, std::vector<uint32_t>(64, colour ^ 0x00FFFFFFu)).Bytes();
        return WriteFile(
            name, Ani().Anih(3, 6, 3).List("fram").Icon(same).Icon(other).Icon(same).End().Bytes());
    }

    static const vcl::TIconImage* Shown(int number, int frame)
    {
        return vcl::Screen()->Cursors(number)->Frames[static_cast<size_t>(frame)].Image.Get().get();
    }
};

} // namespace

TEST_F(FrameHandOver, CopiesOfOneFileShareTheirFramesAndTheScreenShowsThem)
{
    const std::string file = WriteRepeating("repeat.ani", 0xFF3060A0u);
    List->BeginUpdate();
    List->Add(file);
    List->Add(WriteRepeating("other.ani", 0xFF102030u));
    List->Add(file);
    List->EndUpdate();
    ASSERT_EQ(List->GetCount(), 3);
    const TANICursor& first = List->GetCursor(0);
    const TANICursor& copy = List->GetCursor(2);
    ASSERT_EQ(first.FrameCount(), 3);
    EXPECT_EQ(first.Frame(0)->Handle(), first.Frame(2)->Handle()) << "a repeated frame is decoded once";
    EXPECT_NE(first.Frame(0)->Handle(), first.Frame(1)->Handle());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(copy.Frame(k)->Handle(), first.Frame(k)->Handle());
        EXPECT_NE(List->GetCursor(1).Frame(k)->Handle(), first.Frame(k)->Handle());
        // Registered, each screen cursor shows the list's own images.
        for (int number = 1; number <= 3; ++number)
            EXPECT_EQ(Shown(number, k), List->GetCursor(number - 1).Frame(k)->Handle()) << number;
    }
    // The screen's cursor keeps the bytes, not the pixels: once the list lets go of them it
    // decodes its own, the same.
    const vcl::TIconImage expected = *first.Frame(1)->Handle();
    vcl::Screen()->SetCursors(
        4, vcl::LoadCursorFromMemory(first.DataBytes(), static_cast<size_t>(first.DataSize())));
    List->Clear();
    for (int number : { 1, 4 }) {
        auto image = vcl::Screen()->Cursors(number)->Frames[1].Image.Get();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->Colors == expected.Colors);
        EXPECT_EQ(image->Width, 8);
    }
    EXPECT_EQ(vcl::Screen()->Cursors(1)->Frames[1].HotspotX, 1);
}

TEST_F(FrameHandOver, AnotherListSharesNothing)
{
    const std::string file = WriteRepeating("repeat.ani", 0xFF3060A0u);
    TANICursorList other(nullptr);
    List->Add(file);
    other.Add(file);
    ASSERT_EQ(List->GetCount(), 1);
    ASSERT_EQ(other.GetCount(), 1);
    EXPECT_NE(List->GetCursor(0).Frame(0)->Handle(), other.GetCursor(0).Frame(0)->Handle());
    EXPECT_TRUE(
        List->GetCursor(0).Frame(0)->Handle()->Colors == other.GetCursor(0).Frame(0)->Handle()->Colors);
    // The numbers hold the list that registered last, with its own images.
    EXPECT_EQ(Shown(1, 0), other.GetCursor(0).Frame(0)->Handle());
}

// A cursor whose frames wait to be drawn hands them over all the same: the screen's cursor
// takes their check, and shares the pixels once the list draws them.
TEST_F(FrameHandOver, FramesThatWaitToBeDrawnAreHandedOverToo)
{
    // Frames of 256 x 256 pixels of one colour, far more pixels than a small file may hold.
    Ani ani;
    ani.Anih(2, 6, 2).List("fram");
    for (uint32_t colour : { 0xFF204060u, 0xFF604020u })
        ani.Icon(Ico().Png(256, 256, std::vector<uint32_t>(size_t { 256 } * 256, colour)).Bytes());
    List->Add(WriteFile("big.ani", ani.End().Bytes()));
    ASSERT_EQ(List->GetCount(), 1);
    const TANICursor& cursor = List->GetCursor(0);
    ASSERT_FALSE(cursor.Frame(1)->HoldsPixels());
    vcl::HCURSOR screen = vcl::Screen()->Cursors(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Frames[1].Width, 256);
    const vcl::TIconImage* drawn = cursor.Frame(1)->Handle();
    EXPECT_EQ(screen->Frames[1].Image.Get().get(), drawn);
}
