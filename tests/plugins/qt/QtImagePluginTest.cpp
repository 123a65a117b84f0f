// A Qt program reads animated cursors through the image-format plugin, found as Qt finds
// plugins (QT_PLUGIN_PATH), the way any program that opens images does.
#include "platform/Widgetset.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/StepBombs.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <vector>

namespace {

using anitest::hostile::Bytes;

// The array is a copy, so it stays valid after the source vector is gone and can back a QBuffer
// for as long as the caller keeps it.
QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The directory iterator promises no order, so the list is sorted to make runs repeatable. A
// missing folder gives an empty list, which the tests take as their cue to skip.
QStringList CorpusFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(ANI_SHARED_DIR "/corpus/ani"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Runs the command-line tool on the file and parses its JSON, which serves as the reference for
// the reader. If the tool doesn't start or prints no JSON, the object is empty and "ok" reads as
// false.
QJsonObject InfoOf(const QString& file)
{
    QProcess info;
    info.start(QStringLiteral(ANI_BINARY_DIR "/tools/anicursor/anicursor"), { "info", "--json", file });
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(info.waitForFinished(60000));
    return QJsonDocument::fromJson(info.readAllStandardOutput().trimmed()).object();
}

TEST(QtImagePlugin, TheFormatIsOffered)
{
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("ani"));
}

// Every file of the corpus reads as anicursor info reads it: its steps, the rate of each as a
// delay, its title and author, and step 0's image at the size the component draws it.
TEST(QtImagePlugin, ReadsTheCorpusAsTheToolDoes)
{
    QStringList files = CorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QJsonObject info = InfoOf(file);
        QImageReader reader(file);
        // The format is then chosen by the bytes alone, whatever the file's suffix.
        reader.setDecideFormatFromContent(true);
        // A file the tool refuses must fail in the reader too. Nothing further is compared, since
        // the tool reported no steps or sizes for it.
        if (!info.value("ok").toBool()) {
            QImage image;
            EXPECT_FALSE(reader.read(&image));
            continue;
        }
        EXPECT_EQ(reader.format(), "ani");
        EXPECT_TRUE(reader.supportsAnimation());
        // Qt uses -1 for an animation that repeats forever.
        EXPECT_EQ(reader.loopCount(), -1);
        int steps = info.value("steps").toInt();
        // Fatal on a mismatch, because the loop below indexes the tool's rates by the reader's
        // steps.
        ASSERT_EQ(reader.imageCount(), steps);
        EXPECT_EQ(reader.text("Title"), info.value("title").toString());
        EXPECT_EQ(reader.text("Author"), info.value("author").toString());
        QJsonArray rates = info.value("rates").toArray();
        QJsonArray sequence = info.value("sequence").toArray();
        QJsonArray frames = info.value("frames").toArray();
        QJsonObject drawn;
        // Step 0 need not show frame 0. With a sequence of 2, 0, 1 the first step shows frame 2,
        // so it is that frame's images that are searched for the one marked as drawn.
        for (const QJsonValue image : frames.at(sequence.at(0).toInt()).toObject().value("images").toArray())
            if (image.toObject().value("drawn").toBool())
                drawn = image.toObject();
        EXPECT_EQ(reader.size(), QSize(drawn.value("width").toInt(), drawn.value("height").toInt()));
        for (int step = 0; step < steps; ++step) {
            QImage image;
            // The number is that of the next image to be read: 0 before the first read, 1 after
            // it, and equal to the step count once the last step is read.
            EXPECT_EQ(reader.currentImageNumber(), step);
            ASSERT_TRUE(reader.read(&image)) << "step " << step << ": " << reader.errorString().toStdString();
            EXPECT_EQ(reader.currentImageNumber(), step + 1);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32);
            // toInteger keeps rates beyond the range of int, which toInt would turn into 0.
            auto jiffies = static_cast<uint32_t>(rates.at(step).toInteger());
            // A jiffy is 1/60 second, and the division rounds down: 10 jiffies give 10000 / 60 =
            // 166 ms. The product is taken in 64 bits because a rate above 4,294,967 would
            // overflow 32 bits when multiplied by 1000.
            EXPECT_EQ(reader.nextImageDelay(), static_cast<int>(uint64_t { jiffies } * 1000 / 60));
            // The expected size was looked up for the frame of step 0 only, and other frames may
            // hold other sizes.
            if (step == 0) {
                EXPECT_EQ(image.size(), QSize(drawn.value("width").toInt(), drawn.value("height").toInt()));
            }
        }
    }
}

// The pixels of every step are the file's own, straight: those of the image that drawing picks
// for its frame, value for value as anicursor export png writes them.
TEST(QtImagePlugin, StepsHoldTheFileOwnPixels)
{
    QStringList files = CorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // A new folder for each file, removed at the end of the pass, so an index or image left by
        // the file before can't be compared by mistake.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcess exporter;
        exporter.start(QStringLiteral(ANI_BINARY_DIR "/tools/anicursor/anicursor"),
            { "export", "png", file, "-o", folder.path() });
        ASSERT_TRUE(exporter.waitForFinished(60000));
        // Nothing was exported to compare with.
        if (exporter.exitCode() != 0)
            continue;
        QFile indexFile(folder.filePath("index.json"));
        ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
        QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();
        QJsonArray frames = index.value("frames").toArray();
        QJsonArray steps = index.value("steps").toArray();
        QImageReader reader(file);
        // The reader advances by one step with each read while the index maps each step to its
        // frame, so a frame shown by several steps is compared once for each of them.
        for (int step = 0; step < steps.size(); ++step) {
            QImage image;
            ASSERT_TRUE(reader.read(&image)) << "step " << step;
            int frame = steps.at(step).toObject().value("frame").toInt();
            QString drawn;
            for (const QJsonValue entry : frames.at(frame).toObject().value("images").toArray())
                if (entry.toObject().value("drawn").toBool())
                    drawn = entry.toObject().value("file").toString();
            ASSERT_FALSE(drawn.isEmpty()) << "step " << step;
            // QImage's comparison also requires equal formats, and a PNG may load in another one.
            // Format_ARGB32 isn't premultiplied, so the colour values are compared as stored.
            QImage expected = QImage(folder.filePath(drawn)).convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image, expected) << "step " << step;
        }
    }
}

// A jump lands on the step asked; a scaled size picks the stored image nearest it.
TEST(QtImagePlugin, JumpsAndScales)
{
    QStringList files = CorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QImageReader reader(file);
        // Passes over still cursors and files that can't be read, since a jump needs a second
        // step.
        if (reader.imageCount() < 2)
            continue;
        QImage first;
        ASSERT_TRUE(reader.read(&first));
        int last = reader.imageCount() - 1;
        // With 5 steps, step 0 has been read, the jump goes to 4 and the read moves the number to
        // 5. Nothing is left to read then, and a jump to 5 is refused.
        ASSERT_TRUE(reader.jumpToImage(last));
        EXPECT_EQ(reader.currentImageNumber(), last);
        QImage image;
        ASSERT_TRUE(reader.read(&image));
        EXPECT_EQ(reader.currentImageNumber(), last + 1);
        EXPECT_FALSE(reader.canRead());
        EXPECT_FALSE(reader.jumpToImage(last + 1));
        // The first reader stands at its end, so the scaled read takes a fresh one.
        QImageReader scaled(file);
        scaled.setScaledSize(QSize(48, 48));
        ASSERT_TRUE(scaled.read(&image));
        EXPECT_EQ(image.size(), QSize(48, 48));
    }
}

// QMovie on a label plays a cursor of the corpus at its rates.
TEST(QtImagePlugin, MoviePlaysAtTheFileRates)
{
    QString chosen;
    QJsonObject info;
    for (const QString& file : CorpusFiles()) {
        info = InfoOf(file);
        // At least three steps, so that the three frame changes awaited below can be 0, 1 and 2
        // without the movie starting over. After the break, info still describes the chosen file.
        if (info.value("ok").toBool() && info.value("steps").toInt() >= 3) {
            chosen = file;
            break;
        }
    }
    if (chosen.isEmpty())
        GTEST_SKIP() << "no animated cursor in the shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    SCOPED_TRACE(chosen.toStdString());
    QLabel label;
    QMovie movie(chosen);
    ASSERT_TRUE(movie.isValid()) << movie.lastErrorString().toStdString();
    label.setMovie(&movie);
    label.show();
    EXPECT_EQ(movie.frameCount(), info.value("steps").toInt());
    EXPECT_EQ(movie.loopCount(), -1);
    QJsonArray rates = info.value("rates").toArray();
    std::vector<int> seen;
    // Connected before start(), which can deliver frame 0 at once.
    QObject::connect(&movie, &QMovie::frameChanged, [&](int frame) {
        seen.push_back(frame);
        auto jiffies = static_cast<uint32_t>(rates.at(frame).toInteger());
        EXPECT_EQ(movie.nextFrameDelay(), static_cast<int>(uint64_t { jiffies } * 1000 / 60))
            << "frame " << frame;
    });
    movie.start();
    QElapsedTimer clock;
    clock.start();
    // The movie advances by timer, so events have to be processed here. The ten-second limit makes
    // a movie that stands still fail the count below instead of hanging the test.
    while (seen.size() < 3 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(movie.currentPixmap().isNull());
    EXPECT_EQ(movie.currentPixmap().size(), movie.currentImage().size());
    movie.stop();
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<int>(i));
}

// One input and the name that a failure is reported under.
struct HostileCase {
    const char* Name;
    Bytes File;
};

// What an image viewer or a thumbnailer meets: bombs, many steps, huge rates, truncations. Each
// is refused with a reason or read within the reader's bounds, in bounded time, and the read
// leaves no backend installed.
TEST(QtImagePlugin, HostileInputsAreBounded)
{
    using namespace anitest::hostile;
    std::vector<HostileCase> cases;
    cases.push_back({ "png bomb", PngBomb(size_t { 256 } * 1024) });
    cases.push_back({ "distinct png bomb", DistinctPngBomb(size_t { 256 } * 1024) });
    cases.push_back({ "budget cursor", BudgetCursor(size_t { 64 } * 1024) });
    cases.push_back({ "lowest step count", LowestStepCount() });
    cases.push_back({ "most steps of 256", StepBomb(MostSteps, 256) });
    cases.push_back({ "rate bomb", RateBomb(16, 2) });
    Bytes truncated = StepBomb(8, 32, 2);
    truncated.resize(truncated.size() / 2);
    cases.push_back({ "truncated", truncated });
    // A complete RIFF header whose size of 4 covers just the form type "ACON", with no chunk after
    // it.
    cases.push_back({ "header only", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N' } });

    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.Name);
        QByteArray bytes = ToByteArray(hostile.File);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ani");
        QElapsedTimer clock;
        clock.start();
        int count = reader.imageCount();
        EXPECT_GE(count, 0);
        // A viewer shows the first steps and a few jumps; it never asks for all 65,535.
        QImage image;
        for (int step = 0; step < std::min(count, 64) && reader.read(&image); ++step) {
            // The limit is on the area, not on the sides: 1024 by 1024 just passes, and so would
            // 2048 by 512. The product is taken in 64 bits so that it can't overflow.
            EXPECT_LE(int64_t { image.width() } * image.height(), int64_t { 1024 } * 1024);
            EXPECT_GE(reader.nextImageDelay(), 0);
        }
        // Reaches the last step without reading those between. Whether that read succeeds is left
        // open; it only has to end within the time limit.
        if (count > 1 && reader.jumpToImage(count - 1))
            reader.read(&image);
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
    }
    // ru_maxrss is the peak of the whole process, so one check after the loop covers every case.
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024L); // kilobytes: under a gigabyte
}

TEST(QtImagePlugin, RefusalsSayWhy)
{
    Bytes truncated = anitest::hostile::StepBomb(4, 32, 2);
    truncated.resize(60);
    QByteArray bytes = ToByteArray(truncated);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ani");
    QImage image;
    // The read comes first because it is what produces the reason, found afterwards both in
    // errorString() and under the "Error" text key.
    EXPECT_FALSE(reader.read(&image));
    EXPECT_FALSE(reader.errorString().isEmpty());
    EXPECT_TRUE(reader.text("Error").startsWith("Error reading cursor file"))
        << reader.text("Error").toStdString();
    EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
}

// A thumbnailer reads many files at once, each in a thread of its own: every read is whole,
// and none leaves a backend behind.
TEST(QtImagePlugin, ReadsInSeveralThreadsAtOnce)
{
    QStringList files = CorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    // Counts taken on one thread are the reference. The threads only read this vector, so it needs
    // no lock.
    std::vector<int> expected;
    expected.reserve(static_cast<size_t>(files.size()));
    for (const QString& file : files)
        expected.push_back(QImageReader(file).imageCount());
    // The threads count failures here, and the single assertion is made after they have been
    // joined.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    threads.reserve(4);
    // Each thread goes through the whole list three times, so the same file can be open in several
    // threads at once; 10 files make 120 reads.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < files.size(); ++i) {
                    QImageReader reader(files[i]);
                    QImage image;
                    // A file with no readable step only has to give the same count again.
                    if (reader.imageCount() != expected[static_cast<size_t>(i)]
                        || (expected[static_cast<size_t>(i)] > 0 && !reader.read(&image)))
                        ++mismatches;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
}

// In a program that runs on the platform, the reader uses the program's backend and leaves it
// installed.
TEST(QtImagePlugin, AProgramsOwnBackendStays)
{
    QStringList files = CorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no shared corpus at " ANI_SHARED_DIR "/corpus/ani";
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    vcl::TWidgetset* own = vcl::InstalledWidgetset();
    QImageReader reader(files.front());
    QImage image;
    // The first file of the corpus may be one that is refused, in which case it must report no
    // images.
    EXPECT_TRUE(reader.read(&image) || reader.imageCount() == 0);
    EXPECT_EQ(vcl::InstalledWidgetset(), own);
    // Other tests in this program expect no backend to be installed, so this one must not stay.
    vcl::SetWidgetset(nullptr);
}

} // namespace

// The tests need a main of their own because labels and pixmaps require a QApplication that
// outlives them. The platform is set before it is constructed, since that is when Qt reads the
// variable, and a value already in the environment is kept.
int main(int argc, char** argv)
{
    // Listing the tests at build time runs without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
