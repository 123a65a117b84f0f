// Writes the hostile inputs of every fuzz entry into FOLDER/<entry>/, made afresh at each run
// so that none is kept in the sources: the PNG bombs, the forms of many and of deeply nested
// components, the forms whose text would be hundreds of times their size.
#include "fuzz/PackageHostileInputs.h"
#include "tests/plugins/HostileCases.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/StepBombs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Action lists for `anicursor edit --actions` of about bytes: separators alone, one long word,
// a long list of actions, an add of many files and rows past any integer.
static std::vector<anitest::hostile::TInput> EditActionInputs(size_t bytes)
{
    auto input = [](const char* name, const std::string& text) {
        return anitest::hostile::TInput { "fuzz_edit_actions", name, { text.begin(), text.end() } };
    };
    std::string many, files = "add", rows;
    while (many.size() < bytes)
        many += "select 0; up; down; ";
    while (files.size() < bytes)
        files += " cursor.ani";
    while (rows.size() < bytes)
        rows += "select 99999999999999999999; ";
    return { input("separators.txt", std::string(bytes, ';')),
        input("long-word.txt", std::string(bytes, 'x')), input("many-actions.txt", many),
        input("many-files.txt", files), input("huge-rows.txt", rows) };
}

// A form whose window and grid claim the largest int sizes and counts: a grid that kept a size
// per row and column, or a backend that made a surface of a window's claimed size, took gigabytes.
static std::vector<anitest::hostile::TInput> LargestSizeForms()
{
    std::vector<uint8_t> form { 'T', 'P', 'F', '0' };
    auto text = [&form](const std::string& value) {
        form.push_back(static_cast<uint8_t>(value.size()));
        form.insert(form.end(), value.begin(), value.end());
    };
    auto largest = [&](const std::string& property) {
        text(property);
        form.insert(form.end(), { 0x04, 0xFF, 0xFF, 0xFF, 0x7F });
    };
    text("TForm1");
    text("Form1");
    largest("Width");
    largest("Height");
    form.push_back(0);
    text("TStringGrid");
    text("StringGrid1");
    for (const char* property : { "Width", "Height", "RowCount", "ColCount", "DefaultRowHeight" })
        largest(property);
    form.insert(form.end(), { 0, 0, 0 });
    return { { "fuzz_form", "largest-sizes.dfm", form } };
}

// The plugins' hostile files for the entries that drive the plugins through their toolkits;
// the pixbuf loader reads animated cursors only.
static std::vector<anitest::hostile::TInput> PluginInputs()
{
    std::vector<anitest::hostile::TInput> inputs;
    int number = 0;
    for (anitest::plugins::THostileCase& hostile : anitest::plugins::HostileCases()) {
        std::string name = std::to_string(number++) + "-";
        for (char c : hostile.Name)
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
        name += "." + hostile.Format;
        if (hostile.Format == "ani")
            inputs.push_back({ "fuzz_pixbuf_loader", name, hostile.File });
        inputs.push_back({ "fuzz_qt_image_plugin", name, std::move(hostile.File) });
    }
    return inputs;
}

// Xcursor files for export windows' reader: entries that pair two large images with many small
// ones, so that every step makes a frame of its own and the cursor would take hundreds of MiB; a
// side claimed at the largest, and an offset near 4 GiB. (The most entries naming one image, a
// file of 800 KB, is a case of the command's tests.)
static std::vector<anitest::hostile::TInput> XcursorInputs()
{
    auto put = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    };
    auto header = [&put](uint32_t entries) {
        std::vector<uint8_t> out;
        for (uint32_t field : { 0x72756358u, 16u, 0x10000u, entries })
            put(out, field);
        return out;
    };
    auto chunk = [&put](std::vector<uint8_t>& out, uint32_t size, uint32_t side, uint32_t argb) {
        for (uint32_t field : { 36u, 0xFFFD0002u, size, 1u, side, side, 0u, 0u, 10u })
            put(out, field);
        for (uint32_t i = 0; i < side * side; ++i)
            put(out, argb);
    };
    std::vector<anitest::hostile::TInput> inputs;

    constexpr uint32_t Steps = 3000, Side = 128, Small = 36 + 4, Large = 36 + 4 * Side * Side;
    std::vector<uint8_t> pairs = header(2 * Steps);
    uint32_t images = 16 + 12 * 2 * Steps;
    for (uint32_t step = 0; step < Steps; ++step)
        for (uint32_t field : { 0xFFFD0002u, Side, images + (step % 2) * Large })
            put(pairs, field);
    for (uint32_t step = 0; step < Steps; ++step)
        for (uint32_t field : { 0xFFFD0002u, 1u, images + 2 * Large + step * Small })
            put(pairs, field);
    chunk(pairs, Side, Side, 0xFF000000u);
    chunk(pairs, Side, Side, 0xFFFFFFFFu);
    for (uint32_t step = 0; step < Steps; ++step)
        chunk(pairs, 1, 1, 0xFF000000u | step);
    inputs.push_back({ "fuzz_xcursor", "every-step-a-large-frame.xcur", pairs });

    std::vector<uint8_t> largest = header(1);
    for (uint32_t field : { 0xFFFD0002u, 0x7fffu, 28u })
        put(largest, field);
    chunk(largest, 0x7fff, 1, 0xFF000000u);
    for (size_t at : { size_t { 28 + 16 }, size_t { 28 + 20 } })
        for (int i = 0; i < 4; ++i)
            largest[at + static_cast<size_t>(i)] = static_cast<uint8_t>(0x7fffu >> (8 * i));
    inputs.push_back({ "fuzz_xcursor", "largest-sides.xcur", largest });

    std::vector<uint8_t> far = header(1);
    for (uint32_t field : { 0xFFFD0002u, 32u, 0xFFFFFFF0u })
        put(far, field);
    chunk(far, 32, 4, 0xFF000000u);
    inputs.push_back({ "fuzz_xcursor", "offset-near-4-gib.xcur", far });
    return inputs;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_inputs FOLDER\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    constexpr size_t InputBytes = size_t { 1000 } * 1000;
    size_t written = 0;
    std::vector<anitest::hostile::TInput> inputs = anitest::hostile::FuzzInputs(InputBytes);
    for (anitest::hostile::TInput& input : EditActionInputs(InputBytes))
        inputs.push_back(std::move(input));
    for (anitest::hostile::TInput& input : fuzz::PackageHostileInputs(InputBytes))
        inputs.push_back(std::move(input));
    for (anitest::hostile::TInput& input : anitest::hostile::StepFuzzInputs())
        inputs.push_back(std::move(input));
    for (anitest::hostile::TInput& input : LargestSizeForms())
        inputs.push_back(std::move(input));
    for (anitest::hostile::TInput& input : PluginInputs())
        inputs.push_back(std::move(input));
    for (anitest::hostile::TInput& input : XcursorInputs())
        inputs.push_back(std::move(input));
    for (const anitest::hostile::TInput& input : inputs) {
        std::error_code error;
        std::filesystem::create_directories(root / input.Entry, error);
        const std::filesystem::path path = root / input.Entry / input.Name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.Contents.data()),
            static_cast<std::streamsize>(input.Contents.size()));
        out.close();
        if (!out) {
            std::fprintf(
                stderr, "make_hostile_inputs: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        ++written;
    }
    std::printf("make_hostile_inputs: %zu inputs in %s\n", written, root.c_str());
    return 0;
}
