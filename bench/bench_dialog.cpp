// The editor dialog's two heavy actions against their work done without the dialog: painting
// the whole grid of 100 cursors against 100 DrawIcon calls of the same cursors at the same
// size on white, and adding 100 corpus files in one action against the list's own Add of the
// same files in one update bracket. The grid is painted whole in one go, grown to show every
// row, and page by page as the dialog's own grid shows the rows when scrolled through them.
// The ratios (dialog time / peer time) are printed after the runs.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "bench/BenchSupport.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using ANICursorList::TANICursorList;
using ANICursorListDlg::TANICursorListEditorDlg;

constexpr int CursorCount = 100;

vcl::THeadlessWidgetset& Headless()
{
    return *vcl::Headless();
}

// 100 corpus files that the list reads, in name order; the corpus holds fewer, so the list
// goes round them again.
std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    return files;
}

bool FindFiles()
{
    const std::vector<std::string> all = anibench::CorpusFiles();
    if (all.empty())
        return false;
    TANICursorList probe(nullptr);
    probe.SetDesigning(true);
    std::vector<std::string> readable;
    for (const std::string& file : all) {
        int before = probe.GetCount();
        probe.Add(file);
        if (probe.GetCount() > before)
            readable.push_back(file);
    }
    Headless().ClearMessageBoxes();
    for (size_t i = 0; !readable.empty() && Files().size() < CursorCount; ++i)
        Files().push_back(readable[i % readable.size()]);
    return !Files().empty();
}

std::unique_ptr<TANICursorList> FilledList()
{
    auto list = std::make_unique<TANICursorList>(nullptr);
    list->SetDesigning(true);
    list->BeginUpdate();
    for (const std::string& file : Files())
        list->Add(file);
    list->EndUpdate();
    return list;
}

class TNoDesigner : public vcl::TFormDesigner {
public:
    void Modified() override { }
};

// The dialog shown on a list, its grid tall enough for every row.
std::unique_ptr<TANICursorListEditorDlg> ShownDialog(TANICursorList* list, vcl::TFormDesigner* designer)
{
    auto dialog = std::make_unique<TANICursorListEditorDlg>(nullptr);
    dialog->FCursorList = list;
    dialog->FDesigner = designer;
    dialog->Show();
    Headless().ProcessMessages();
    return dialog;
}

void BM_GridPaint(benchmark::State& state)
{
    auto list = FilledList();
    TNoDesigner designer;
    auto dialog = ShownDialog(list.get(), &designer);
    vcl::TStringGrid* grid = dialog->StringGrid;
    grid->SetHeight(CursorCount * (grid->DefaultRowHeight() + 1) + 4);
    grid->Refresh();
    for ([[maybe_unused]] auto _ : state)
        grid->Refresh();
    state.counters["cells"] = grid->VisibleRowCount() * grid->ColCount();
}

void BM_GridPagesPaint(benchmark::State& state)
{
    auto list = FilledList();
    TNoDesigner designer;
    auto dialog = ShownDialog(list.get(), &designer);
    vcl::TStringGrid* grid = dialog->StringGrid;
    int page = grid->VisibleRowCount();
    for ([[maybe_unused]] auto _ : state)
        for (int top = 0; top < CursorCount; top += page) {
            grid->SetTopRow(std::min(top, CursorCount - page));
            grid->Refresh();
        }
    state.counters["page"] = page;
}

void BM_DrawIcons(benchmark::State& state)
{
    auto list = FilledList();
    vcl::TBitmap bitmap(32, 32);
    vcl::TBrush brush;
    brush.SetColor(vcl::RGB(255, 255, 255));
    for ([[maybe_unused]] auto _ : state)
        for (int i = 0; i < CursorCount; ++i)
            list->DrawIcon(i, 0, bitmap.Canvas(), 0, 0, 32, 32, &brush);
}

// The floor under painting the whole grid: every pixel of its cells set once (the window
// colour) and the 100 icons drawn into their cells, with no text, lines or clipping. The cells
// hold some fourteen times the icons' pixels, so the fill, not the icons, is what bounds the
// grid's painting.
void BM_GridFloor(benchmark::State& state)
{
    auto list = FilledList();
    TNoDesigner designer;
    auto dialog = ShownDialog(list.get(), &designer);
    vcl::TStringGrid* grid = dialog->StringGrid;
    int width = 0;
    for (int col = 0; col < grid->ColCount(); ++col)
        width += grid->ColWidths(col) + 1;
    const int rowHeight = grid->DefaultRowHeight();
    vcl::TBitmap bitmap(width, CursorCount * (rowHeight + 1));
    vcl::TCanvas* canvas = bitmap.Canvas();
    vcl::TBrush white;
    white.SetColor(vcl::RGB(255, 255, 255));
    const int iconLeft = grid->ColWidths(0) + 1;
    for ([[maybe_unused]] auto _ : state) {
        canvas->Brush()->SetColor(vcl::clWindow);
        canvas->FillRect({ 0, 0, bitmap.Width(), bitmap.Height() });
        for (int i = 0; i < CursorCount; ++i)
            list->DrawIcon(i, 0, canvas, iconLeft, i * (rowHeight + 1), rowHeight, rowHeight, &white);
    }
    state.counters["pixels"] = double(bitmap.Width()) * bitmap.Height();
}

void BM_AddThroughDialog(benchmark::State& state)
{
    TNoDesigner designer;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TANICursorList>(nullptr);
        list->SetDesigning(true);
        auto dialog = ShownDialog(list.get(), &designer);
        Headless().ScriptFileDialog(Files());
        state.ResumeTiming();
        Headless().SimulateClick(dialog->ButtonAdd->Handle());
        Headless().ProcessMessages();
        state.PauseTiming();
        dialog.reset();
        list.reset();
        state.ResumeTiming();
    }
}

void BM_ListAdd(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TANICursorList>(nullptr);
        list->SetDesigning(true);
        state.ResumeTiming();
        list->BeginUpdate();
        for (const std::string& file : Files())
            list->Add(file);
        list->EndUpdate();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_GridPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPagesPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawIcons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddThroughDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAdd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    if (vcl::Headless() == nullptr)
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    if (!FindFiles()) {
        std::fprintf(stderr, "no readable corpus cursors (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
        return 0;
    }
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    auto ratio = [&](const char* dialog, const char* peer, double goal) {
        if (auto r = reporter.Ratio(dialog, peer))
            std::printf("%s / %s: %.2fx (goal: within %.1fx)\n", dialog, peer, *r, goal);
    };
    ratio("BM_GridPaint", "BM_DrawIcons", 1.5);
    ratio("BM_GridPagesPaint", "BM_DrawIcons", 1.5);
    if (auto grid = reporter.Seconds("BM_GridPaint"), floor = reporter.Seconds("BM_GridFloor"); grid && floor)
        std::printf("BM_GridPaint / BM_GridFloor (every cell's pixel set once, and the icons): %.2fx\n",
            *grid / *floor);
    ratio("BM_AddThroughDialog", "BM_ListAdd", 1.2);
    return 0;
}
