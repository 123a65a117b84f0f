// The designer against its peers, in the same run:
// - its start with the package loaded, from launching the program to its first painted window
//   (it is run with --exit-when-painted), against a bare Qt program launched the same way that
//   shows one empty window and ends at its first paint (this program itself with --bare-window),
//   and against the same with one line of text in the window (--text-window), which sets up the
//   fonts as any window with words does;
// - opening a form of 100 corpus cursors in the designer (read in design mode, shown on the design
//   surface and in the inspector, painted), against reading the same form with the platform's
//   reader alone, in design mode, with the same classes from the same package.
// The designer links the platform only, so this program does too: the cursor list's classes come
// from the loaded package.
#include "designer/FormDesigner.h"
#include "designer/MainWindow.h"
#include "designer/PackageHost.h"

#include "platform/Classes/TReader.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtWidgetset.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CursorCount = 100;
constexpr const char* DesignerProgram = DESIGNER_PROGRAM;
constexpr const char* AnicursorProgram = ANICURSOR_PROGRAM;
constexpr const char* PellmoorLibrary = PELLMOOR_LIBRARY;

std::string& SelfProgram()
{
    static std::string self;
    return self;
}

std::string& FormFile()
{
    static std::string file;
    return file;
}

// Quits at the first paint of the window it watches.
class TQuitAtPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
        return false;
    }
};

// withText: the window shows one line of text, so that the fonts are set up as for any window
// with words in it.
int BareWindow(int argc, char** argv, bool withText)
{
    QApplication application(argc, argv);
    QLabel window(withText ? QStringLiteral("Form1 - Pellmoor Designer") : QString());
    window.resize(820, 560);
    TQuitAtPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return application.exec();
}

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

void BM_DesignerStart(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state)
        if (!RunProcess({ DesignerProgram, "--no-packages-folder", "--package", PellmoorLibrary,
                "--exit-when-painted" })) {
            state.SkipWithError("the designer did not start");
            return;
        }
}

void BM_BareQtWindowStart(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state)
        if (!RunProcess({ SelfProgram(), "--bare-window" })) {
            state.SkipWithError("the bare window did not start");
            return;
        }
}

void BM_QtWindowWithTextStart(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state)
        if (!RunProcess({ SelfProgram(), "--text-window" })) {
            state.SkipWithError("the window with text did not start");
            return;
        }
}

designer::TMainWindow*& Window()
{
    static designer::TMainWindow* window = nullptr;
    return window;
}

void BM_OpenFormInDesigner(benchmark::State& state)
{
    if (FormFile().empty()) {
        state.SkipWithError("no corpus cursors for the form");
        return;
    }
    designer::TMainWindow* window = Window();
    QString file = QString::fromStdString(FormFile());
    for ([[maybe_unused]] auto _ : state) {
        if (!window->OpenForm(file)) {
            state.SkipWithError("the form could not be opened");
            return;
        }
        window->repaint();
        QApplication::processEvents();
    }
    window->Designer()->NewForm();
}

void BM_ReadFormAlone(benchmark::State& state)
{
    if (FormFile().empty()) {
        state.SkipWithError("no corpus cursors for the form");
        return;
    }
    for ([[maybe_unused]] auto _ : state) {
        vcl::TFileStream stream(FormFile(), vcl::fmOpenRead);
        vcl::TReader reader(&stream);
        reader.SetDesigning(true);
        std::unique_ptr<vcl::TComponent> form(reader.ReadRootComponent());
        benchmark::DoNotOptimize(form.get());
    }
}

// A form of CursorCount corpus cursors (the files the reader takes, used again in turn), made by
// the command line as a designer would save it.
bool BuildForm()
{
    std::vector<std::string> files = anibench::CorpusFiles();
    if (files.empty())
        return false;
    std::string listing = anibench::TempDir().Path() + "/info.txt";
    std::vector<std::string> info { AnicursorProgram, "info", "--json" };
    info.insert(info.end(), files.begin(), files.end());
    RunProcess(info, listing.c_str());
    std::vector<std::string> readable;
    std::FILE* in = std::fopen(listing.c_str(), "r");
    char line[65536];
    for (size_t i = 0; in != nullptr && std::fgets(line, sizeof line, in) != nullptr; ++i)
        if (std::strstr(line, "\"ok\":true") != nullptr && i < files.size())
            readable.push_back(files[i]);
    if (in != nullptr)
        std::fclose(in);
    if (readable.empty())
        return false;
    std::string form = anibench::TempDir().Path() + "/corpus.dfm";
    std::vector<std::string> pack { AnicursorProgram, "form", "pack", form };
    for (int i = 0; i < CursorCount; ++i)
        pack.push_back(readable[i % readable.size()]);
    if (!RunProcess(pack))
        return false;
    FormFile() = form;
    return true;
}

BENCHMARK(BM_DesignerStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BareQtWindowStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_QtWindowWithTextStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_OpenFormInDesigner)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFormAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv, false);
    if (argc == 2 && std::strcmp(argv[1], "--text-window") == 0)
        return BareWindow(argc, argv, true);
    SelfProgram() = argv[0];
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    anibench::TempDir();
    if (!BuildForm())
        std::fprintf(stderr, "no corpus cursors for the form (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    {
        designer::TPackageHost packages;
        packages.Add(PellmoorLibrary);
        designer::TMainWindow window(&packages);
        window.PackagesChanged();
        window.show();
        QApplication::processEvents();
        Window() = &window;

        anibench::TTimesReporter reporter;
        anibench::RunBenchmarks(reporter);
        auto ratio = [&](const char* what, const char* slower, const char* faster, double goal) {
            if (auto r = reporter.Ratio(slower, faster))
                std::printf("%s: %.2fx (%s / %s; goal within %.1fx)\n", what, *r, slower, faster, goal);
        };
        ratio("designer start with the package, to its first painted window, against a bare Qt window",
            "BM_DesignerStart", "BM_BareQtWindowStart", 2.0);
        ratio("the same against a Qt window with one line of text", "BM_DesignerStart",
            "BM_QtWindowWithTextStart", 2.0);
        ratio("opening a form of 100 corpus cursors in the designer against reading it alone",
            "BM_OpenFormInDesigner", "BM_ReadFormAlone", 1.5);
        Window() = nullptr;
        window.Designer()->NewForm();
    }
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}
