// Form streaming: writing and reading a form of 100 corpus cursors, against a plain memory copy
// of the same bytes. The read that is compared is the filer's and the driver's work on the
// "Cursors" bytes: a stand-in list reads the value with the same steps as the cursor list
// (length, check, sizing the stream, raw read) but does not decode the cursors; the full read,
// decoding included, is measured beside it for scale.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
#include "platform/Controls/TForm.h"
#include "platform/Streaming.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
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
    std::filesystem::path dir = std::filesystem::path(ANI_SHARED_DIR) / "corpus" / "ani";
    if (!std::filesystem::is_directory(dir))
        return false;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".ani")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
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
    for (auto _ : state) {
        std::memcpy(target.data(), FormBytes().data(), FormBytes().size());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_WriteForm(benchmark::State& state)
{
    UseRealList();
    vcl::TMemoryStream stream;
    stream.SetSize(static_cast<int64_t>(FormBytes().size()));
    for (auto _ : state) {
        stream.SetPosition(0);
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(Form().get());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void ReadForm(benchmark::State& state)
{
    vcl::TMemoryStream stream;
    stream.WriteBuffer(FormBytes().data(), static_cast<int32_t>(FormBytes().size()));
    for (auto _ : state) {
        stream.SetPosition(0);
        vcl::TReader reader(&stream);
        reader.SetDesigning(true);
        std::unique_ptr<vcl::TComponent> root(reader.ReadRootComponent());
        benchmark::DoNotOptimize(root.get());
    }
    SetBytes(state);
}

void BM_ReadFormUndecoded(benchmark::State& state)
{
    UseUndecodedList();
    ReadForm(state);
}

void BM_ReadFormDecoded(benchmark::State& state)
{
    UseRealList();
    ReadForm(state);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (vcl::Headless() == nullptr)
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    if (!BuildForm()) {
        std::fprintf(stderr, "no corpus cursors to measure (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
        return 0;
    }
    benchmark::RegisterBenchmark("BM_MemoryCopy", BM_MemoryCopy)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WriteForm", BM_WriteForm)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadFormUndecoded", BM_ReadFormUndecoded)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadFormDecoded", BM_ReadFormDecoded)->Unit(benchmark::kMillisecond);
    anibench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto copy = reporter.Seconds("BM_MemoryCopy")) {
        double bytes = static_cast<double>(FormBytes().size());
        std::printf("memory copy: %.0f MB/s\n", bytes / *copy / 1e6);
        for (const char* name : { "BM_WriteForm", "BM_ReadFormUndecoded", "BM_ReadFormDecoded" }) {
            if (auto found = reporter.Seconds(name))
                std::printf("%s: %.0f MB/s, %.0f%% of the memory copy's bandwidth\n", name,
                    bytes / *found / 1e6, 100 * *copy / *found);
        }
    }
    Form().reset();
    benchmark::Shutdown();
    return 0;
}
