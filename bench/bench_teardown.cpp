// Reading and freeing a form of many sibling forms (each a child of the root and owned by it),
// 10,000 to 71,000 of them (71,000 make a form of 1 MB): the time per sibling stays the same
// however many there are. Reading and freeing are measured apart (the sibling_us counter is the
// time per sibling, in microseconds), and beside them a plain allocation and free of as many
// strings of the siblings' names, the floor of any component library.
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

class TSiblingForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TSiblingForm(owner); });
        return info;
    }
};

void AppendText(std::vector<uint8_t>& to, const std::string& text)
{
    to.push_back(static_cast<uint8_t>(text.size()));
    to.insert(to.end(), text.begin(), text.end());
}

// Form1: TForm1 holding count forms F0, F1, ... of no properties.
std::vector<uint8_t> SiblingForms(int count)
{
    std::vector<uint8_t> form { 'T', 'P', 'F', '0' };
    AppendText(form, "TForm1");
    AppendText(form, "Form1");
    form.push_back(0);
    for (int i = 0; i < count; ++i) {
        AppendText(form, "TForm1");
        AppendText(form, "F" + std::to_string(i));
        form.insert(form.end(), { 0, 0 });
    }
    form.insert(form.end(), { 0, 0 });
    return form;
}

void BM_ReadAndFreeSiblingForms(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    std::vector<uint8_t> bytes = SiblingForms(count);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    double readSeconds = 0, freeSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        stream.SetPosition(0);
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<vcl::TComponent> root;
        {
            vcl::TReader reader(&stream);
            reader.SetDesigning(true);
            root.reset(reader.ReadRootComponent());
        }
        auto read = std::chrono::steady_clock::now();
        root.reset();
        auto freed = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(read - start).count();
        freeSeconds += std::chrono::duration<double>(freed - read).count();
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["form_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["read_sibling_us"] = readSeconds / iterations / count * 1e6;
    state.counters["free_sibling_us"] = freeSeconds / iterations / count * 1e6;
}

// The floor: as many named heap objects made and freed.
void BM_PlainNamedObjects(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    for ([[maybe_unused]] auto _ : state) {
        std::vector<std::unique_ptr<std::string>> objects;
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            objects.push_back(std::make_unique<std::string>("F" + std::to_string(i)));
        benchmark::DoNotOptimize(objects.data());
    }
}

} // namespace

BENCHMARK(BM_ReadAndFreeSiblingForms)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(71000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNamedObjects)->Arg(71000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    vcl::RegisterClass(TSiblingForm::Class());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
