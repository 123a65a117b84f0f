// Form streaming: writing and reading a form of 100 corpus cursors, against a plain memory copy
// of the same bytes. Writing is measured into a new stream, as a first save does, and into a
// stream of the form's size that is used again. Reading is measured three ways: the filer's and
// the driver's work on the "Cursors" bytes alone (a stand-in list reads the value with the same
// steps as the cursor list, length, check, sizing the stream, raw read, but decodes nothing);
// the real list in design mode, decoding every cursor; and the real list at run time, where
// Loaded also registers every cursor with the screen.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CursorCount = 100;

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

// Reads "Cursors" as TANICursorList.ReadData does, keeping each stored file undecoded.
class TUndecodedList : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::string ClassName() const override { return "TANICursorList"; }
    void DefineProperties(vcl::TFiler* filer) override
    {
        vcl::TComponent::DefineProperties(filer);
        filer->DefineProperty(
            "Cursors", [this](vcl::TReader* reader) { ReadData(reader); }, nullptr, false);
    }
    void ReadData(vcl::TReader* reader)
    {
        reader->ReadListBegin();
        while (!reader->EndOfList()) {
            auto data = std::make_unique<vcl::TMemoryStream>();
            int32_t size = reader->ReadInteger();
            reader->CheckAvailable(size);
            data->SetSize(size);
            reader->Read(data->Memory(), static_cast<int32_t>(data->GetSize()));
            Files.push_back(std::move(data));
        }
        reader->ReadListEnd();
    }
    std::vector<std::unique_ptr<vcl::TMemoryStream>> Files;

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TANICursorList", &vcl::TComponentClass(),
            [](vcl::TComponent* owner) { return new TUndecodedList(owner); },
            [](vcl::TClassInfo& c) { c.RawProperty("Cursors"); });
        return info;
    }
};

void UseRealList()
{
    vcl::UnRegisterClass(TUndecodedList::Class());
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
}

void UseUndecodedList()
{
    vcl::UnRegisterClass(ANICursorList::TANICursorListClass());
    vcl::RegisterClass(TUndecodedList::Class());
}

std::unique_ptr<TBenchForm>& Form()
{
    static std::unique_ptr<TBenchForm> form;
    return form;
}

std::vector<uint8_t>& FormBytes()
{
    static std::vector<uint8_t> bytes;
    return bytes;
}

// Form1 owning ANICursorList1 with 100 corpus cursors (the accepted files, in order, again
// from the first when there are fewer), made in design mode so that nothing is registered.
bool BuildForm()
{
    std::vector<std::string> paths = anibench::CorpusFiles();
    if (paths.empty())
        return false;
    vcl::RegisterClass(TBenchForm::Class());
    UseRealList();
    Form() = std::make_unique<TBenchForm>(nullptr);
    Form()->SetName("Form1");
    Form()->SetDesigning(true);
    auto* list = new ANICursorList::TANICursorList(Form().get());
    list->SetName("ANICursorList1");
    std::vector<std::string> accepted;
    for (const std::string& path : paths) {
        int before = list->GetCount();
        list->Add(path);
        if (list->GetCount() > before)
            accepted.push_back(path);
        if (list->GetCount() == CursorCount)
            break;
    }
    if (accepted.empty())
        return false;
    for (size_t i = 0; list->GetCount() < CursorCount; ++i)
        list->Add(accepted[i % accepted.size()]);
    vcl::TMemoryStream stream;
    vcl::TWriter writer(&stream);
    writer.WriteRootComponent(Form().get());
    FormBytes().assign(stream.Memory(), stream.Memory() + stream.Size());
    std::fprintf(stderr, "form: %d cursors from %zu distinct corpus files, %zu bytes\n", list->GetCount(),
        accepted.size(), FormBytes().size());
    return true;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FormBytes().size()));
}

void BM_MemoryCopy(benchmark::State& state)
{
    std::vector<uint8_t> target(FormBytes().size());
    for ([[maybe_unused]] auto _ : state) {
        std::memcpy(target.data(), FormBytes().data(), FormBytes().size());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

// A first save: the stream is new and grows as the form is written into it.
void BM_WriteFormNewStream(benchmark::State& state)
{
    UseRealList();
    for ([[maybe_unused]] auto _ : state) {
        vcl::TMemoryStream stream;
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(Form().get());
        benchmark::DoNotOptimize(stream.Memory());
    }
    SetBytes(state);
}

// A save into a stream that already has the form's size.
void BM_WriteFormReusedStream(benchmark::State& state)
{
    UseRealList();
    vcl::TMemoryStream stream;
    stream.SetSize(static_cast<int64_t>(FormBytes().size()));
    for ([[maybe_unused]] auto _ : state) {
        stream.SetPosition(0);
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(Form().get());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void ReadForm(benchmark::State& state, bool designing)
{
    vcl::TMemoryStream stream;
    stream.WriteBuffer(FormBytes().data(), static_cast<int32_t>(FormBytes().size()));
    for ([[maybe_unused]] auto _ : state) {
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        reader.SetDesigning(designing);
        std::unique_ptr<vcl::TComponent> root(reader.ReadRootComponent());
        benchmark::DoNotOptimize(root.get());
    }
    SetBytes(state);
}

void BM_ReadFormUndecoded(benchmark::State& state)
{
    UseUndecodedList();
    ReadForm(state, true);
}

void BM_ReadFormDesignTime(benchmark::State& state)
{
    UseRealList();
    ReadForm(state, true);
}

// At run time Loaded registers the cursors: a temporary file and a decoding each.
void BM_ReadFormRunTime(benchmark::State& state)
{
    UseRealList();
    anibench::TempDir();
    ReadForm(state, false);
}

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFormNewStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFormReusedStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormUndecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormDesignTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormRunTime)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    if (!BuildForm()) {
        std::fprintf(stderr, "no corpus cursors to measure (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
        return 0;
    }
    const char* const measured[] = { "BM_WriteFormNewStream", "BM_WriteFormReusedStream",
        "BM_ReadFormUndecoded", "BM_ReadFormDesignTime", "BM_ReadFormRunTime" };
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    if (auto copy = reporter.Seconds("BM_MemoryCopy")) {
        double bytes = static_cast<double>(FormBytes().size());
        std::printf("memory copy: %.0f MB/s\n", bytes / *copy / 1e6);
        for (const char* name : measured) {
            if (auto found = reporter.Seconds(name))
                std::printf("%s: %.0f MB/s, %.3f of the memory copy's bandwidth\n", name,
                    bytes / *found / 1e6, *copy / *found);
        }
    }
    auto ratio = [&](const char* what, const char* slower, const char* faster) {
        if (auto r = reporter.Ratio(slower, faster))
            std::printf("%s: %.2fx (%s / %s)\n", what, *r, slower, faster);
    };
    ratio("first save against a reused stream", "BM_WriteFormNewStream", "BM_WriteFormReusedStream");
    ratio("decoding in the design-time read", "BM_ReadFormDesignTime", "BM_ReadFormUndecoded");
    ratio("registration in the run-time read", "BM_ReadFormRunTime", "BM_ReadFormDesignTime");
    Form().reset();
    vcl::FreeScreen();
    return 0;
}
