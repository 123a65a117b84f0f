// Many copies of one cursor: a 4 KB cursor of 32 frames of 32 x 32 added to a list 400, 2,100
// and 8,000 times, as `form pack` adds its files, and the form of those copies read back in
// design mode. The time per cursor (items per second) must not grow with the number of copies:
// every frame of every copy has the same bytes, so a table that walks the icons of equal bytes
// makes it quadratic. A cursor whose 32 frames differ from every other is added and read
// beside them, as the cost of a cursor that shares nothing.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TBenchForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TBenchForm(owner); });
        return info;
    }
};

// 32 frames of 32 x 32 pixels of one colour each, some 4 KB; variant tells cursors apart.
std::vector<uint8_t> SmallCursor(uint32_t variant)
{
    anitest::Ani ani;
    ani.Anih(32, 6, 32).List("fram");
    for (uint32_t i = 0; i < 32; ++i)
        ani.Icon(anitest::Ico()
                     .Png(32, 32, std::vector<uint32_t>(1024, 0xFF000000u | (variant * 32 + i)))
                     .Bytes());
    return ani.End().Bytes();
}

const fs::path& Dir()
{
    static const fs::path dir = [] {
        fs::path path = fs::temp_directory_path() / ("anibench-alike-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return dir;
}

std::string Put(const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::path path = Dir() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

const std::string& AlikeFile()
{
    static const std::string file = Put("alike.ani", SmallCursor(1));
    return file;
}

// Distinct cursors, as many as the largest case adds.
const std::vector<std::string>& DistinctFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < 2100; ++i)
            names.push_back(Put("distinct" + std::to_string(i) + ".ani", SmallCursor(i + 2)));
        return names;
    }();
    return files;
}

// Form1 owning ANICursorList1 in design mode, as a designer holds it.
std::unique_ptr<TBenchForm> NewForm()
{
    auto form = std::make_unique<TBenchForm>(nullptr);
    form->SetName("Form1");
    form->SetDesigning(true);
    auto* list = new ANICursorList::TANICursorList(form.get());
    list->SetName("ANICursorList1");
    return form;
}

ANICursorList::TANICursorList& ListOf(TBenchForm& form)
{
    return *static_cast<ANICursorList::TANICursorList*>(form.FindComponent("ANICursorList1"));
}

void AddCopies(benchmark::State& state, bool alike)
{
    const auto count = static_cast<int>(state.range(0));
    for ([[maybe_unused]] auto _ : state) {
        auto form = NewForm();
        ANICursorList::TANICursorList& list = ListOf(*form);
        list.BeginUpdate();
        for (int i = 0; i < count; ++i)
            list.Add(alike ? AlikeFile() : DistinctFiles()[size_t(i) % DistinctFiles().size()]);
        list.EndUpdate();
        if (list.GetCount() != count)
            state.SkipWithError("a copy was refused");
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

std::vector<uint8_t> FormOf(int count, bool alike)
{
    auto form = NewForm();
    ANICursorList::TANICursorList& list = ListOf(*form);
    for (int i = 0; i < count; ++i)
        list.Add(alike ? AlikeFile() : DistinctFiles()[size_t(i) % DistinctFiles().size()]);
    vcl::TMemoryStream stream;
    vcl::TWriter writer(&stream);
    writer.WriteRootComponent(form.get());
    return { stream.Memory(), stream.Memory() + stream.Size() };
}

void ReadCopies(benchmark::State& state, bool alike)
{
    const auto count = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = FormOf(count, alike);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    for ([[maybe_unused]] auto _ : state) {
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        reader.SetDesigning(true);
        std::unique_ptr<vcl::TComponent> root(reader.ReadRootComponent());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AddCopiesOfOneCursor(benchmark::State& state)
{
    AddCopies(state, true);
}
void BM_AddDistinctCursors(benchmark::State& state)
{
    AddCopies(state, false);
}
void BM_ReadFormOfCopiesOfOneCursor(benchmark::State& state)
{
    ReadCopies(state, true);
}
void BM_ReadFormOfDistinctCursors(benchmark::State& state)
{
    ReadCopies(state, false);
}

BENCHMARK(BM_AddCopiesOfOneCursor)->Arg(400)->Arg(2100)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddDistinctCursors)->Arg(400)->Arg(2100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormOfCopiesOfOneCursor)->Arg(400)->Arg(2100)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormOfDistinctCursors)->Arg(400)->Arg(2100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    vcl::RegisterClass(TBenchForm::Class());
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
    static_cast<void>(AlikeFile());
    static_cast<void>(DistinctFiles());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(Dir(), error);
    return 0;
}
