// Sets the lines of two qt_ani_read runs over one folder side by side (kimageformats' Qt 5
// plugin, ours on Qt 6) against what the component says of each file: anicursor info's steps,
// rates and the size of the image drawn for each step, and anicursor export png's pixels of
// step 0's image at the size the reader gave. Prints a line per file where either differs,
// then the counts and the times.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Must stay the same as PixelHash in qt_ani_read.cpp, since Judge compares the two strings.
// Converting to straight ARGB first keeps the format an image happens to be stored in out of the
// hash. The size is not hashed, which is why the hashes are kept by size.
QString PixelHash(const QImage& read)
{
    QImage image = read.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
    return QString::fromLatin1(hash.result().toHex());
}

// Keys each line by the relative name qt_ani_read wrote; a line without "file" is taken as the
// run's totals. If the file cannot be opened the map is empty and total is left as it was, so its
// times print as 0.
QMap<QString, QJsonObject> ReadLines(const QString& path, QJsonObject& total)
{
    QMap<QString, QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.contains("file"))
            lines[line["file"].toString()] = line;
        else
            total = line;
    }
    return lines;
}

// Gives whatever the program printed, without looking at its exit code. A program that does not
// start gives no bytes, which parse to an empty JSON object, so Truth sees a file that is not ok.
// One still running after 120 seconds is killed when process is destroyed.
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

// What the component says of a file: its steps, each step's delay and drawn size, and the
// hashes of step 0's frame images by their size.
struct TTruth {
    bool Ok = false;
    int Steps = 0;
    QJsonArray Delays;
    QJsonArray Sizes;
    // Keyed as "32x32", the form in which qt_ani_read writes its sizes.
    QMap<QString, QString> FirstHashes;
    QString DrawnSize;
};

TTruth Truth(const QString& anicursor, const QString& path)
{
    TTruth truth;
    QJsonObject info = QJsonDocument::fromJson(Run(anicursor, { "info", "--json", path }).trimmed()).object();
    truth.Ok = info["ok"].toBool();
    if (!truth.Ok)
        return truth;
    truth.Steps = info["steps"].toInt();
    QJsonArray rates = info["rates"].toArray(), sequence = info["sequence"].toArray(),
               frames = info["frames"].toArray();
    // Step k shows frame sequence[k] for rates[k] jiffies, so a frame named twice gives its size
    // twice: sequence 0, 1, 0 makes three sizes from two frames.
    for (int k = 0; k < truth.Steps; ++k) {
        auto jiffies = static_cast<quint32>(rates.at(k).toInteger());
        // A jiffy is 1/60 second and the division rounds down: 10 jiffies are 166 ms. The product
        // is taken in 64 bits so that it cannot wrap, then held to the largest int, as a reader's
        // delay is an int: a rate of -1 becomes 4294967295 jiffies and ends as 2147483647 ms.
        truth.Delays.append(static_cast<int>(qMin<quint64>(quint64 { jiffies } * 1000 / 60, 2147483647)));
        for (const QJsonValue image : frames.at(sequence.at(k).toInt()).toObject()["images"].toArray())
            if (image.toObject()["drawn"].toBool())
                truth.Sizes.append(QStringLiteral("%1x%2")
                                       .arg(image.toObject()["width"].toInt())
                                       .arg(image.toObject()["height"].toInt()));
    }
    truth.DrawnSize = truth.Sizes.isEmpty() ? QString() : truth.Sizes.at(0).toString();
    // Deleted with its contents when this function returns, so the images must be hashed before
    // then.
    QTemporaryDir folder;
    Run(anicursor, { "export", "png", path, "-o", folder.path() });
    QFile indexFile(folder.filePath("index.json"));
    // Without an index there are no hashes, and Judge finds no match for step 0's pixels; the
    // steps, delays and sizes above still count.
    if (!indexFile.open(QIODevice::ReadOnly))
        return truth;
    QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();
    // Step 0 need not show frame 0: a sequence that begins with 2 has its first picture in frame
    // 2.
    int first = index["steps"].toArray().at(0).toObject()["frame"].toInt();
    for (const QJsonValue entry : index["frames"].toArray().at(first).toObject()["images"].toArray()) {
        QJsonObject image = entry.toObject();
        QString size = QStringLiteral("%1x%2").arg(image["width"].toInt()).arg(image["height"].toInt());
        // The drawn image stands for its size where the frame holds two of that size.
        if (!truth.FirstHashes.contains(size) || image["drawn"].toBool())
            truth.FirstHashes[size] = PixelHash(QImage(folder.filePath(image["file"].toString())));
    }
    return truth;
}

// One set for each reader, counted in files. The tests are separate, so a file may count for its
// pixels and not for its rates; only PixelsOfTheDrawnImage is a part of another count, Pixels.
struct TCounts {
    int Images = 0;
    int EveryStep = 0;
    int RatesAndSizes = 0;
    int Pixels = 0;
    int PixelsOfTheDrawnImage = 0;
};

// Counts a reader's line against the truth, and says how it falls short.
QString Judge(const QJsonObject& line, const TTruth& truth, TCounts& counts)
{
    QStringList faults;
    // A file the reader has no line for comes as an empty object and reads as 0 images. The other
    // faults need read > 0, so such a file is reported as "no image" alone.
    const int read = line["read"].toInt();
    if (read > 0)
        ++counts.Images;
    else
        faults << "no image";
    // The count the reader announced must be right as well as the steps it read: one that reads
    // all 12 steps but announces 0 is still at fault, and shows as "12 of 12 steps".
    if (truth.Ok && read == truth.Steps && line["imageCount"].toInt() == truth.Steps)
        ++counts.EveryStep;
    else if (read > 0)
        faults << QStringLiteral("%1 of %2 steps").arg(read).arg(truth.Steps);
    // Arrays are equal only with the same length, order and values, so one wrong delay is enough
    // to fail. Where delays and sizes both differ, only the rates are named.
    if (truth.Ok && line["delays"].toArray() == truth.Delays && line["sizes"].toArray() == truth.Sizes)
        ++counts.RatesAndSizes;
    else if (read > 0)
        faults << (line["delays"].toArray() != truth.Delays ? "rates differ" : "sizes differ");
    // A reader may choose another of the frame's sizes than the one drawn, so its pixels are
    // compared with the component's image of the size it chose.
    const QString size = line["sizes"].toArray().at(0).toString();
    if (read > 0 && truth.FirstHashes.value(size) == line["hash0"].toString()) {
        ++counts.Pixels;
        if (size == truth.DrawnSize)
            ++counts.PixelsOfTheDrawnImage;
    } else if (read > 0) {
        faults << "step 0 pixels differ";
    }
    return faults.join(", ");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: qt_ani_compare ANICURSOR FOLDER KIMAGEFORMATS.jsonl OURS.jsonl\n");
        return 2;
    }
    const QString anicursor = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QJsonObject peerTotal, ourTotal;
    QMap<QString, QJsonObject> peer = ReadLines(QString::fromLocal8Bit(argv[3]), peerTotal);
    QMap<QString, QJsonObject> ours = ReadLines(QString::fromLocal8Bit(argv[4]), ourTotal);
    TCounts peerCounts, ourCounts;
    int readable = 0;
    // The time of the files that both read whole, so that each side did the same work.
    int both = 0;
    double peerBothMs = 0, ourBothMs = 0;
    // Goes by our run's files: one that only the other run lists is not looked at.
    for (auto it = ours.constBegin(); it != ours.constEnd(); ++it) {
        TTruth truth = Truth(anicursor, folder.filePath(it.key()));
        readable += truth.Ok ? 1 : 0;
        // Judge returns only text, so a file read whole is known by its EveryStep count having
        // grown; both counts must be noted before the calls.
        const int peerWhole = peerCounts.EveryStep, ourWhole = ourCounts.EveryStep;
        QString peerFaults = Judge(peer.value(it.key()), truth, peerCounts);
        QString ourFaults = Judge(it.value(), truth, ourCounts);
        if (peerCounts.EveryStep > peerWhole && ourCounts.EveryStep > ourWhole) {
            ++both;
            peerBothMs += peer.value(it.key())["ms"].toDouble();
            ourBothMs += it.value()["ms"].toDouble();
        }
        if (!peerFaults.isEmpty() || !ourFaults.isEmpty())
            std::printf("%-60s kimageformats: %-40s ours: %s\n", qPrintable(it.key()),
                qPrintable(peerFaults.isEmpty() ? QStringLiteral("as the file says") : peerFaults),
                qPrintable(ourFaults.isEmpty() ? QStringLiteral("as the file says") : ourFaults));
    }
    std::printf("\n%d files, %d that anicursor info reads\n", static_cast<int>(ours.size()), readable);
    std::printf("%-52s %16s %16s\n", "", "kimageformats Qt5", "ours Qt6");
    auto row = [](const char* what, int peerValue, int ourValue) {
        std::printf("%-52s %16d %16d\n", what, peerValue, ourValue);
    };
    row("give images", peerCounts.Images, ourCounts.Images);
    row("every step", peerCounts.EveryStep, ourCounts.EveryStep);
    row("every rate and size as anicursor info says", peerCounts.RatesAndSizes, ourCounts.RatesAndSizes);
    row("step 0 pixels = our decoder's image of that size", peerCounts.Pixels, ourCounts.Pixels);
    row("  ... and that image is the one drawn (nearest 32)", peerCounts.PixelsOfTheDrawnImage,
        ourCounts.PixelsOfTheDrawnImage);
    // These totals cover each run's whole folder, failed files included; the row after them is the
    // one where both sides did the same work.
    std::printf("%-52s %16.1f %16.1f\n", "ms to open and read every step of every file",
        peerTotal["readMs"].toDouble(), ourTotal["readMs"].toDouble());
    std::printf("%-52s %16.1f %16.1f\n",
        qPrintable(QStringLiteral("ms for the %1 files both read whole").arg(both)), peerBothMs, ourBothMs);
    return 0;
}
