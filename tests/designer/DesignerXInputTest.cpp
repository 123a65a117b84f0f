// The designer on a real X display (Xvfb with the openbox window manager), driven through the
// window system with xdotool's XTest input as a person drives it: mouse clicks and keys reach
// the windows the way the X server delivers them, so input that Qt would hold back from a
// window (a modal window it still believes shown) is held back here too, which synthetic
// events sent straight to a widget never are.
#include "designer/DesignSurface.h"
#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"
#include "designer/MainWindow.h"
#include "designer/PackageHost.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr const char* PellmoorLibraryPath = PELLMOOR_LIBRARY;
constexpr qint64 StepMilliseconds = 10000;

// A virtual X server on a display number of its own choosing, with openbox managing it.
class TXDisplay {
public:
    ~TXDisplay()
    {
        Stop(FWindowManager);
        Stop(FServer);
    }

    // Empty when the display runs; otherwise why it does not.
    QString Start()
    {
        // A display number far from the ones people and other tools use; Xvfb refuses one that
        // is taken (its lock file), and the next is tried. It writes the number once it listens.
        int first = 300 + static_cast<int>(QCoreApplication::applicationPid() % 600);
        for (int number = first; number < first + 40 && FName.isEmpty(); ++number) {
            FServer.start(QStringLiteral("Xvfb"),
                { QLatin1Char(':') + QString::number(number), QStringLiteral("-displayfd"),
                    QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
            if (!FServer.waitForStarted(10000))
                return QStringLiteral("Xvfb did not start: ") + FServer.errorString();
            QElapsedTimer clock;
            clock.start();
            while (!FServer.canReadLine() && FServer.state() == QProcess::Running && clock.elapsed() < 20000)
                FServer.waitForReadyRead(200);
            if (QString::fromLatin1(FServer.readLine()).trimmed() == QString::number(number))
                FName = QLatin1Char(':') + QString::number(number);
            else
                Stop(FServer);
        }
        if (FName.isEmpty())
            return QStringLiteral("Xvfb found no free display from :%1").arg(first);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), FName);
        FWindowManager.setProcessEnvironment(environment);
        // The window manager is there once it answers for the desktops it keeps. A machine busy
        // with other builds and tests can take its time, and an openbox that came up without
        // taking the display is started once more.
        QString said;
        for (int attempt = 0; attempt < 3; ++attempt) {
            FWindowManager.start(QStringLiteral("openbox"), {});
            if (!FWindowManager.waitForStarted(10000))
                return QStringLiteral("openbox did not start: ") + FWindowManager.errorString();
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000 && FWindowManager.state() == QProcess::Running) {
                QProcess ask;
                ask.setProcessEnvironment(environment);
                ask.start(QStringLiteral("xdotool"), { QStringLiteral("get_num_desktops") });
                ask.waitForFinished(5000);
                if (ask.exitStatus() == QProcess::NormalExit && ask.exitCode() == 0)
                    return {};
                QThread::msleep(100);
            }
            said = QString::fromLocal8Bit(FWindowManager.readAllStandardError()).trimmed();
            Stop(FWindowManager);
        }
        return QStringLiteral("openbox does not manage the display %1 after three starts%2")
            .arg(FName, said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    }
    const QString& Name() const { return FName; }

private:
    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess FServer;
    QProcess FWindowManager;
    QString FName;
};

// Sends input through the X server, as the pointer and keyboard of a person would.
void XInput(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(10000);
}

void ClickAt(QPoint global, int button = 1, int count = 1)
{
    // xdotool's own wait for the pointer to move never ends when it is there already.
    XInput({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("--repeat"),
        QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button) });
}

void Key(const QString& keys)
{
    XInput({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
}

QPoint CentreOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

QWidget* ShownWindowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

template <typename T> T* ShownWindowOf()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            if (auto* found = qobject_cast<T*>(widget))
                return found;
    return nullptr;
}

QMenu* OpenMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

bool MenuOffers(QMenu* menu, const QString& text)
{
    if (menu == nullptr)
        return false;
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return true;
    return false;
}

// Steps of input, each followed by what a person would see happen. The steps run from a timer,
// so they go on inside the modal loops that the input opens (menus, the editor).
class TScenario {
public:
    struct TStep {
        QString What;
        std::function<void()> Act;
        std::function<bool()> Seen;
    };

    TScenario(std::vector<TStep> steps, QString pictures)
        : FSteps(std::move(steps))
        , FPictures(std::move(pictures))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }

    // Empty when every step was seen; otherwise the step that was not.
    QString Run()
    {
        FTimer.start(50);
        QElapsedTimer clock;
        clock.start();
        while (!FDone && clock.elapsed() < 240000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        FTimer.stop();
        return FDone ? FFailed : QStringLiteral("the steps did not end");
    }

private:
    void Tick()
    {
        if (!FFailed.isEmpty()) {
            // Nothing more is asked; the windows still open go, so that the loops they run end.
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget* editor = ShownWindowTitled(QStringLiteral("ANICursorList editor")))
                editor->close();
            else if (auto* dialog = ShownWindowOf<QFileDialog>())
                dialog->reject();
            else
                FDone = true;
            return;
        }
        if (FCurrent == FSteps.size()) {
            FDone = true;
            return;
        }
        TStep& step = FSteps[FCurrent];
        if (!FActed) {
            FActed = true;
            FClock.start();
            step.Act();
            return;
        }
        if (FSeen.isValid()) {
            // What was seen has had its time to be painted.
            if (FSeen.elapsed() < 300)
                return;
            Picture(QStringLiteral("%1-seen").arg(FCurrent, 2, 10, QLatin1Char('0')));
            FSeen.invalidate();
            ++FCurrent;
            FActed = false;
        } else if (step.Seen()) {
            FSeen.start();
        } else if (FClock.elapsed() > StepMilliseconds) {
            Picture(QStringLiteral("%1-not-seen").arg(FCurrent, 2, 10, QLatin1Char('0')));
            FFailed = step.What;
        }
    }

    // The whole screen as a person sees it, frames and all.
    void Picture(const QString& name)
    {
        if (FPictures.isEmpty())
            return;
        static int scenarios = 0;
        if (FNumber == 0)
            FNumber = ++scenarios;
        QString file
            = QStringLiteral("%1/%2-%3-%4.png")
                  .arg(FPictures,
                      QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .arg(FNumber)
                  .arg(name);
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    }

    std::vector<TStep> FSteps;
    QString FPictures;
    QTimer FTimer;
    QElapsedTimer FClock;
    QElapsedTimer FSeen;
    int FNumber = 0;
    size_t FCurrent = 0;
    bool FActed = false;
    bool FDone = false;
    QString FFailed;
};

bool Have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Lets the window system show what was asked for.
void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class DesignerXInput : public testing::Test {
protected:
    void SetUp() override
    {
        bool ci = qEnvironmentVariable("CI") == QStringLiteral("true");
        for (const char* program : { "Xvfb", "openbox", "xdotool" })
            if (!Have(program)) {
                if (ci)
                    FAIL() << program << " is not installed, and CI=true";
                GTEST_SKIP() << program << " is not installed (./dev test installs it)";
            }
        QString why = FDisplay.Start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        qputenv("DISPLAY", FDisplay.Name().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No session bus: Qt's desktop integration would look for one, and libdbus keeps memory
        // to the end that the leak checker reports.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        ASSERT_TRUE(FDir.isValid());
        FPictures = qEnvironmentVariable("DESIGNER_X_PICTURES");
        if (!FPictures.isEmpty())
            QDir().mkpath(FPictures);
        FPreviousDir = QDir::currentPath();
        QDir::setCurrent(FDir.path());
        static int argc = 1;
        static char name[] = "test_designer_xinput";
        static char* argv[] = { name, nullptr };
        FApplication = std::make_unique<QApplication>(argc, argv);
        vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
        designer::SetErrorReporter([this](const QString& text) { FErrors << text; });
        FPackages = std::make_unique<designer::TPackageHost>();
        FPackages->Add(PellmoorLibraryPath);
        FWindow = std::make_unique<designer::TMainWindow>(FPackages.get());
        FWindow->PackagesChanged();
        FWindow->AskSaveChanges = [](const QString&) { return QMessageBox::Discard; };
        FComponent = FWindow->Designer()->AddComponent(vcl::FindClass("TANICursorList"), QPoint(120, 80));
        FWindow->show();
        // The window manager frames the window once it manages it.
        QElapsedTimer clock;
        clock.start();
        while ((FWindow->frameGeometry() == FWindow->geometry() || !FWindow->isActiveWindow())
            && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        Settle(300);
    }

    void TearDown() override
    {
        designer::SetErrorReporter(nullptr);
        FWindow.reset();
        FPackages.reset();
        vcl::FreeApplication();
        vcl::FreeScreen();
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
        FApplication.reset();
        if (!FPreviousDir.isEmpty())
            QDir::setCurrent(FPreviousDir);
    }

    QPoint Tile() const
    {
        return FWindow->Surface()->mapToGlobal(FWindow->Surface()->TileCentre(FComponent));
    }
    QMenu* FileMenu() const { return FWindow->menuBar()->actions().front()->menu(); }
    QPoint FileTitle() const
    {
        QMenuBar* bar = FWindow->menuBar();
        return bar->mapToGlobal(bar->actionGeometry(bar->actions().front()).center());
    }
    static QWidget* Editor() { return ShownWindowTitled(QStringLiteral("ANICursorList editor")); }
    // The close box that openbox draws at the right end of the title bar, a square as high as
    // the bar less its margins.
    static void ClickCloseBox()
    {
        QWidget* editor = Editor();
        QRect frame = editor->frameGeometry();
        int title = editor->geometry().top() - frame.top();
        ClickAt(QPoint(frame.right() - title / 2 - 2, frame.top() + title / 2));
    }
    static void ClickClose()
    {
        for (QPushButton* button : Editor()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                ClickAt(CentreOf(button));
    }

    // Opens the editor by a double-click on the component, and closes it as given.
    void EditorRound(
        std::vector<TScenario::TStep>& steps, const QString& how, const std::function<void()>& close)
    {
        steps.push_back({ QStringLiteral("a double-click on the component opens the editor"),
            [this] { ClickAt(Tile(), 1, 2); }, [] { return Editor() != nullptr; } });
        steps.push_back(
            { QStringLiteral("the editor closes by ") + how, close, [] { return Editor() == nullptr; } });
    }
    void MenusAnswer(std::vector<TScenario::TStep>& steps, const QString& after)
    {
        steps.push_back({ QStringLiteral("a click on File opens its menu, after ") + after,
            [this] { ClickAt(FileTitle()); }, [this] { return OpenMenu() == FileMenu(); } });
        steps.push_back(
            { QStringLiteral("Escape closes the File menu"), [] { Key(QStringLiteral("Escape")); },
                [] { return QApplication::activePopupWidget() == nullptr; } });
        steps.push_back(
            { QStringLiteral("a right-click on the component opens its context menu, after ") + after,
                [this] { ClickAt(Tile(), 3); },
                [] { return MenuOffers(OpenMenu(), QStringLiteral("Cursorlist editor...")); } });
        steps.push_back(
            { QStringLiteral("Escape closes the context menu"), [] { Key(QStringLiteral("Escape")); },
                [] { return QApplication::activePopupWidget() == nullptr; } });
    }

    TXDisplay FDisplay;
    QTemporaryDir FDir;
    QString FPictures;
    QString FPreviousDir;
    QStringList FErrors;
    std::unique_ptr<QApplication> FApplication;
    std::unique_ptr<designer::TPackageHost> FPackages;
    std::unique_ptr<designer::TMainWindow> FWindow;
    vcl::TComponent* FComponent = nullptr;
};

TEST_F(DesignerXInput, TheMainWindowAnswersTheMouseAfterTheEditorCloses)
{
    std::vector<TScenario::TStep> steps;
    MenusAnswer(steps, QStringLiteral("nothing was edited"));
    EditorRound(steps, QStringLiteral("its Close button"), ClickClose);
    MenusAnswer(steps, QStringLiteral("the editor was closed by its Close button"));
    EditorRound(steps, QStringLiteral("the close box of its frame"), ClickCloseBox);
    MenusAnswer(steps, QStringLiteral("the editor was closed by the close box of its frame"));
    // The window manager's own close (its key), which asks the window to close as its close box does.
    EditorRound(
        steps, QStringLiteral("the window manager's close key"), [] { Key(QStringLiteral("alt+F4")); });
    MenusAnswer(steps, QStringLiteral("the editor was closed by the window manager's key"));
    EditorRound(steps, QStringLiteral("its Close button, once more"), ClickClose);
    TScenario scenario(std::move(steps), FPictures);
    QString failed = scenario.Run();
    EXPECT_TRUE(failed.isEmpty()) << "not seen: " << failed.toStdString();
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesignerXInput, SaveAsGivesANameWithoutExtensionTheFormsExtension)
{
    auto saveAs = [this](const QString& name, bool allFiles = false) {
        std::vector<TScenario::TStep> steps;
        steps.push_back({ QStringLiteral("a click on File opens its menu"), [this] { ClickAt(FileTitle()); },
            [this] { return OpenMenu() == FileMenu(); } });
        steps.push_back({ QStringLiteral("a click on Save As opens the file dialog"),
            [this] {
                QAction* action = FWindow->Action(QStringLiteral("FileSaveAs"));
                ClickAt(FileMenu()->mapToGlobal(FileMenu()->actionGeometry(action).center()));
            },
            [] { return ShownWindowOf<QFileDialog>() != nullptr; } });
        if (allFiles) {
            steps.push_back({ QStringLiteral("a click on the file types opens their list"),
                [] {
                    ClickAt(CentreOf(ShownWindowOf<QFileDialog>()->findChild<QComboBox*>(
                        QStringLiteral("fileTypeCombo"))));
                },
                [] { return QApplication::activePopupWidget() != nullptr; } });
            steps.push_back({ QStringLiteral("the keys choose All files"),
                [] {
                    Key(QStringLiteral("Down"));
                    Key(QStringLiteral("Return"));
                },
                [] {
                    QFileDialog* dialog = ShownWindowOf<QFileDialog>();
                    return dialog != nullptr
                        && dialog->selectedNameFilter() == QStringLiteral("All files (*)")
                        && QApplication::activePopupWidget() == nullptr;
                } });
        }
        steps.push_back({ QStringLiteral("the name typed saves the form"),
            [name] {
                ClickAt(CentreOf(
                    ShownWindowOf<QFileDialog>()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))));
                Key(QStringLiteral("ctrl+a"));
                XInput({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), name });
                Key(QStringLiteral("Return"));
            },
            [] { return ShownWindowOf<QFileDialog>() == nullptr; } });
        TScenario scenario(std::move(steps), FPictures);
        return scenario.Run();
    };
    QString failed = saveAs(QStringLiteral("plain"));
    ASSERT_TRUE(failed.isEmpty()) << "not seen: " << failed.toStdString();
    EXPECT_EQ(FWindow->Designer()->FileName().toStdString(),
        FDir.filePath(QStringLiteral("plain.dfm")).toStdString());
    EXPECT_TRUE(QFileInfo::exists(FDir.filePath(QStringLiteral("plain.dfm"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("plain"))));
    // A name that has an extension of its own keeps it.
    failed = saveAs(QStringLiteral("other.form"));
    ASSERT_TRUE(failed.isEmpty()) << "not seen: " << failed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(FDir.filePath(QStringLiteral("other.form"))));
    // Under "All files" a name is kept as typed.
    failed = saveAs(QStringLiteral("bare"), true);
    ASSERT_TRUE(failed.isEmpty()) << "not seen: " << failed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(FDir.filePath(QStringLiteral("bare"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("bare.dfm"))));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
