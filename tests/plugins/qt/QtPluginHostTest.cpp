// The plugin inside someone else's program: every hostile file, read through QImageReader and
// played by QMovie, is refused or read within the reader's bounds, and neither a read nor a
// refusal leaves anything of ours behind (no backend, no message box, no screen cursor).
#include "platform/Controls/TScreen.h"
#include "platform/Widgetset.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/plugins/HostileCases.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using anitest::plugins::THostileCase;

QByteArray ToByteArray(const anitest::hostile::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Ends the program, naming the case, when one case takes longer than a host would ever wait:
// a hang fails the test rather than the whole run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : FLimit(limit)
        , FThread([this] { Watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Start(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FName = name;
        FSince = std::chrono::steady_clock::now();
        FWake.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        while (!FDone) {
            if (!FName.empty() && std::chrono::steady_clock::now() - FSince > FLimit) {
                std::fprintf(stderr, "hostile case '%s' still runs after %lld s\n", FName.c_str(),
                    static_cast<long long>(FLimit.count()));
                std::abort();
            }
            FWake.wait_for(lock, std::chrono::seconds(1));
        }
    }

    std::chrono::seconds FLimit;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::string FName;
    std::chrono::steady_clock::time_point FSince;
    bool FDone = false;
    std::thread FThread;
};

// What a viewer does with a file it is given: the count, the first steps, a jump to the last.
void ReadAsAViewerDoes(QImageReader& reader)
{
    // -1 where no reader takes the bytes at all.
    int count = reader.imageCount();
    EXPECT_GE(count, -1);
    QImage image;
    for (int step = 0; step < std::min(count, 64) && reader.read(&image); ++step) {
        EXPECT_LE(int64_t { image.width() } * image.height(), int64_t { 1024 } * 1024);
        EXPECT_GE(reader.nextImageDelay(), 0);
    }
    if (count > 1 && reader.jumpToImage(count - 1))
        reader.read(&image);
}

// A movie on a label plays its first steps, as a file dialog's preview does, for at most a
// fraction of a second.
void PlayAsAPreviewDoes(const QByteArray& bytes, const QByteArray& format)
{
    QByteArray held = bytes;
    QBuffer buffer(&held);
    buffer.open(QIODevice::ReadOnly);
    QMovie movie(&buffer, format);
    QLabel label;
    label.setMovie(&movie);
    label.show();
    int frames = 0;
    QObject::connect(&movie, &QMovie::frameChanged, [&frames](int) { ++frames; });
    movie.start();
    QElapsedTimer clock;
    clock.start();
    while (frames < 3 && clock.elapsed() < 150 && movie.state() == QMovie::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    movie.stop();
}

struct TGlobals {
    vcl::TWidgetset* Backend = nullptr;
    vcl::TCursor ScreenCursor = 0;
    std::vector<int> ScreenCursors;
    bool OverrideCursor = false;
};

TGlobals Globals()
{
    return { vcl::InstalledWidgetset(), vcl::Screen()->Cursor(), vcl::Screen()->CursorNumbers(),
        QGuiApplication::overrideCursor() != nullptr };
}

void ExpectSameGlobals(const TGlobals& before, const TGlobals& after)
{
    EXPECT_EQ(after.Backend, before.Backend);
    EXPECT_EQ(after.ScreenCursor, before.ScreenCursor);
    EXPECT_EQ(after.ScreenCursors, before.ScreenCursors);
    EXPECT_EQ(after.OverrideCursor, before.OverrideCursor);
}

// Every hostile file through the three ways a Qt program opens it: a reader told the format, a
// reader that finds it by content (a file of another name), and a movie.
TEST(QtPluginHost, HostileFilesAreRefusedOrReadWithinBounds)
{
    const std::vector<THostileCase> cases = anitest::plugins::HostileCases();
    const TGlobals before = Globals();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Watchdog watchdog(std::chrono::seconds(90));
    for (const THostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.Name);
        watchdog.Start(hostile.Name);
        QByteArray bytes = ToByteArray(hostile.File);
        const QByteArray format = QByteArray::fromStdString(hostile.Format);
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, format);
            ReadAsAViewerDoes(reader);
        }
        {
            // A file dialog's preview asks for a size of its own.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, format);
            reader.setScaledSize(QSize(48, 48));
            QImage image;
            if (reader.read(&image)) {
                EXPECT_EQ(image.size(), QSize(48, 48));
            }
        }
        {
            QString path = folder.filePath(QStringLiteral("hostile.dat"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            ReadAsAViewerDoes(reader);
        }
        if (hostile.Format == "ani")
            PlayAsAPreviewDoes(bytes, format);
        ExpectSameGlobals(before, Globals());
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1536L * 1024) << "KB resident";
}

// A backend that counts the timers asked of it: a reader on a thumbnailer's thread must make
// none, since the program's timers live on its own thread.
class TCountingWidgetset final : public vcl::THeadlessWidgetset {
public:
    vcl::TTimerId CreateTimer(std::function<void()> onTimer) override
    {
        ++FCreated;
        return vcl::THeadlessWidgetset::CreateTimer(std::move(onTimer));
    }
    int Created() const { return FCreated.load(); }

private:
    std::atomic<int> FCreated { 0 };
};

// In a program that runs on our platform, a refused file is the reader's error: the program's
// own backend shows no message box for it, is asked for no timer and stays installed.
TEST(QtPluginHost, AHostBackendSeesNoMessageBoxNorTimer)
{
    auto owned = std::make_unique<TCountingWidgetset>();
    TCountingWidgetset* headless = owned.get();
    std::unique_ptr<vcl::TWidgetset> held = vcl::SetWidgetset(std::move(owned));
    const TGlobals before = Globals();
    const int timers = headless->TimerCount();
    int refused = 0;
    for (const THostileCase& hostile : anitest::plugins::HostileCases()) {
        SCOPED_TRACE(hostile.Name);
        if (hostile.File.size() > size_t { 64 } * 1024)
            continue;
        QByteArray bytes = ToByteArray(hostile.File);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, QByteArray::fromStdString(hostile.Format));
        QImage image;
        if (!reader.read(&image))
            ++refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(headless->MessageBoxes().empty()) << headless->MessageBoxes().front().Text;
    EXPECT_EQ(headless->TimerCount(), timers);
    EXPECT_EQ(headless->Created(), 0);
    ExpectSameGlobals(before, Globals());
    vcl::SetWidgetset(std::move(held));
}

} // namespace
