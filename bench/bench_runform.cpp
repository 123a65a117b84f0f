// runform against its peer, in the same run: opening a running form of 100 and of 1,000 cursors
// (read outside design mode, its rows' view made, shown, painted once, its cursors in sight
// playing, and closed again), against reading the same form alone, outside design mode too (so
// that its cursors are registered with the screen as runform's are), and freeing it.
// The forms hold the project's sample cursors in turn, and a hundred corpus cursors when the
// corpus is there.
#include "runform/RunFormView.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtWidgetset.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* AnicursorProgram = ANICURSOR_PROGRAM;
constexpr const char* SampleDir = SAMPLE_DIR;

bool RunProcess(const std::vector<std::string>& arguments, const char* output = nullptr)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, output != nullptr ? output : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The forms by their names ("samples/1000"), made by the command line as a designer saves them.
std::map<std::string, std::string>& Forms()
{
    static std::map<std::string, std::string> forms;
    return forms;
}

void PackForm(const std::string& name, const std::vector<std::string>& files, int count)
{
    if (files.empty())
        return;
    std::string form = anibench::TempDir().Path() + "/" + std::to_string(Forms().size()) + ".dfm";
    std::vector<std::string> pack { AnicursorProgram, "form", "pack", form };
    for (int i = 0; i < count; ++i)
        pack.push_back(files[static_cast<size_t>(i) % files.size()]);
    if (RunProcess(pack))
        Forms()[name] = form;
    else
        std::fprintf(stderr, "the form %s could not be made\n", name.c_str());
}

// The corpus files that the reader takes.
std::vector<std::string> ReadableCorpus()
{
    std::vector<std::string> files = anibench::CorpusFiles();
    std::vector<std::string> readable;
    if (files.empty())
        return readable;
    std::string listing = anibench::TempDir().Path() + "/info.txt";
    std::vector<std::string> info { AnicursorProgram, "info", "--json" };
    info.insert(info.end(), files.begin(), files.end());
    RunProcess(info, listing.c_str());
    std::FILE* in = std::fopen(listing.c_str(), "r");
    char line[65536];
    for (size_t i = 0; in != nullptr && std::fgets(line, sizeof line, in) != nullptr; ++i)
        if (std::strstr(line, "\"ok\":true") != nullptr && i < files.size())
            readable.push_back(files[i]);
    if (in != nullptr)
        std::fclose(in);
    return readable;
}

void BuildForms()
{
    std::vector<std::string> samples;
    for (const char* name : { "hourglass.ani", "spinner.ani", "pulse-arrow.ani" })
        if (std::filesystem::is_regular_file(std::string(SampleDir) + "/" + name))
            samples.push_back(std::string(SampleDir) + "/" + name);
    PackForm("samples/100", samples, 100);
    PackForm("samples/1000", samples, 1000);
    PackForm("corpus/100", ReadableCorpus(), 100);
}

const std::string* FormOf(benchmark::State& state, const char* kind)
{
    auto found = Forms().find(std::string(kind) + "/" + std::to_string(state.range(0)));
    if (found == Forms().end()) {
        state.SkipWithError("the form could not be made");
        return nullptr;
    }
    return &found->second;
}

// The toolkit frees the cursors' timers from its loop: both sides pay for it.
void FinishFreeing()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OpenRunningForm(benchmark::State& state, const char* kind)
{
    const std::string* file = FormOf(state, kind);
    if (file == nullptr)
        return;
    for ([[maybe_unused]] auto _ : state) {
        std::unique_ptr<vcl::TComponent> root = runform::ReadForm(*file);
        {
            runform::TRunningForm running(static_cast<vcl::TForm*>(root.get()));
            running.Show();
            running.Window()->repaint();
            QApplication::processEvents();
            benchmark::DoNotOptimize(running.Rows());
        }
        root.reset();
        FinishFreeing();
    }
}

void ReadFormAlone(benchmark::State& state, const char* kind)
{
    const std::string* file = FormOf(state, kind);
    if (file == nullptr)
        return;
    for ([[maybe_unused]] auto _ : state) {
        std::unique_ptr<vcl::TComponent> root = runform::ReadForm(*file);
        benchmark::DoNotOptimize(root.get());
        root.reset();
        FinishFreeing();
    }
}

void BM_OpenRunningForm(benchmark::State& state)
{
    OpenRunningForm(state, "samples");
}

void BM_ReadFormAlone(benchmark::State& state)
{
    ReadFormAlone(state, "samples");
}

void BM_OpenRunningCorpusForm(benchmark::State& state)
{
    OpenRunningForm(state, "corpus");
}

void BM_ReadCorpusFormAlone(benchmark::State& state)
{
    ReadFormAlone(state, "corpus");
}

BENCHMARK(BM_OpenRunningForm)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_ReadFormAlone)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_OpenRunningCorpusForm)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ReadCorpusFormAlone)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    anibench::TempDir();
    BuildForms();
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    {
        anibench::TTimesReporter reporter;
        anibench::RunBenchmarks(reporter);
        // Of the mean times, and of the median processor times of the repetitions, which leave out
        // much of what other programs on a loaded machine take.
        auto ratio = [&](const char* what, const std::string& slower, const std::string& faster) {
            auto r = reporter.Ratio(slower, faster);
            auto spreadA = reporter.Spread(slower), spreadB = reporter.Spread(faster);
            if (r && spreadA && spreadB)
                std::printf("%s: %.2fx, median %.2fx (%s / %s; goal within 1.5x)\n", what, *r,
                    spreadA->Median / spreadB->Median, slower.c_str(), faster.c_str());
        };
        ratio("runform opening a form of 100 sample cursors against reading it alone",
            "BM_OpenRunningForm/100", "BM_ReadFormAlone/100");
        ratio("runform opening a form of 1000 sample cursors against reading it alone",
            "BM_OpenRunningForm/1000", "BM_ReadFormAlone/1000");
        ratio("runform opening a form of 100 corpus cursors against reading it alone",
            "BM_OpenRunningCorpusForm/100", "BM_ReadCorpusFormAlone/100");
    }
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}
