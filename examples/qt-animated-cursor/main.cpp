// qt-animated-cursor FILE [--quit-after MS]: a window, "qt-animated-cursor", whose pointer is the
// animated cursor FILE while it is over the window, until the window is closed (or, with
// --quit-after MS, MS milliseconds have passed). A file that cannot be read is named on stderr
// with the reason, and the program ends with status 1; wrong usage ends it with status 2.
#include <AniCursors/QtAnimatedCursor.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    int quitAfter = -1;
    if (int at = static_cast<int>(arguments.indexOf(QStringLiteral("--quit-after"))); at >= 0) {
        bool ok = false;
        quitAfter = at + 1 < arguments.size() ? arguments[at + 1].toInt(&ok) : -1;
        if (!ok || quitAfter < 0) {
            std::fprintf(stderr, "qt-animated-cursor: --quit-after needs a number of milliseconds\n");
            return 2;
        }
        arguments.remove(at, 2);
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: qt-animated-cursor FILE [--quit-after MS]\n");
        return 2;
    }
    const QString file = arguments[0];

    AniCursors::AnimatedCursor cursor(file);
    if (!cursor.isValid()) {
        std::fprintf(
            stderr, "qt-animated-cursor: %s: %s\n", qPrintable(file), qPrintable(cursor.errorString()));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("qt-animated-cursor"));
    window.resize(320, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("The pointer over this window is\n%1\n(%2 steps, %3 frames)")
                                 .arg(file)
                                 .arg(cursor.stepCount())
                                 .arg(cursor.frameCount()));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    cursor.apply(&window);
    window.show();

    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &application, &QApplication::quit);
    return QApplication::exec();
}
