// What registering cursors as screen cursors costs: the system's loader keeps the bytes of each
// frame and decodes its pixels only when a backend asks for them, so a form of many distinct
// cursors whose frames compress a thousandfold registers at run time within a few hundred MB,
// while each frame still shows the pixels that decoding its bytes gives.
#include "tests/ANICursorList/CursorListFixture.h"

#include "ANICursorList/TANICursorListStreaming.h"
#include "builders/IcoBuilder.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/Graphics.h"
#include "platform/Streaming.h"
#include "platform/Windows/CursorLoader.h"
#include "tests/support/HostileInputs.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace anitest;
using ANICursorList::TANICursorList;

namespace {

// The grey 1024 x 1024 frame with number in the planes field of its directory entry, which
// decoding the PNG does not read: frames of distinct bytes that no icon can share.
Bytes NumberedFrame(int number)
{
    Bytes image = hostile::GreyFrame();
    image[10] = static_cast<uint8_t>(number);
    image[11] = static_cast<uint8_t>(number >> 8);
    return image;
}

Bytes OneFrameCursor(const Bytes& image)
{
    return Ani().Anih(1, 6, 1).List("fram").Icon(image).End().Bytes();
}

// The bytes of the address space in use now.
size_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

struct TBoundedRun {
    int Exit = -1;
    double Seconds = 0;
    long PeakKb = 0;
};

// Runs body in a child whose address space may grow by at most extra bytes over what this
// process holds; its exit status (128 + the signal when one ended it), wall time and peak
// resident size. The sanitizers reserve terabytes of shadow, so they run it unlimited.
TBoundedRun RunBounded(size_t extra, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const size_t limit = AddressSpaceInUse() + extra;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        struct rlimit bound {
            limit, limit
        };
        ::setrlimit(RLIMIT_AS, &bound);
#else
        static_cast<void>(limit);
#endif
        int code = 3;
        try {
            code = body();
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    TBoundedRun run;
    int status = 0;
    struct rusage usage { };
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.PeakKb = usage.ru_maxrss;
    return run;
}

constexpr size_t MB = size_t { 1024 } * 1024;

struct RegisterBounds : CursorListTest {
    void SetUp() override
    {
        CursorListTest::SetUp();
        vcl::RegisterClass(ANICursorList::TANICursorListClass());
    }

    // Reads the form as a running program does (not designing), which registers its cursors.
    static std::unique_ptr<vcl::TForm> ReadAtRunTime(const Bytes& form)
    {
        vcl::TMemoryStream stream;
        stream.WriteBuffer(form.data(), static_cast<int32_t>(form.size()));
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        reader.SetDesigning(false);
        auto root = std::make_unique<vcl::TForm>(nullptr);
        reader.ReadRootComponent(root.get());
        return root;
    }
};

} // namespace

// A form of under 1 MB holding some 150 cursors, each one frame of its own bytes that decodes to
// a million pixels: read at run time, every cursor registers, at its size, while the process
// stays within a few hundred MB (the frames' pixels together would take 650 MB) and a generous
// time.
TEST_F(RegisterBounds, AFormOfDistinctPngBombsRegistersWithinBoundsAtRunTime)
{
    std::vector<Bytes> files;
    for (size_t total = 0; total + 2 * hostile::GreyFrame().size() < MB;) {
        files.push_back(OneFrameCursor(NumberedFrame(static_cast<int>(files.size()))));
        total += files.back().size() + 5;
    }
    const Bytes form = hostile::CursorForm(files);
    ASSERT_LT(form.size(), MB);
    ASSERT_GE(files.size(), 150u);
    const int count = static_cast<int>(files.size());

    TBoundedRun run = RunBounded(300 * MB, [&form, count] {
        std::unique_ptr<vcl::TForm> root = ReadAtRunTime(form);
        auto* list = dynamic_cast<TANICursorList*>(root->FindComponent("ANICursorList1"));
        if (list == nullptr || list->GetCount() != count)
            return 10;
        for (int number = 1; number <= count; ++number) {
            vcl::HCURSOR cursor = vcl::Screen()->Cursors(number);
            if (cursor == nullptr || cursor->Width != 1024 || cursor->Height != 1024
                || cursor->Frames[0].HotspotX != 512)
                return 11;
        }
        // What a backend shows is decoded when it asks, one cursor at a time.
        for (int number : { 1, count }) {
            auto image = vcl::Screen()->Cursors(number)->Frames[0].Image.Get();
            if (image->Width != 1024 || image->StraightArgb()[0] != 0xFF808080u)
                return 12;
        }
        return 0;
    });
    std::printf("[ run time ] %d cursors in a form of %zu bytes: %.2f s, peak %ld KB\n", count, form.size(),
        run.Seconds, run.PeakKb);
    EXPECT_EQ(run.Exit, 0) << "exit 9 or above 128: killed or refused for memory; 10-12: wrong cursors";
    EXPECT_LT(run.Seconds, 120.0);
}

// Every kind of frame a real cursor holds shows, once asked for, exactly what decoding its bytes
// gives, with the size and hotspot known from loading; where an icon holds the image of the
// same bytes the loader shares that image rather than decoding its own.
TEST_F(RegisterBounds, AFrameShowsWhatDecodingItGivesAndSharesAnIconsImage)
{
    std::vector<uint32_t> argb(size_t { 32 } * 32);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<uint32_t>(i * 0x010203u & 0xFFFFFF);
    std::vector<uint32_t> indexes(size_t { 16 } * 16);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<uint32_t>(i % 2);
    const std::vector<Bytes> images = {
        Ico().Cursor(3, 5).Bmp32(32, 32, argb).Bytes(),
        Ico().Cursor(7, 1).Bmp1(16, 16, indexes).Bytes(),
        Ico().Png(48, 48, std::vector<uint32_t>(size_t { 48 } * 48, 0x7F204060u)).Bytes(),
        Ico().Bmp24(24, 24, std::vector<uint32_t>(size_t { 24 } * 24, 0x00A0B0C0u)).Bytes(),
    };
    for (size_t k = 0; k < images.size(); ++k) {
        SCOPED_TRACE("image " + std::to_string(k));
        const Bytes& image = images[k];
        const Bytes file = OneFrameCursor(image);
        std::unique_ptr<vcl::TCursorResource> cursor(vcl::LoadCursorFromMemory(file.data(), file.size()));
        ASSERT_NE(cursor, nullptr);
        const vcl::TCursorFrame& frame = cursor->Frames[0];
        auto decoded = vcl::DecodeIconImage(image.data(), image.size());
        EXPECT_EQ(frame.Width, decoded->Width);
        EXPECT_EQ(frame.Height, decoded->Height);
        EXPECT_EQ(cursor->Width, decoded->Width);
        const vcl::TIconDirectory directory = vcl::ReadIconDirectory(image.data(), image.size());
        EXPECT_EQ(frame.HotspotX, directory.Type == 2 ? decoded->HotspotX : decoded->Width / 2);
        EXPECT_EQ(frame.HotspotY, directory.Type == 2 ? decoded->HotspotY : decoded->Height / 2);
        auto shown = frame.Image.Get();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->StraightArgb(), decoded->StraightArgb());
        EXPECT_EQ(shown->Alpha, decoded->Alpha);
        EXPECT_NE(shown, frame.Image.Get()); // nothing is kept once the asker lets go

        // An icon holding the same bytes' image, handed to the loader with its pool: the frame
        // shows that very image; a cursor loaded without them decodes its own.
        auto pool = std::make_shared<vcl::TIconPool>();
        vcl::TIcon icon;
        icon.LoadFromMemory(
            image.data(), image.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::Keep, pool.get());
        EXPECT_NE(frame.Image.Get().get(), icon.Handle());
        std::string why;
        std::unique_ptr<vcl::TCursorResource> after(
            vcl::LoadCursorFromMemory(file.data(), file.size(), { { &icon }, pool }, why));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->Frames[0].Image.Get().get(), icon.Handle());
        EXPECT_EQ(after->Frames[0].HotspotX, frame.HotspotX);
        EXPECT_EQ(after->Frames[0].Width, frame.Width);
    }
}

// A frame that an icon checked and left to decode when drawn still loads (with the icon's
// facts), and one whose bytes no icon read is checked by decoding: a broken frame is refused
// with its reason either way, as before.
TEST_F(RegisterBounds, FramesAreCheckedAtLoadWhetherOrNotAnIconReadThem)
{
    const Bytes frame = NumberedFrame(7);
    vcl::TIconPool pool;
    vcl::TIcon waiting;
    waiting.LoadFromMemory(
        frame.data(), frame.size(), vcl::TIconTypeField::LowByteAsIcon, vcl::TIconPixels::WhenDrawn, &pool);
    ASSERT_FALSE(waiting.HoldsPixels());
    const Bytes file = OneFrameCursor(frame);
    std::string why;
    std::unique_ptr<vcl::TCursorResource> cursor(
        vcl::LoadCursorFromMemory(file.data(), file.size(), { { &waiting }, {} }, why));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Width, 1024);
    EXPECT_EQ(cursor->Frames[0].HotspotY, 512);

    Bytes broken = NumberedFrame(8);
    broken.resize(broken.size() - 200);
    const Bytes brokenFile = OneFrameCursor(broken);
    EXPECT_EQ(
        vcl::LoadCursorFromMemory(brokenFile.data(), brokenFile.size(), { { &waiting }, {} }, why), nullptr);
    EXPECT_NE(why.find("a frame is no icon image: Invalid icon image"), std::string::npos) << why;
}
