// The cost of one animation step (TimerEvent with its painting through GetDC, DrawIcon and
// ReleaseDC) at 32 x 32 and 128 x 128 on the headless backend; and, on the Qt backend
// (offscreen), the CPU share of ten cursors animating at once for 5 s, with how late each step
// was painted against the time it was due. The Qt figures are printed after the runs.
#include "ANICursorList/TANICursor.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/support/AniBuilder.h"
#include "tests/support/IcoBuilder.h"
#include "tests/support/TANICursorTestPeer.h"

// The Qt part is built where the benchmarks link the Qt backend.
#if __has_include(<QApplication>)
#define ANI_BENCH_QT 1
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using ANICursorList::TANICursor;

// A cursor-like frame of size x size: a disc with a soft rim, the rest transparent, as a 32-bit
// BMP with alpha in a one-image ICO file; shade tells frames apart.
std::vector<uint8_t> FrameFile(int size, int shade)
{
    std::vector<uint32_t> argb(size_t(size) * size_t(size));
    double centre = (size - 1) / 2.0, radius = size * 0.4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double coverage = std::clamp(radius - std::hypot(x - centre, y - centre), 0.0, 1.0);
            auto a = uint32_t(std::lround(255 * coverage));
            argb[size_t(y) * size_t(size) + size_t(x)]
                = (a << 24) | (uint32_t(shade) << 16) | (uint32_t(x * 255 / size) << 8) | 0x40;
        }
    return anitest::Ico().Bmp32(size, size, argb).Bytes();
}

// An ANI file of steps steps, one frame each, with the given rates in jiffies.
std::vector<uint8_t> AniFile(int size, const std::vector<int>& rates)
{
    int steps = int(rates.size());
    anitest::Bytes rateBody;
    for (int rate : rates)
        for (int shift = 0; shift < 32; shift += 8)
            rateBody.push_back(uint8_t(uint32_t(rate) >> shift));
    anitest::Ani ani;
    ani.Anih(steps, rates[0], steps).Chunk("rate", rateBody).List("fram");
    for (int i = 0; i < steps; ++i)
        ani.Icon(FrameFile(size, i * 255 / steps));
    return ani.End().Bytes();
}

std::unique_ptr<TANICursor> MakeCursor(int size, const std::vector<int>& rates)
{
    auto cursor = std::make_unique<TANICursor>();
    auto bytes = AniFile(size, rates);
    cursor->LoadData(bytes.data(), int64_t(bytes.size()));
    cursor->SetFields();
    return cursor;
}

void StepOnHeadless(benchmark::State& state)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    int size = int(state.range(0));
    {
        vcl::TWinControl control(nullptr);
        control.SetBounds(0, 0, size + 8, size + 8);
        vcl::TBrush brush;
        brush.SetColor(vcl::clSilver);
        // Equal rates: the interval stays, as it does for most cursors, so the timer is not re-armed.
        auto cursor = MakeCursor(size, { 4, 4, 4, 4 });
        cursor->Animate(&control, 4, 4, -1, -1, &brush, true);
        for ([[maybe_unused]] auto _ : state)
            cursor->TimerEvent(nullptr);
        // The disc in the middle of the frame covers the brush: the step really was painted.
        if (vcl::Headless()->SurfacePixel(control.Handle(), 4 + size / 2, 4 + size / 2) == brush.Pixel())
            state.SkipWithError("the step was not painted");
        cursor->HideAnimation();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    vcl::SetWidgetset(nullptr);
}
BENCHMARK(StepOnHeadless)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// The same step as the loop delivers it: the virtual clock moves to the due time and the timer
// fires from inside the processing of messages.
void StepThroughHeadlessLoop(benchmark::State& state)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    int size = int(state.range(0));
    {
        vcl::TWinControl control(nullptr);
        control.SetBounds(0, 0, size + 8, size + 8);
        auto cursor = MakeCursor(size, { 4, 4, 4, 4 });
        cursor->Animate(&control, 4, 4, -1, -1, nullptr, true);
        auto* headless = vcl::Headless();
        for ([[maybe_unused]] auto _ : state)
            headless->AdvanceToNextTimer();
        cursor->HideAnimation();
    }
    vcl::SetWidgetset(nullptr);
}
BENCHMARK(StepThroughHeadlessLoop)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

#ifdef ANI_BENCH_QT

double Seconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Records how late each step of one cursor is painted: a step is due one interval after the
// previous one was painted (when the interval was set).
class LatenessProbe : public vcl::TObject {
public:
    LatenessProbe(TANICursor* cursor, std::vector<double>* errors)
        : FCursor(cursor)
        , FErrors(errors)
    {
        ANICursorList::TANICursorTestPeer::Timer(*cursor)->SetOnTimer(
            vcl::TNotifyEvent::Bind(this, &LatenessProbe::OnTimer));
    }
    void Started() { FLast = Seconds(CLOCK_MONOTONIC); }
    void OnTimer(vcl::TObject* sender)
    {
        double due = FLast + ANICursorList::TANICursorTestPeer::Timer(*FCursor)->Interval() * 1e-3;
        FCursor->TimerEvent(sender);
        FLast = Seconds(CLOCK_MONOTONIC);
        FErrors->push_back((FLast - due) * 1e3);
    }

private:
    TANICursor* FCursor;
    std::vector<double>* FErrors;
    double FLast = 0;
};

struct TQtFigures {
    double CpuShare = 0, MedianErrorMs = 0, P95ErrorMs = 0, MaxErrorMs = 0;
    size_t Steps = 0;
    bool Measured = false;
} QtFigures;

void TenCursorsOnQt(benchmark::State& state)
{
    constexpr int Cursors = 10;
    constexpr double Duration = 5.0;
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    for ([[maybe_unused]] auto _ : state) {
        std::vector<double> errors;
        {
            vcl::TWinControl window(nullptr);
            window.SetBounds(0, 0, Cursors * 40, 48);
            std::vector<std::unique_ptr<TANICursor>> cursors;
            std::vector<std::unique_ptr<LatenessProbe>> probes;
            for (int i = 0; i < Cursors; ++i) {
                cursors.push_back(MakeCursor(32, { 3 + i % 4, 4, 5, 6 - i % 3 }));
                probes.push_back(std::make_unique<LatenessProbe>(cursors.back().get(), &errors));
            }
            vcl::Application()->ProcessMessages();
            for (int i = 0; i < Cursors; ++i) {
                cursors[size_t(i)]->Animate(&window, 4 + 40 * i, 8, -1, -1, nullptr, true);
                probes[size_t(i)]->Started();
            }
            double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
            while (Seconds(CLOCK_MONOTONIC) - wallStart < Duration)
                vcl::Application()->HandleMessage();
            double wall = Seconds(CLOCK_MONOTONIC) - wallStart,
                   cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            for (auto& cursor : cursors)
                cursor->HideAnimation();
            QtFigures.CpuShare = cpu / wall;
        }
        std::sort(errors.begin(), errors.end());
        QtFigures.Steps = errors.size();
        if (!errors.empty()) {
            QtFigures.MedianErrorMs = errors[errors.size() / 2];
            QtFigures.P95ErrorMs = errors[errors.size() * 95 / 100];
            QtFigures.MaxErrorMs = errors.back();
        }
        QtFigures.Measured = true;
        state.counters["cpu_share_pct"] = QtFigures.CpuShare * 100;
        state.counters["median_late_ms"] = QtFigures.MedianErrorMs;
        state.counters["steps"] = double(QtFigures.Steps);
    }
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(nullptr);
}
BENCHMARK(TenCursorsOnQt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef ANI_BENCH_QT
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef ANI_BENCH_QT
    if (QtFigures.Measured)
        std::printf(
            "\nten cursors on Qt (offscreen), 5 s: CPU %.2f%% of one core (goal < 1%%); %zu steps painted, "
            "late by median %.3f ms, 95th percentile %.3f ms, max %.3f ms (goal: median < 2 ms)\n",
            QtFigures.CpuShare * 100, QtFigures.Steps, QtFigures.MedianErrorMs, QtFigures.P95ErrorMs,
            QtFigures.MaxErrorMs);
#endif
    return 0;
}
