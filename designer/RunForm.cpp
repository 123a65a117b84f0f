// runform: a form made in the designer, run as a finished program runs it: read outside design
// mode, so that its cursor lists register their cursors with the screen, in a window that lists
// every cursor with its animation playing; a click on one makes it the application's cursor.
//
//   runform FORM.dfm [--screenshot OUT.png]
//
// With --screenshot the window is pictured once the animations have run a while, each cursor
// is reported as playing when its picture changed meanwhile, and the program ends.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TReader.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The class behind the root object of a form file that names TForm1; the factory in its class
// information lets the reader create one by that name.
class TForm1 : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }
    static const vcl::TClassInfo& Class()
    {
        // A function-local static is built on the first call, so every caller gets the same
        // object.
        static const vcl::TClassInfo info(
            "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TForm1(owner); });
        return info;
    }
};

// One displayed row: cursor Index of List, playing in Cell. The pointers own nothing and are valid
// until the form is destroyed.
struct TPlayedCursor {
    ANICursorList::TANICursorList* List;
    int Index;
    vcl::TWinControl* Cell;
};

// Row r starts at 8 + r * 44, so 32-pixel cells leave a gap of 12 pixels between rows.
constexpr int RowHeight = 44;
constexpr int CellSize = 32;

// A click on a cursor's row makes that cursor the application's.
class TClickToSet : public QObject {
public:
    TClickToSet(ANICursorList::TANICursorList* list, int index, QObject* parent)
        : QObject(parent)
        , FList(list)
        , FIndex(index)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            FList->SetCursor(FIndex);
            std::printf("cursor %d set\n", FIndex);
            std::fflush(stdout);
        }
        // False lets the press go on to the widget as usual.
        return false;
    }

private:
    ANICursorList::TANICursorList* FList;
    int FIndex;
};

// A text of the form (Windows-1252) as the terminal shows it: UTF-8, with control characters
// written as \xNN.
std::string Printable(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // pass the test for control characters.
        auto byte = static_cast<unsigned char>(c);
        // Besides the ASCII controls, these are the five bytes to which Windows-1252 assigns no
        // character.
        if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90
            || byte == 0x9D) {
            // Backslash, x, two digits and the terminator: byte 0x0A becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            // One byte is one character in Windows-1252, so converting byte by byte splits
            // nothing.
            shown += vcl::AnsiToUtf8(std::string(1, c));
        }
    }
    return shown;
}

QImage CellPicture(vcl::TQtWidgetset& qt, vcl::TWinControl* cell)
{
    return qt.WindowWidget(cell->Handle())->grab().toImage();
}

int Run(const char* fileName, const char* screenshot)
{
    // Both classes must be registered before reading, because the reader finds them by the names
    // in the file.
    vcl::RegisterClass(TForm1::Class());
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
    std::unique_ptr<vcl::TComponent> root;
    {
        vcl::TFileStream file(fileName, vcl::fmOpenRead);
        vcl::TReader reader(&file);
        root.reset(reader.ReadRootComponent());
    }
    auto* form = dynamic_cast<vcl::TForm*>(root.get());
    if (form == nullptr)
        throw vcl::EReadError("The form's root is not a form");
    std::vector<TPlayedCursor> cursors;
    // A starting size, not a limit: one list component can hold several cursors.
    cursors.reserve(form->ComponentCount());
    int rows = 0;
    // The rows are counted ahead of building them, because the window's height depends on their
    // number.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* list = dynamic_cast<ANICursorList::TANICursorList*>(form->Components(i)))
            rows += list->GetCount();
    // With 3 rows the height is 56 + 132 = 188; the button below starts at 16 + 132 = 148 and ends
    // at 176, leaving 12 pixels. Without rows, one row's space is kept for the message.
    form->SetBounds(80, 80, 420, 56 + std::max(rows, 1) * RowHeight);
    // The reference cast throws if the widgetset is not the Qt one, so main installs that before
    // calling Run.
    auto& qt = dynamic_cast<vcl::TQtWidgetset&>(vcl::Widgetset());
    QWidget* window = qt.WindowWidget(form->Handle());
    window->setWindowTitle(vcl::AnsiToQString(form->Name()) + QStringLiteral(" (running)"));
    vcl::TBrush brush;
    brush.SetColor(vcl::clBtnFace);
    int row = 0;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        // The cells made below are owned by the form, so ComponentCount() grows while this loop
        // runs. The cast passes over them, as over any component that is not a cursor list.
        auto* list = dynamic_cast<ANICursorList::TANICursorList*>(form->Components(i));
        if (list == nullptr)
            continue;
        // k restarts with each list, while row runs on through all of them and sets the vertical
        // position.
        for (int k = 0; k < list->GetCount(); ++k, ++row) {
            auto* cell = new vcl::TWinControl(form);
            cell->SetBounds(12, 8 + row * RowHeight, CellSize, CellSize);
            // The parent is set before Handle() is asked for, since a child's window is created
            // inside its parent's.
            cell->SetParent(form);
            QWidget* cellWidget = qt.WindowWidget(cell->Handle());
            std::string title = list->GetTitle(k).empty() ? "(untitled)" : list->GetTitle(k);
            auto* label
                = new QLabel(vcl::AnsiToQString(list->Name() + " [" + std::to_string(k) + "]  " + title
                                 + (list->GetAuthor(k).empty() ? "" : "  by " + list->GetAuthor(k))),
                    window);
            label->setGeometry(56, 8 + row * RowHeight, 350, CellSize);
            label->show();
            // One filter serves both the cell and its label; the window owns it.
            auto* click = new TClickToSet(list, k, window);
            cellWidget->installEventFilter(click);
            label->installEventFilter(click);
            list->Animate(k, cell, 0, 0, CellSize, CellSize, &brush, true);
            cursors.push_back({ list, k, cell });
            std::printf("%s [%d] %s steps %d\n", Printable(list->Name()).c_str(), k, Printable(title).c_str(),
                list->GetStepCount(k));
        }
    }
    if (cursors.empty()) {
        auto* none = new QLabel(QStringLiteral("The form holds no cursors."), window);
        none->setGeometry(12, 8, 300, 24);
        none->show();
    }
    auto* reset = new QPushButton(QStringLiteral("Default cursor"), window);
    reset->setGeometry(12, 16 + std::max(rows, 1) * RowHeight, 140, 28);
    reset->show();
    QObject::connect(reset, &QPushButton::clicked, [] { vcl::Screen()->SetCursor(vcl::crDefault); });
    // A form is hidden until it is shown, as a finished program shows its main form.
    form->Show();
    // Piped output is buffered, so the listing is flushed before the window starts its long wait.
    std::fflush(stdout);

    if (screenshot != nullptr) {
        QElapsedTimer clock;
        clock.start();
        // The time counts from the start of the clock, not from the call: waitUntil(400) after
        // waitUntil(300) waits about 100 ms more. Messages are processed meanwhile, so the
        // animations advance.
        auto waitUntil = [&](int ms) {
            while (clock.elapsed() < ms)
                vcl::Application()->ProcessMessages();
        };
        waitUntil(300);
        std::vector<QImage> first;
        first.reserve(cursors.size());
        std::vector<bool> playing(cursors.size(), false);
        for (const TPlayedCursor& played : cursors)
            first.push_back(CellPicture(qt, played.Cell));
        // Long enough for the first steps of any of the samples' rates.
        for (int ms = 400; ms <= 3000; ms += 100) {
            waitUntil(ms);
            // Each picture is compared with the first one, and a cursor once seen to change stays
            // marked and is not pictured again.
            for (size_t i = 0; i < cursors.size(); ++i)
                playing[i] = playing[i] || CellPicture(qt, cursors[i].Cell) != first[i];
            // With no cursors this is true at once, so the loop ends after its first wait.
            if (std::all_of(playing.begin(), playing.end(), [](bool p) { return p; }))
                break;
        }
        // Still means that no sampled picture differed from the first within about three seconds.
        for (size_t i = 0; i < cursors.size(); ++i)
            std::printf("cursor %zu %s\n", i, playing[i] ? "playing" : "still");
        QString picture = QString::fromLocal8Bit(screenshot);
        window->grab().save(picture);
        std::printf("%s\n", screenshot);
        // Under a window system the whole screen too, with the window's frame.
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            QString screen = picture;
            // Puts the prefix before the file name: out/run.png becomes out/screen-run.png.
            // Without a slash lastIndexOf gives -1, so the prefix goes to position 0.
            screen.insert(screen.lastIndexOf(QLatin1Char('/')) + 1, QStringLiteral("screen-"));
            QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
            std::printf("%s\n", screen.toLocal8Bit().constData());
        }
    } else {
        // Without a screenshot the program runs until the form is no longer visible.
        while (form->Visible())
            vcl::Application()->HandleMessage();
    }
    // The animations stop while their lists and cells still exist. A list with several cursors is
    // told more than once.
    for (const TPlayedCursor& played : cursors)
        played.List->HideAnimations();
    std::fflush(stdout);
    // Destroys the form and the components it owns; the pointers in cursors dangle from here on.
    root.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* fileName = nullptr;
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        // When --screenshot comes last, without a file, it falls through to the usage message, as
        // do unknown options and a second form.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (argv[i][0] != '-' && fileName == nullptr)
            fileName = argv[i];
        else {
            std::fprintf(stderr, "usage: runform FORM.dfm [--screenshot OUT.png]\n");
            return 2;
        }
    }
    if (fileName == nullptr) {
        std::fprintf(stderr, "usage: runform FORM.dfm [--screenshot OUT.png]\n");
        return 2;
    }
    // Created after the arguments are checked, so a usage error is reported even without a
    // display.
    QApplication application(argc, argv);
    vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
    int status = 0;
    try {
        status = Run(fileName, screenshot);
    } catch (const std::exception& error) {
        // Failures from Run, such as a root that is not a form, end here with status 1; status 2
        // is kept for wrong usage.
        std::fprintf(stderr, "runform: %s: %s\n", fileName, error.what());
        status = 1;
    }
    // Run has already destroyed the form. The application and screen objects go next, and then the
    // headless widgetset replaces the Qt one, all while the QApplication still exists.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}
