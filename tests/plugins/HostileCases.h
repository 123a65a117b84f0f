#pragma once

// The hostile files that a plugin meets inside someone else's program, for the Qt plugin's and
// the pixbuf loader's tests alike: the bombs and step counts of the reader's own hostile
// suites, rates at every edge of their field, cursors cut short at every stage, and cursor
// files (.cur) that lie about their images. Made when the tests run, never kept as files.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/StepBombs.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace anitest::plugins {

using anitest::hostile::Bytes;

struct THostileCase {
    std::string Name;
    // "ani" or "cur": the format a program names when it opens the file.
    std::string Format;
    Bytes File;
};

inline std::vector<THostileCase> HostileCases()
{
    using namespace anitest::hostile;
    std::vector<THostileCase> cases;
    for (TInput& input : FuzzInputs(size_t { 256 } * 1024))
        if (input.Entry == "fuzz_ani")
            cases.push_back({ "fuzz_ani/" + input.Name, "ani", std::move(input.Contents) });
    for (TInput& input : StepFuzzInputs())
        cases.push_back({ "steps/" + input.Name, "ani", std::move(input.Contents) });
    cases.push_back({ "distinct png bomb", "ani", DistinctPngBomb(size_t { 256 } * 1024) });
    cases.push_back({ "many frames of 32", "ani", StepBomb(MostSteps, 32, 64) });
    const std::vector<std::pair<const char*, int32_t>> rates = {
        { "rate -1 (0xFFFFFFFF)", -1 },
        { "rate 0", 0 },
        { "rate 2^31 - 1", INT32_MAX },
        { "rate -2^31", INT32_MIN },
    };
    for (const auto& [name, rate] : rates)
        cases.push_back({ name, "ani", StepBomb(8, 16, 2, rate) });
    cases.push_back({ "header says 2^31 - 1 steps", "ani",
        Ani().Anih(INT32_MAX, 6, 1).List("fram").Frame(16, 16, 0xFF808080u).End().Bytes() });
    cases.push_back({ "header says 2^31 - 1 frames", "ani",
        Ani().Anih(2, 6, INT32_MAX).List("fram").Frame(16, 16, 0xFF808080u).End().Bytes() });
    cases.push_back({ "sequence past the frames", "ani",
        Ani().Anih(3, 6, 1).Seq({ 0, 7, -1 }).List("fram").Frame(16, 16, 0xFF808080u).End().Bytes() });
    cases.push_back({ "header only", "ani", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N' } });
    cases.push_back({ "RIFF size past the end", "ani",
        Ani().RiffSize(INT32_MAX).Anih(1, 6).List("fram").Frame(16, 16, 0xFF808080u).End().Bytes() });
    const Bytes whole = StepBomb(4, 32, 2);
    for (size_t cut :
        { size_t { 11 }, size_t { 20 }, size_t { 57 }, size_t { 100 }, whole.size() / 2, whole.size() - 1 })
        cases.push_back({ "cut to " + std::to_string(cut) + " bytes", "ani",
            Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)) });

    // Ten images of 1024 x 1024 of a few kilobytes each in one frame: a reader asked for a size
    // decodes no more of them than its budget allows.
    Ico manyLarge;
    manyLarge.Cursor(2, 2).Bmp32(32, 32, std::vector<uint32_t>(32 * 32, 0xFF336699u));
    const Bytes large = Ico::EncodePng(1024, 1024, std::vector<uint32_t>(size_t { 1024 } * 1024));
    for (int i = 0; i < 10; ++i)
        manyLarge.Raw(large, 0, 0);
    cases.push_back({ "frame of ten 1024 PNGs", "ani", Ani().Anih(1, 6).Icon(manyLarge.Bytes()).Bytes() });
    cases.push_back({ "cur of ten 1024 PNGs", "cur", manyLarge.Bytes() });
    cases.push_back({ "cur of png 1024", "cur", GreyFrame() });
    const Bytes cursor
        = Ico().Cursor(1, 1).Bmp32(32, 32, std::vector<uint32_t>(32 * 32, 0x80FF0000u)).Bytes();
    for (size_t cut : { size_t { 3 }, size_t { 6 }, size_t { 21 }, size_t { 40 }, cursor.size() / 2 })
        cases.push_back({ "cur cut to " + std::to_string(cut) + " bytes", "cur",
            Bytes(cursor.begin(), cursor.begin() + static_cast<std::ptrdiff_t>(cut)) });
    cases.push_back({ "cur image past the end", "cur",
        Ico()
            .Cursor(1, 1)
            .Bmp32(32, 32, std::vector<uint32_t>(32 * 32, 0xFF00FF00u))
            .DirOffset(0x7FFFFFF0u)
            .Bytes() });
    cases.push_back({ "cur header claims 2^31 wide", "cur",
        Ico()
            .Cursor(1, 1)
            .Bmp32(32, 32, std::vector<uint32_t>(32 * 32, 0xFF00FF00u))
            .PatchU32(4, 0x7FFFFFFFu)
            .Bytes() });
    return cases;
}

} // namespace anitest::plugins
