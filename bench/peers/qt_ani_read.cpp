// Reads every file of a folder through QImageReader, format "ani", as any Qt program does,
// and prints one JSON line per file: whether the reader takes it, its image count, the steps
// it read, the delay and size of each, and a hash of step 0's pixels (straight ARGB, row by
// row). Built once against Qt 5 (where kimageformats' plugin reads the format) and once
// against Qt 6 (where ours does, found by QT_PLUGIN_PATH); the last line gives the time that
// opening and reading every step of every file took.
// A file whose name does not end in .ani is read all the same: the format is named.
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString PixelHash(const QImage& read)
{
    QImage image = read.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
    return QString::fromLatin1(hash.result().toHex());
}

// Every step of the file, as a player reads them: at most as many as the reader counts, and
// no more than a cursor may name.
QJsonObject ReadFile(const QDir& folder, const QString& path)
{
    QJsonObject line;
    line["file"] = folder.relativeFilePath(path);
    QImageReader reader(path, "ani");
    line["canRead"] = reader.canRead();
    int count = reader.imageCount();
    line["imageCount"] = count;
    QJsonArray delays;
    QJsonArray sizes;
    int read = 0;
    QImage image;
    const int most = count > 0 ? count : 1;
    while (read < most && reader.read(&image)) {
        if (read == 0)
            line["hash0"] = PixelHash(image);
        delays.append(reader.nextImageDelay());
        sizes.append(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
        ++read;
    }
    line["read"] = read;
    line["delays"] = delays;
    line["sizes"] = sizes;
    if (read == 0)
        line["error"] = reader.errorString();
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && QByteArray(argv[1]) == "--hash-png")) {
        std::fprintf(stderr, "usage: qt_ani_read FOLDER | qt_ani_read --hash-png FILE.png\n");
        return 2;
    }
    if (argc == 3) {
        QImage image(QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", qPrintable(image.isNull() ? QString() : PixelHash(image)));
        return image.isNull() ? 1 : 0;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    QStringList names;
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << files.next();
    names.sort();
    QElapsedTimer clock;
    clock.start();
    qint64 readingNs = 0;
    for (const QString& name : names) {
        QElapsedTimer one;
        one.start();
        QJsonObject line = ReadFile(folder, name);
        const qint64 took = one.nsecsElapsed();
        readingNs += took;
        line["ms"] = static_cast<double>(took) / 1e6;
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    QJsonObject total;
    total["files"] = names.size();
    total["readMs"] = static_cast<double>(readingNs) / 1e6;
    total["qt"] = QString::fromLatin1(qVersion());
    std::printf("%s\n", QJsonDocument(total).toJson(QJsonDocument::Compact).constData());
    return 0;
}
