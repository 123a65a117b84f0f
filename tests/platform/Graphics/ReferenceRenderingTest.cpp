// Draws every frame of the shared reference renderings as the package draws a step (the frame
// copied with its type set to icon, loaded into a TIcon, DrawIconEx with a brush) and compares
// the result with the rendering the Windows API made of it.
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the manifest: which frame of which file was drawn, the directory entry and image
// size expected of it, and the canvas and brush used. Status decides the check: "OK" rows are
// drawn and compared, "FAIL" rows must be refused by the loader, and rows with another status are
// passed over.
struct ManifestRow {
    std::string Ani;
    int Frame = 0;
    int Entry = 0;
    int ImageWidth = 0, ImageHeight = 0;
    int CanvasWidth = 0, CanvasHeight = 0;
    uint32_t Brush = 0; // 0xRRGGBB
    std::string Png;
    std::string Status;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline gives no field after a trailing tab, so "a\tb\t" would yield two fields; the empty
    // third is added here to keep the count equal to the header's.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

std::vector<ManifestRow> ReadManifest(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header = SplitTabs(line);
    std::map<std::string, size_t> column;
    // Fields are found by the header's names, so the order of the columns in the file doesn't
    // matter.
    for (size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    std::vector<ManifestRow> rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> f = SplitTabs(line);
        // A short line is filled up with empty fields, so that each column index from the header
        // is valid for it. A column the header lacks makes at() throw.
        f.resize(header.size());
        auto get = [&](const char* name) { return f[column.at(name)]; };
        ManifestRow row;
        row.Ani = get("ani");
        row.Frame = std::stoi(get("frame"));
        row.Entry = std::stoi(get("entry"));
        row.ImageWidth = std::stoi(get("img_w"));
        row.ImageHeight = std::stoi(get("img_h"));
        row.CanvasWidth = std::stoi(get("canvas_w"));
        row.CanvasHeight = std::stoi(get("canvas_h"));
        // The brush is written in hexadecimal, red in the highest byte: "FF8000" gives red 255,
        // green 128, blue 0.
        row.Brush = uint32_t(std::stoul(get("brush"), nullptr, 16));
        row.Png = get("png");
        row.Status = get("status");
        rows.push_back(row);
    }
    return rows;
}

// The frame as the cursor reader hands it to the icon loader: type field set to 1.
void LoadFrame(vcl::TIcon& icon, std::vector<uint8_t> frame)
{
    // The type is a little-endian 16-bit field at offset 2, so its low byte is enough to turn a
    // cursor's 2 into 1. The frame is taken by value, which leaves the caller's cached copy
    // unchanged.
    if (frame.size() > 2)
        frame[2] = 1;
    vcl::TMemoryStream stream;
    stream.WriteBuffer(frame.data(), int32_t(frame.size()));
    // Writing left the position at the end, and the icon loads from the position onwards.
    stream.SetPosition(0);
    icon.LoadFromStream(&stream);
}

// Counts for one file or for the whole run. Close includes the exact pixels, so it is never below
// Exact.
struct Tally {
    int64_t Pixels = 0, Exact = 0, Close = 0;
    int Renderings = 0, ExactRenderings = 0;
};

// Builds a RIFF chunk: four-letter id, little-endian size, body. The stated size is independent of
// the body, so a test can claim more than is there. No pad byte is added; a caller with an odd
// size puts it in the body.
std::vector<uint8_t> Chunk(const char* id, std::vector<uint8_t> body, uint32_t statedSize)
{
    std::vector<uint8_t> out(id, id + 4);
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(statedSize >> (8 * k)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The frames that the renderings number: icon chunks in the RIFF tree, odd sizes padded, and
// a chunk that claims more than its list holds cut at the list's end.
TEST(ReferenceRendering, FramesAreTheIconChunksOfTheRiffTree)
{
    // The first icon states 3 bytes and carries a fourth as padding, which must not show up in the
    // frame. The last one states 50 but holds 2.
    std::vector<uint8_t> fram = Cat({ { 'f', 'r', 'a', 'm' }, Chunk("icon", { 1, 2, 3, 0 }, 3),
        Chunk("icon", { 4, 5 }, 2), Chunk("icon", { 6, 7 }, 50) });
    std::vector<uint8_t> list = Chunk("LIST", fram, uint32_t(fram.size()));
    // This icon lies outside the list. It is found as the fourth frame only if the overlong chunk
    // before it stops at the list's end and doesn't swallow it.
    std::vector<uint8_t> riff = Cat({ { 'A', 'C', 'O', 'N' }, Chunk("anih", std::vector<uint8_t>(36), 36),
        list, Chunk("icon", { 9 }, 1) });
    std::vector<uint8_t> file = Chunk("RIFF", riff, uint32_t(riff.size()));
    auto frames = anitest::RiffIconFrames(file);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (std::vector<uint8_t> { 1, 2, 3 }));
    EXPECT_EQ(frames[1], (std::vector<uint8_t> { 4, 5 }));
    EXPECT_EQ(frames[2], (std::vector<uint8_t> { 6, 7 }));
    EXPECT_EQ(frames[3], (std::vector<uint8_t> { 9 }));
}

TEST(ReferenceRendering, FramesMatchTheSystemsDrawing)
{
    ANI_REQUIRE_SHARED();
    const std::filesystem::path frames = anitest::SharedDir() / "reference" / "frames";
    // Without the renderings there is nothing to compare with, so the test is skipped and does not
    // fail.
    if (!std::filesystem::exists(frames / "MANIFEST.tsv"))
        GTEST_SKIP() << "no reference renderings in " << frames;
    std::vector<ManifestRow> rows = ReadManifest(frames / "MANIFEST.tsv");
    ASSERT_FALSE(rows.empty());

    // Several rows can name the same file, so its frames are read once and kept here by file name.
    std::map<std::string, std::vector<std::vector<uint8_t>>> framesOf;
    std::map<std::string, Tally> perFile;
    Tally total;
    int refused = 0;
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.Ani + " frame " + std::to_string(row.Frame) + " " + row.Png);
        auto found = framesOf.find(row.Ani);
        if (found == framesOf.end())
            found = framesOf
                        .emplace(row.Ani,
                            anitest::RiffIconFrames(anitest::ReadFileBytes(anitest::SharedDir() / row.Ani)))
                        .first;
        ASSERT_LT(size_t(row.Frame), found->second.size());
        const std::vector<uint8_t>& frame = found->second[size_t(row.Frame)];

        vcl::TIcon icon;
        // A frame marked as failing must be refused with EInvalidGraphic; there is no drawing to
        // compare, so the row ends here.
        if (row.Status == "FAIL") {
            EXPECT_THROW(LoadFrame(icon, frame), vcl::EInvalidGraphic);
            ++refused;
            continue;
        }
        if (row.Status != "OK")
            continue;
        ASSERT_NO_THROW(LoadFrame(icon, frame));
        EXPECT_EQ(icon.Handle()->Entry, row.Entry);
        EXPECT_EQ(icon.Width(), row.ImageWidth);
        EXPECT_EQ(icon.Height(), row.ImageHeight);

        // The frame is drawn at the canvas size, which the manifest gives apart from the image
        // size, so rows where the two differ test scaling too.
        vcl::TBitmap drawn(row.CanvasWidth, row.CanvasHeight);
        vcl::TBrush brush;
        brush.SetColor(vcl::RGB(uint8_t(row.Brush >> 16), uint8_t(row.Brush >> 8), uint8_t(row.Brush)));
        ASSERT_TRUE(vcl::DrawIconEx(drawn.Canvas()->Handle(), 0, 0, icon.Handle(), row.CanvasWidth,
            row.CanvasHeight, 0, brush.Handle(), vcl::DI_NORMAL));

        vcl::TBitmap expected;
        expected.LoadFromPngFile((frames / row.Png).string());
        // Equal sizes make index i the same pixel in both bitmaps and keep the loop below within
        // both.
        ASSERT_EQ(expected.Width(), row.CanvasWidth);
        ASSERT_EQ(expected.Height(), row.CanvasHeight);

        Tally& file = perFile[row.Ani];
        int64_t exact = 0, close = 0;
        for (size_t i = 0; i < expected.Pixels().size(); ++i) {
            uint32_t a = drawn.Pixels()[i], b = expected.Pixels()[i];
            if (a == b) {
                ++exact;
                ++close;
                continue;
            }
            // The largest difference among red, green and blue decides. 0xFF102030 against
            // 0xFF112230 differs by 1, 2 and 0, so it counts as close. Alpha isn't looked at here:
            // a pixel that differs only there is close but not exact.
            int worst = 0;
            for (int shift : { 16, 8, 0 })
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            close += worst <= 2;
        }
        // Both tallies grow by the same counts, so the total stays the sum of the files.
        for (Tally* t : { &file, &total }) {
            t->Pixels += int64_t(expected.Pixels().size());
            t->Exact += exact;
            t->Close += close;
            t->Renderings += 1;
            // Adds one only when every pixel of the rendering is equal.
            t->ExactRenderings += exact == int64_t(expected.Pixels().size());
        }
    }

    std::cout << "reference renderings, exact pixels per file:\n";
    for (const auto& [ani, t] : perFile)
        std::cout << "  " << ani << ": " << t.ExactRenderings << "/" << t.Renderings << " renderings exact, "
                  << t.Exact << "/" << t.Pixels << " pixels exact, " << t.Close << " within 2\n";
    std::cout << "total: " << total.ExactRenderings << "/" << total.Renderings << " renderings exact, "
              << total.Exact << "/" << total.Pixels << " pixels exact, " << total.Close << " within 2; "
              << refused << " refused frames refused\n";
    // If no row was drawn, the share below would compare 0 with 0 and pass, so this check has to
    // come first.
    ASSERT_GT(total.Pixels, 0);
    // One pixel in a thousand may be off by more than 2: of 1,000,000 pixels, up to 1,000.
    EXPECT_GE(double(total.Close), 0.999 * double(total.Pixels));
}

} // namespace
