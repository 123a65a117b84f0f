#pragma once

// Inputs made to hurt the readers: files of a few bytes that decode to gigabytes of pixels,
// forms whose text form would be hundreds of times their size, forms of tens of thousands of
// components. They are made when they are needed (by the tests, the fuzzers' runs and the
// benchmarks), never kept as files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace anitest::hostile {

using Bytes = std::vector<uint8_t>;

// A one-image icon of a grey 1024 x 1024 PNG: some 3 KB that decode to a million pixels.
const Bytes& GreyFrame();

// An ANI file of as many GreyFrame frames as fit in about bytes.
Bytes PngBomb(size_t bytes);
// The same with frames that differ in their bytes (a directory field that decoding does not
// read), so that no frame can be taken for another already decoded.
Bytes DistinctPngBomb(size_t bytes);
// A cursor file of about bytes (a long title fills it) whose frames, no two of the same bytes,
// decode to as many pixels as the budget of its size allows: the most a file of its size may
// make a program hold.
Bytes BudgetCursor(size_t bytes);
// A cursor whose header names the lowest step count a 32-bit field holds.
Bytes LowestStepCount();

// A binary form: Form1 of TForm1 owning ANICursorList1, whose "Cursors" hold the files.
Bytes CursorForm(const std::vector<Bytes>& files);
// A form of about bytes whose list holds one-frame PNG bombs, each within its own budget.
Bytes BombForm(size_t bytes);
// A form of about bytes whose components are lists, each holding one small cursor.
Bytes ManyListsForm(size_t bytes);
// A form of about bytes of empty TANICursorList components, some 42,000 to a megabyte.
Bytes WideForm(size_t bytes);
// A form whose components nest depth deep.
Bytes NestedForm(int depth);
// A form of about bytes whose property is lists 190 deep around False values, or a collection
// of empty items inside lists 40 deep: each byte becomes a line of text.
Bytes DeepListsForm(size_t bytes);
Bytes WideCollectionForm(size_t bytes);

// The same forms as text of about bytes.
std::string DeepListsText(size_t bytes);
std::string WideCollectionText(size_t bytes);
std::string WideText(size_t bytes);

// Windows cursor setup files (install.inf) of about bytes that fan out: CopyFiles naming one
// section of many files thousands of times, AddReg naming one section of many lines thousands
// of times, and a scheme line of thousands of %KEY%s that each stand for 60 KB.
std::string CopyFilesFanOut(size_t bytes);
std::string AddRegFanOut(size_t bytes);
std::string StringsFanOut(size_t bytes);

// An input for one fuzz entry (fuzz_ani, fuzz_form…) and the file name it is written under.
struct TInput {
    std::string Entry;
    std::string Name;
    Bytes Contents;
};

// The hostile inputs of every fuzz entry, each about bytes or smaller.
std::vector<TInput> FuzzInputs(size_t bytes);

} // namespace anitest::hostile
