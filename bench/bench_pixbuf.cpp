// The package's gdk-pixbuf loader beside gdk-pixbuf's own ANI loader on the corpus files: how
// many each accepts (each file tried in a child process, since gdk-pixbuf's own aborts on some),
// and the time each takes on the files both accept for the same work: the whole file given to
// the module's incremental load, the animation it makes, and every step of it walked by its
// delays with the picture of each step asked for. Both modules are opened and driven as
// gdk-pixbuf drives a loader, so that no loaders cache chooses between them.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "ANICursorList/TANICursor.h"
#include "bench/BenchSupport.h"
#include "bench/PixbufWalk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Repetitions = 5;

struct TModule {
    const char* Name = "";
    GdkPixbufModule Vtable {};
    bool Open = false;
};

TModule& Ours()
{
    static TModule module { "ours", {}, false };
    return module;
}

TModule& Theirs()
{
    static TModule module { "gdk-pixbuf", {}, false };
    return module;
}

bool OpenModule(TModule& module, const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, dlerror());
        return false;
    }
    auto fill = reinterpret_cast<void (*)(GdkPixbufModule*)>(dlsym(handle, "fill_vtable"));
    if (fill == nullptr)
        return false;
    fill(&module.Vtable);
    module.Open = module.Vtable.begin_load != nullptr;
    return module.Open;
}

void NoSize(gint* /*width*/, gint* /*height*/, gpointer /*data*/) { }

void Prepared(GdkPixbuf* /*pixbuf*/, GdkPixbufAnimation* animation, gpointer data)
{
    auto** kept = static_cast<GdkPixbufAnimation**>(data);
    if (animation != nullptr && *kept == nullptr)
        *kept = static_cast<GdkPixbufAnimation*>(g_object_ref(animation));
}

void Updated(GdkPixbuf* /*pixbuf*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/, gpointer /*data*/) {
}

// The module's animation of the bytes, or null where it refuses them.
GdkPixbufAnimation* LoadAnimation(const TModule& module, const std::vector<uint8_t>& bytes)
{
    const GdkPixbufModule& vtable = module.Vtable;
    if (vtable.begin_load == nullptr || vtable.load_increment == nullptr || vtable.stop_load == nullptr)
        return nullptr;
    GdkPixbufAnimation* animation = nullptr;
    GError* error = nullptr;
    gpointer context = module.Vtable.begin_load(NoSize, Prepared, Updated, &animation, &error);
    if (context == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    bool ok
        = module.Vtable.load_increment(context, bytes.data(), static_cast<guint>(bytes.size()), &error) != 0;
    ok = module.Vtable.stop_load(context, ok ? &error : nullptr) != 0 && ok;
    g_clear_error(&error);
    if (!ok && animation != nullptr) {
        g_object_unref(animation);
        animation = nullptr;
    }
    return animation;
}

// Loads the bytes and walks steps steps; false where the module refuses them.
bool LoadAndWalk(const TModule& module, const std::vector<uint8_t>& bytes, int steps)
{
    GdkPixbufAnimation* animation = LoadAnimation(module, bytes);
    if (animation == nullptr)
        return false;
    WalkAnimation(animation, steps);
    g_object_unref(animation);
    return true;
}

// The number of steps of the file as the package's reader reads it, -1 where it refuses it.
int StepsOf(const std::vector<uint8_t>& bytes)
{
    try {
        ANICursorList::TANICursor cursor;
        cursor.LoadData(bytes.data(), static_cast<int64_t>(bytes.size()));
        cursor.SetFields();
        return cursor.GetStepCount();
    } catch (const std::exception&) {
        return -1;
    }
}

// 0 where the module accepts the file, 1 where it refuses it, 2 where it dies or hangs.
int TryInChild(const TModule& module, const std::vector<uint8_t>& bytes, int steps)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        alarm(20);
        _exit(LoadAndWalk(module, bytes, steps) ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

struct TCorpusFile {
    std::vector<uint8_t> Bytes;
    int Steps = 0;
};

std::vector<TCorpusFile>& Both()
{
    static std::vector<TCorpusFile> files;
    return files;
}

void LoadCorpus()
{
    const std::vector<std::string> paths = anibench::CorpusFiles();
    int accepted[2] = { 0, 0 }, died[2] = { 0, 0 };
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        TCorpusFile file { { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() }, 0 };
        int steps = StepsOf(file.Bytes);
        file.Steps = steps > 0 ? steps : 1;
        int ours = TryInChild(Ours(), file.Bytes, file.Steps);
        int theirs = TryInChild(Theirs(), file.Bytes, file.Steps);
        accepted[0] += ours == 0;
        accepted[1] += theirs == 0;
        died[0] += ours == 2;
        died[1] += theirs == 2;
        if (ours == 0 && theirs == 0)
            Both().push_back(std::move(file));
    }
    std::printf(
        "corpus: %zu files; ours accepts %d (%d crash or hang), gdk-pixbuf's own %d (%d crash or hang); "
        "%zu accepted by both are timed\n",
        paths.size(), accepted[0], died[0], accepted[1], died[1], Both().size());
}

void Measure(benchmark::State& state, const TModule& module)
{
    for ([[maybe_unused]] auto _ : state)
        for (const TCorpusFile& file : Both())
            benchmark::DoNotOptimize(LoadAndWalk(module, file.Bytes, file.Steps));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Both().size()));
}

void BM_OurLoader(benchmark::State& state)
{
    Measure(state, Ours());
}

void BM_GdkPixbufLoader(benchmark::State& state)
{
    Measure(state, Theirs());
}

BENCHMARK(BM_OurLoader)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_GdkPixbufLoader)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    if (!OpenModule(Ours(), ANI_PIXBUF_LOADER) || !OpenModule(Theirs(), ANI_GDK_PIXBUF_ANI_LOADER))
        return 1;
    LoadCorpus();
    if (Both().empty()) {
        std::fprintf(stderr, "no corpus files to measure (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
        return 0;
    }
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    const std::string repeated = "/repeats:" + std::to_string(Repetitions);
    auto ours = reporter.Seconds("BM_OurLoader" + repeated),
         theirs = reporter.Seconds("BM_GdkPixbufLoader" + repeated);
    if (ours && theirs) {
        double files = static_cast<double>(Both().size());
        std::printf("ours: %.0f cursors/s; gdk-pixbuf's own: %.0f cursors/s; ours takes %.2fx its time\n",
            files / *ours, files / *theirs, *ours / *theirs);
    }
    return 0;
}
