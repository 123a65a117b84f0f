// The cost of one animation step (TimerEvent with its painting through GetDC, DrawIcon and
// ReleaseDC) at 32 x 32 and 128 x 128 on the headless backend; and, on the Qt backend
// (offscreen), the CPU share of ten cursors animating at once for 5 s, with how late each step
// was painted against the time it was due, against ten bare QTimers doing the same writes and
// repaints. The Qt figures and their ratio are printed after the runs.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/support/TANICursorTestPeer.h"

// The Qt part is built where the benchmarks link the Qt backend.
#if __has_include(<QApplication>)
#define ANI_BENCH_QT 1
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

using ANICursorList::TANICursor;

// A cursor-like frame of size x size: a disc with a soft rim, the rest transparent, as a 32-bit
// BMP with alpha in a one-image ICO file; shade tells frames apart.
std::vector<uint32_t> FrameArgb(int size, int shade)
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
    return argb;
}

std::vector<uint8_t> FrameFile(int size, int shade)
{
    return anitest::Ico().Bmp32(size, size, FrameArgb(size, shade)).Bytes();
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

constexpr int QtCursors = 10;
constexpr double QtSeconds = 5.0;
constexpr uint32_t JiffyMs = 14;

// The rates of cursor i: four steps, a few jiffies each, so that steps fall due now together,
// now apart.
std::vector<int> QtRates(int i)
{
    return { 3 + i % 4, 4, 5, 6 - i % 3 };
}

// Handles messages for QtSeconds and gives the share of one core the process used meanwhile.
double RunQtLoop()
{
    double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    while (Seconds(CLOCK_MONOTONIC) - wallStart < QtSeconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    double wall = Seconds(CLOCK_MONOTONIC) - wallStart, cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    return cpu / wall;
}

void Summarise(std::vector<double>& errors, TQtFigures& figures)
{
    std::sort(errors.begin(), errors.end());
    figures.Steps = errors.size();
    if (!errors.empty()) {
        figures.MedianErrorMs = errors[errors.size() / 2];
        figures.P95ErrorMs = errors[errors.size() * 95 / 100];
        figures.MaxErrorMs = errors.back();
    }
    figures.Measured = true;
}

void TenCursorsOnQt(benchmark::State& state)
{
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    for ([[maybe_unused]] auto _ : state) {
        std::vector<double> errors;
        {
            vcl::TWinControl window(nullptr);
            window.SetBounds(0, 0, QtCursors * 40, 48);
            std::vector<std::unique_ptr<TANICursor>> cursors;
            std::vector<std::unique_ptr<LatenessProbe>> probes;
            for (int i = 0; i < QtCursors; ++i) {
                cursors.push_back(MakeCursor(32, QtRates(i)));
                probes.push_back(std::make_unique<LatenessProbe>(cursors.back().get(), &errors));
            }
            vcl::Application()->ProcessMessages();
            for (int i = 0; i < QtCursors; ++i) {
                cursors[size_t(i)]->Animate(&window, 4 + 40 * i, 8, -1, -1, nullptr, true);
                probes[size_t(i)]->Started();
            }
            QtFigures.CpuShare = RunQtLoop();
            for (auto& cursor : cursors)
                cursor->HideAnimation();
        }
        Summarise(errors, QtFigures);
        state.counters["cpu_share_pct"] = QtFigures.CpuShare * 100;
        state.counters["median_late_ms"] = QtFigures.MedianErrorMs;
        state.counters["steps"] = double(QtFigures.Steps);
    }
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(nullptr);
}
BENCHMARK(TenCursorsOnQt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of TenCursorsOnQt: one widget and ten bare QTimers at the same rates doing the same
// writes and repaints, with nothing of the platform between them: each timeout composes its
// 32 x 32 premultiplied frame over the white background into the widget's overlay, asks for a
// repaint of that square (Qt coalesces the repaints that fall due together) and sets the next
// step's interval; the paint event fills what it repaints with the background and draws the
// overlay over it. The same lateness is recorded.
class TBareWindow : public QWidget {
public:
    TBareWindow(int width, int height)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(width, height);
        FOverlay = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        FOverlay.fill(Qt::transparent);
    }
    QImage& Overlay() { return FOverlay; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QRect area = event->rect() & FOverlay.rect();
        painter.drawImage(area.topLeft(), FOverlay, area);
    }

private:
    QImage FOverlay;
};

class TBareCursor {
public:
    TBareCursor(TBareWindow* window, int x, int y, std::vector<int> rates, std::vector<double>* errors)
        : FWindow(window)
        , FX(x)
        , FY(y)
        , FRates(std::move(rates))
        , FErrors(errors)
    {
        for (size_t step = 0; step < FRates.size(); ++step) {
            std::vector<uint32_t> frame = FrameArgb(32, int(step * 255 / FRates.size()));
            for (uint32_t& pixel : frame) {
                uint32_t a = pixel >> 24;
                auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
                pixel = (a << 24) | (premultiply((pixel >> 16) & 0xFF) << 16)
                    | (premultiply((pixel >> 8) & 0xFF) << 8) | premultiply(pixel & 0xFF);
            }
            FFrames.push_back(std::move(frame));
        }
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Step(); });
    }
    void Start()
    {
        Draw();
        FTimer.start(int(uint32_t(FRates[0]) * JiffyMs));
        FLast = Seconds(CLOCK_MONOTONIC);
    }
    void Stop() { FTimer.stop(); }

private:
    void Step()
    {
        double due = FLast + FTimer.interval() * 1e-3;
        FStep = (FStep + 1) % FRates.size();
        Draw();
        FTimer.start(int(uint32_t(FRates[FStep]) * JiffyMs));
        FLast = Seconds(CLOCK_MONOTONIC);
        FErrors->push_back((FLast - due) * 1e3);
    }
    void Draw()
    {
        QImage& overlay = FWindow->Overlay();
        const std::vector<uint32_t>& frame = FFrames[FStep];
        for (int row = 0; row < 32; ++row) {
            auto* to = reinterpret_cast<uint32_t*>(overlay.scanLine(FY + row)) + FX;
            const uint32_t* from = frame.data() + ptrdiff_t(row) * 32;
            for (int i = 0; i < 32; ++i) {
                uint32_t inverse = 255 - (from[i] >> 24), out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= (((from[i] >> shift) & 0xFF) + (0xFF * inverse + 127) / 255) << shift;
                to[i] = out;
            }
        }
        FWindow->update(FX, FY, 32, 32);
    }

    TBareWindow* FWindow;
    int FX, FY;
    std::vector<int> FRates;
    std::vector<std::vector<uint32_t>> FFrames;
    std::vector<double>* FErrors;
    QTimer FTimer;
    size_t FStep = 0;
    double FLast = 0;
};

TQtFigures BareFigures;

void TenBareTimersOnQt(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        std::vector<double> errors;
        {
            TBareWindow window(QtCursors * 40, 48);
            window.show();
            std::vector<std::unique_ptr<TBareCursor>> cursors;
            cursors.reserve(QtCursors);
            for (int i = 0; i < QtCursors; ++i)
                cursors.push_back(std::make_unique<TBareCursor>(&window, 4 + 40 * i, 8, QtRates(i), &errors));
            QCoreApplication::processEvents();
            for (auto& cursor : cursors)
                cursor->Start();
            BareFigures.CpuShare = RunQtLoop();
            for (auto& cursor : cursors)
                cursor->Stop();
        }
        Summarise(errors, BareFigures);
        state.counters["cpu_share_pct"] = BareFigures.CpuShare * 100;
        state.counters["median_late_ms"] = BareFigures.MedianErrorMs;
        state.counters["steps"] = double(BareFigures.Steps);
    }
}
BENCHMARK(TenBareTimersOnQt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (const auto& [name, figures] :
        { std::pair { "ten cursors", &QtFigures }, { "ten bare QTimers", &BareFigures } })
        if (figures->Measured)
            std::printf("\n%s on Qt (offscreen), 5 s: CPU %.2f%% of one core; %zu steps painted, late by "
                        "median %.3f ms, 95th percentile %.3f ms, max %.3f ms (goal: median < 2 ms)",
                name, figures->CpuShare * 100, figures->Steps, figures->MedianErrorMs, figures->P95ErrorMs,
                figures->MaxErrorMs);
    if (QtFigures.Measured && BareFigures.Measured)
        std::printf(
            "\nten cursors take %.2fx the CPU of ten bare QTimers doing the same (goal 1.2x or less)\n",
            QtFigures.CpuShare / BareFigures.CpuShare);
#endif
    return 0;
}
