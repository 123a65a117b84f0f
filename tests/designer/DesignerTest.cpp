// The designer driven as a user drives it: the palette, the form being designed, the inspector,
// the context menu, files, the packages dialog and Run, with the package loaded from the build.
#include "designer/ComponentPalette.h"
#include "designer/DeferredCall.h"
#include "designer/DesignSurface.h"
#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"
#include "designer/MainWindow.h"
#include "designer/ObjectInspector.h"
#include "designer/PackageHost.h"
#include "designer/PackagesDialog.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "platform/qt/QtWidgetset.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using designer::TMainWindow;

namespace {

constexpr const char* PellmoorLibraryPath = PELLMOOR_LIBRARY;
constexpr const char* SampleDirPath = SAMPLE_DIR;

// Waits up to a minute for the program and returns its standard output. A program that crashed
// gives the exit code -1, which cannot be taken for the 0 or 1 that the tests compare with.
// Standard error is kept apart and replaces the old text of errors, so one string can serve
// several runs in a row.
QString RunProgram(
    const QString& program, const QStringList& arguments, int* exitCode, QString* errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors != nullptr)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

// Each test gets its own package host and main window from init and loses them in cleanup; the
// widgetset, the error reporter and the temporary folder last for the whole run. What would stop
// for a user is answered by hooks on the window or by deferred calls that run inside the modal
// loop. Errors and questions are collected in lists for the tests to count.
class DesignerTest : public QObject {
    Q_OBJECT

private:
    // The window is given a bare pointer to the host, so the host has to outlive it. Members are
    // destroyed in reverse order, so this order keeps to that rule even when cleanup has not run.
    std::unique_ptr<designer::TPackageHost> FPackages;
    std::unique_ptr<TMainWindow> FWindow;
    // Filled by the reporter that initTestCase installs, and emptied before each test. Counts in a
    // test therefore add up from its start, unless the test clears the list itself.
    QStringList FErrors;
    QStringList FQuestions;
    // Read at the moment a question is asked, so a test can change it between two actions. Only
    // the first test starts with Cancel: cleanup leaves Discard behind and init does not set it
    // back, so a test that needs a certain answer has to set it.
    QMessageBox::StandardButton FAnswer = QMessageBox::Cancel;
    QTemporaryDir FDir;
    // Three calls, because they overlap: while the call for the editor dialog waits, the one for
    // the context menu runs, and the one for the file dialog is started from inside the editor
    // dialog's call.
    designer::TDeferredCall FWhenModal;
    designer::TDeferredCall FInDialog;
    designer::TDeferredCall FInFileDialog;

    // The text is compared as it is set, with the ampersand of its shortcut: "&Add" is found and
    // "Add" is not. Null if no button has the text.
    static QPushButton* ButtonOf(QWidget* window, const QString& text)
    {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Runs check once the next modal loop (a menu, a dialog) has started.
    void WhenModal(std::function<void()> check) { FWhenModal.Start(50, std::move(check)); }

    designer::TDesignSurface* Surface() const { return FWindow->Surface(); }
    designer::TFormDesigner* Designer() const { return FWindow->Designer(); }

    // Places a component as a user does: the first click arms the class in the palette, the second
    // drops it. The result is read from the selection, so it relies on the dropped component being
    // selected. The component's position is not the point clicked: a click at (100, 80) gives (80,
    // 64), one at (60, 60) gives (40, 40).
    vcl::TComponent* Drop(QPoint at)
    {
        QToolButton* button = FWindow->Palette()->ButtonOf(QStringLiteral("TANICursorList"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, at);
        return Designer()->Selected();
    }

    // Types text into the value cell of the named row and commits it with Return. QVERIFY leaves
    // only the function it stands in, so after a failure here it is recorded and the calling test
    // goes on.
    void EditCell(QTableWidget* table, const QString& name, const QString& text)
    {
        int row = FWindow->Inspector()->RowOf(table, name);
        QVERIFY2(row >= 0, qPrintable(name));
        FWindow->Inspector()->setCurrentWidget(table);
        QTableWidgetItem* item = table->item(row, 1);
        // The editor of an earlier edit goes first, so that the one opened now is the only one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        table->setCurrentItem(item);
        table->editItem(item);
        auto* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        // With the old value selected, the typed text replaces it and is not added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell is committed from the event loop, and the inspector refreshed after that: each
        // pass handles what the one before it posted.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

    // A missing row gives a text that no value in these tests has, so a comparison fails with a
    // readable message and no null item is touched.
    QString Cell(QTableWidget* table, const QString& name) const
    {
        int row = FWindow->Inspector()->RowOf(table, name);
        return row >= 0 ? table->item(row, 1)->text() : QStringLiteral("(no row)");
    }

    // The component's context menu, opened by a right click; chosen is triggered, if given.
    QStringList OpenContextMenu(vcl::TComponent* component, const QString& chosen = QString())
    {
        QStringList texts;
        // Scheduled before the event is sent: the menu runs its own loop inside sendEvent, and
        // code after that call is not reached until the menu has closed. For the same reason the
        // lambda may use texts and chosen by reference.
        WhenModal([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QAction* choice = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                texts << action->text();
                if (action->text() == chosen)
                    choice = action;
            }
            // The item is chosen with the keyboard, as a user can. Without a match the menu has to
            // be closed here, or its loop would go on waiting and this function would not return.
            if (choice != nullptr) {
                menu->setActiveAction(choice);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        // The event carries the same point twice, in the surface's coordinates and in the
        // screen's.
        QPoint at = Surface()->TileCentre(component);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Surface()->mapToGlobal(at));
        QApplication::sendEvent(Surface(), &event);
        QApplication::processEvents();
        return texts;
    }

    // Has the command line program pack the samples into a form, where their order gives the
    // cursors their indexes. Returns an empty string if the program fails, so callers check for
    // that first. The file name is the same in each call: a later form takes the place of an
    // earlier one.
    QString PackSampleForm(const QStringList& samples)
    {
        QString form = FDir.filePath(QStringLiteral("samples.dfm"));
        QStringList arguments { QStringLiteral("form"), QStringLiteral("pack"), form };
        for (const QString& sample : samples)
            arguments << QString::fromUtf8(SampleDirPath) + QLatin1Char('/') + sample;
        int exitCode = 0;
        RunProgram(QStringLiteral(ANICURSOR_PROGRAM), arguments, &exitCode);
        return exitCode == 0 ? form : QString();
    }

    // A packed sample form with its first bytes "from" made "to", written as name.
    QString PatchedSampleForm(const char* from, const char* to, const QString& name)
    {
        // If packing failed the name is empty, the open fails and the empty result is passed on to
        // the caller.
        QFile packed(PackSampleForm({ QStringLiteral("spinner.ani") }));
        if (!packed.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = packed.readAll();
        // Only the first match is changed. The callers pass a replacement of the same length, such
        // as TANICursorList and TANICursorLisX with 14 characters each, so lengths and sizes
        // stored in the binary form stay right and only the name itself is wrong to its reader.
        qsizetype at = bytes.indexOf(from);
        if (at < 0)
            return {};
        bytes.replace(at, qsizetype(std::strlen(from)), to);
        QFile out(FDir.filePath(name));
        // A short write counts as a failure too, so a cut-off file is not handed to a test as a
        // patched one.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return out.fileName();
    }

    // QTest runs the private slots as the tests.
private slots: // NOLINT(readability-redundant-access-specifiers)
    void initTestCase()
    {
        // Set before init makes the first window. The reporter keeps a pointer to this object, and
        // therefore cleanupTestCase has to take it away again.
        vcl::SetWidgetset(std::make_unique<vcl::TQtWidgetset>());
        designer::SetErrorReporter([this](const QString& text) { FErrors << text; });
        QVERIFY(FDir.isValid());
    }

    void cleanupTestCase()
    {
        // The reporter goes first, as it points to this object. The application and the screen are
        // freed while the Qt widgetset is still set, and only then does the headless one replace
        // it.
        designer::SetErrorReporter(nullptr);
        vcl::FreeApplication();
        vcl::FreeScreen();
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    }

    void init()
    {
        FErrors.clear();
        FQuestions.clear();
        // The host comes before the window, which is built on it. The package is added to the host
        // directly and not through the window's dialog, so the window is told of it by
        // PackagesChanged before a test looks at the palette.
        FPackages = std::make_unique<designer::TPackageHost>();
        FPackages->Add(QString::fromUtf8(PellmoorLibraryPath).toStdString());
        FWindow = std::make_unique<TMainWindow>(FPackages.get());
        FWindow->PackagesChanged();
        // Stands in for a message box that nobody would answer. The question is kept, so tests can
        // check both its text and how often it was asked.
        FWindow->AskSaveChanges = [this](const QString& question) {
            FQuestions << question;
            return FAnswer;
        };
        FWindow->RunnerProgram = QStringLiteral(RUNFORM_PROGRAM);
        FWindow->show();
        // The tests send mouse clicks and open popups, which need a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    // Discard keeps a question asked on the way out from holding the window or writing a file. The
    // window goes before the host, because its form may still hold components whose class comes
    // from the loaded package. With both gone no palette page may be left, or the next test would
    // start with it.
    void cleanup()
    {
        FAnswer = QMessageBox::Discard;
        FWindow.reset();
        FPackages.reset();
        QVERIFY(vcl::PalettePages().empty());
    }

    void paletteShowsThePackagesPageWithItsBitmap()
    {
        designer::TComponentPalette* palette = FWindow->Palette();
        QCOMPARE(palette->count(), 1);
        QCOMPARE(palette->tabText(0), QStringLiteral("Win32"));
        QToolButton* button = palette->ButtonOf(QStringLiteral("TANICursorList"));
        QVERIFY(button != nullptr);
        // Pixels are looked at only after the size is known to be 24 by 24, since column 23 is the
        // last one. Two colours are enough to tell the package's bitmap from an empty or a
        // different icon.
        QImage picture = button->icon().pixmap(24, 24).toImage();
        QCOMPARE(picture.size(), QSize(24, 24));
        QCOMPARE(QColor(picture.pixel(23, 0)), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(QColor(picture.pixel(3, 3)), QColor(0xFF, 0x00, 0x00));
    }

    // Names are numbered from the class name without its T. The lowest free number is taken: with
    // 1 and 2 in use and 1 deleted, the next component is 1 again and not 3.
    void dropsComponentsWithUniqueNames()
    {
        QVERIFY(!FWindow->isWindowModified());
        vcl::TComponent* first = Drop(QPoint(100, 80));
        QVERIFY(first != nullptr);
        QCOMPARE(QString::fromStdString(first->Name()), QStringLiteral("ANICursorList1"));
        QCOMPARE(QString::fromStdString(first->ClassName()), QStringLiteral("TANICursorList"));
        QVERIFY(first->ComponentState().Contains(vcl::csDesigning));
        QCOMPARE(QPoint(first->DesignLeft(), first->DesignTop()), QPoint(80, 64));
        QVERIFY(FWindow->isWindowModified());
        QVERIFY(!FWindow->Palette()->ButtonOf(QStringLiteral("TANICursorList"))->isChecked());
        // The selection tool is down again once the component has been dropped.
        QVERIFY(FWindow->findChild<QToolButton*>(QStringLiteral("PointerButton"))->isChecked());
        vcl::TComponent* second = Drop(QPoint(200, 80));
        QCOMPARE(QString::fromStdString(second->Name()), QStringLiteral("ANICursorList2"));
        Designer()->DeleteComponent(first);
        QCOMPARE(QString::fromStdString(Drop(QPoint(100, 200))->Name()), QStringLiteral("ANICursorList1"));
        // A click without an armed class drops nothing.
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, QPoint(300, 300));
        // Three were dropped and one deleted. The click on the empty place added none, but it did
        // clear the selection.
        QCOMPARE(Designer()->Components().size(), size_t(2));
        QVERIFY(Designer()->Selected() == nullptr);
    }

    void selectsMovesAndDeletesComponents()
    {
        vcl::TComponent* list = Drop(QPoint(60, 60));
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(Designer()->Selected() == nullptr);
        // The press alone has to select the component and fill the inspector, which is checked
        // before the mouse moves.
        QPoint start = Surface()->TileCentre(list);
        QTest::mousePress(Surface(), Qt::LeftButton, {}, start);
        QVERIFY(Designer()->Selected() == list);
        QCOMPARE(Cell(FWindow->Inspector()->PropertiesTable(), QStringLiteral("Name")),
            QStringLiteral("ANICursorList1"));
        // The move is 100 by 48 pixels but the component goes 96 by 48, because positions fall on
        // multiples of 8: 40 + 100 = 140 becomes 136, and 40 + 48 = 88 is one already.
        QPoint target = start + QPoint(100, 48);
        // Made by hand to say that the left button is held down during the move, which is what
        // makes it a drag. The button argument before it is NoButton, as no button changes its
        // state in a move.
        QMouseEvent move(QEvent::MouseMove, target, Surface()->mapToGlobal(target), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Surface(), &move);
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, target);
        QCOMPARE(QPoint(list->DesignLeft(), list->DesignTop()), QPoint(40 + 96, 40 + 48));
        QTest::keyClick(Surface(), Qt::Key_Delete);
        QVERIFY(Designer()->Components().empty());
        QVERIFY(Designer()->Selected() == nullptr);
    }

    void renamesInTheInspectorAndRefusesBadNames()
    {
        vcl::TComponent* first = Drop(QPoint(60, 60));
        vcl::TComponent* second = Drop(QPoint(160, 60));
        QTableWidget* properties = FWindow->Inspector()->PropertiesTable();
        // The component dropped last is the selected one, so this renames second and leaves first
        // alone.
        EditCell(properties, QStringLiteral("Name"), QStringLiteral("Pointers"));
        QCOMPARE(QString::fromStdString(second->Name()), QStringLiteral("Pointers"));
        QCOMPARE(Cell(properties, QStringLiteral("Name")), QStringLiteral("Pointers"));
        Designer()->Select(first);
        // One name that the other component has, one with a space, one that is well formed and on
        // no component here but still refused, and one that starts with a digit.
        for (const QString& bad : { QStringLiteral("Pointers"), QStringLiteral("two words"),
                 QStringLiteral("Form1"), QStringLiteral("1st") }) {
            // Emptied for each name, so that the count below also catches an edit that is reported
            // twice.
            FErrors.clear();
            EditCell(properties, QStringLiteral("Name"), bad);
            QCOMPARE(QString::fromStdString(first->Name()), QStringLiteral("ANICursorList1"));
            QVERIFY2(FErrors.size() == 1,
                qPrintable(bad + QStringLiteral(": ") + FErrors.join(QStringLiteral("; "))));
        }
        QCOMPARE(Cell(properties, QStringLiteral("Name")), QStringLiteral("ANICursorList1"));
        EditCell(properties, QStringLiteral("Tag"), QStringLiteral("42"));
        QCOMPARE(first->Tag(), 42);
        // With second now called Pointers, only the number 1 is in use and 2 is free again.
        QCOMPARE(Designer()->UniqueName("TANICursorList"), std::string("ANICursorList2"));
    }

    // An event is bound by the name of a method, as text. No such method exists in this test, so
    // the name itself has to be shown, saved and read back.
    void bindsAnEventToAMethodName()
    {
        vcl::TComponent* list = Drop(QPoint(60, 60));
        QTableWidget* events = FWindow->Inspector()->EventsTable();
        QCOMPARE(events->rowCount(), 1);
        EditCell(events, QStringLiteral("OnChange"), QStringLiteral("ANICursorList1Change"));
        QCOMPARE(
            QString::fromStdString(list->MethodName("OnChange")), QStringLiteral("ANICursorList1Change"));
        QString file = FDir.filePath(QStringLiteral("event.dfm"));
        QVERIFY(FWindow->SaveAs(file));
        QVERIFY(FWindow->OpenForm(file));
        // Fetched again, because OpenForm has replaced the form that list belonged to. The
        // inspector shows it only after it is selected.
        vcl::TComponent* read = Designer()->Components().at(0);
        QCOMPARE(
            QString::fromStdString(read->MethodName("OnChange")), QStringLiteral("ANICursorList1Change"));
        Designer()->Select(read);
        QCOMPARE(Cell(events, QStringLiteral("OnChange")), QStringLiteral("ANICursorList1Change"));
    }

    // The first call chooses nothing and only collects the texts, the second one picks Delete. The
    // verb of the component's editor comes before the designer's own item.
    void contextMenuOffersTheEditorsVerbs()
    {
        vcl::TComponent* list = Drop(QPoint(60, 60));
        QStringList texts = OpenContextMenu(list);
        QCOMPARE(texts, (QStringList { QStringLiteral("Cursorlist editor..."), QStringLiteral("Delete") }));
        OpenContextMenu(list, QStringLiteral("Delete"));
        QVERIFY(Designer()->Components().empty());
    }

    void savesAndOpensFormsAskingBeforeLosingChanges()
    {
        QString file = FDir.filePath(QStringLiteral("saved.dfm"));
        // Both hooks give the same file, so no file dialog opens and what is saved is what is
        // opened later.
        FWindow->ChooseSaveFile = [&] { return file; };
        FWindow->ChooseOpenFile = [&] { return file; };
        Drop(QPoint(60, 60));
        Drop(QPoint(160, 100));
        FWindow->Action(QStringLiteral("FileSave"))->trigger();
        QVERIFY(!FWindow->isWindowModified());
        // The [*] is Qt's placeholder and stays in the title text; it is drawn as an asterisk only
        // while the window is modified.
        QCOMPARE(FWindow->windowTitle(), QStringLiteral("saved.dfm[*] - Pellmoor Designer"));
        Drop(QPoint(260, 100));
        // Cancel stops FileNew and all three components stay. Discard then lets FileOpen go on,
        // and the third, which was never saved, is gone: the file holds two.
        FAnswer = QMessageBox::Cancel;
        FWindow->Action(QStringLiteral("FileNew"))->trigger();
        QCOMPARE(FQuestions, QStringList { QStringLiteral("Save changes to saved.dfm?") });
        QCOMPARE(Designer()->Components().size(), size_t(3));
        FAnswer = QMessageBox::Discard;
        FWindow->Action(QStringLiteral("FileOpen"))->trigger();
        QCOMPARE(FQuestions.size(), 2);
        std::vector<vcl::TComponent*> components = Designer()->Components();
        QCOMPARE(components.size(), size_t(2));
        QCOMPARE(QString::fromStdString(components[1]->Name()), QStringLiteral("ANICursorList2"));
        // The second component was dropped at (160, 100) and placed at (144, 80), and the file has
        // kept that place.
        QCOMPARE(QPoint(components[1]->DesignLeft(), components[1]->DesignTop()), QPoint(144, 80));
        QVERIFY(components[1]->ComponentState().Contains(vcl::csDesigning));
        QVERIFY(!FWindow->isWindowModified());
        // Unchanged: nothing is asked.
        FWindow->Action(QStringLiteral("FileNew"))->trigger();
        QCOMPARE(FQuestions.size(), 2);
        QVERIFY(Designer()->Components().empty());
        // A file that is no form is refused and the form being designed stays.
        QFile junk(FDir.filePath(QStringLiteral("junk.dfm")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a form");
        junk.close();
        // Gives the refused open something to lose: the one component has to be there afterwards.
        Drop(QPoint(60, 60));
        QVERIFY(!FWindow->OpenForm(junk.fileName()));
        QCOMPARE(FErrors.size(), 1);
        QCOMPARE(Designer()->Components().size(), size_t(1));
        // Saving when asked keeps the changes in the file.
        FAnswer = QMessageBox::Save;
        // The form comes from FileNew, so the hook supplies its file name, which is the file with
        // two components. Reading one component from it afterwards shows that closing the window
        // has written the file anew.
        FWindow->close();
        QCOMPARE(FQuestions.size(), 3);
        QVERIFY(FWindow->OpenForm(file));
        QCOMPARE(Designer()->Components().size(), size_t(1));
    }

    void packagesDialogAddsAndRemovesPackages()
    {
        // This component keeps the package in use, so the first click on Remove has to be refused
        // with an error. Once NewForm has emptied the form, the same click works.
        Drop(QPoint(60, 60));
        bool checked = false;
        // Runs inside the dialog's own loop. A failed check leaves only this lambda, so checked is
        // set near its end to tell the test that every step was reached.
        WhenModal([&] {
            designer::TPackagesDialog* dialog = FWindow->PackagesDialog();
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->List()->count(), 1);
            QVERIFY(
                dialog->List()->item(0)->text().startsWith(QStringLiteral("Marrowvale's ANI components")));
            dialog->List()->setCurrentRow(0);
            QTest::mouseClick(
                dialog->findChild<QPushButton*>(QStringLiteral("RemoveButton")), Qt::LeftButton);
            QCOMPARE(FErrors.size(), 1);
            QCOMPARE(dialog->List()->count(), 1);
            Designer()->NewForm();
            QTest::mouseClick(
                dialog->findChild<QPushButton*>(QStringLiteral("RemoveButton")), Qt::LeftButton);
            QCOMPARE(dialog->List()->count(), 0);
            QVERIFY(vcl::PalettePages().empty());
            // Taking the package out also takes its button out of the palette while the dialog is
            // still open.
            QCOMPARE(FWindow->Palette()->ButtonOf(QStringLiteral("TANICursorList")), nullptr);
            dialog->ChoosePackageFile = [] { return QStringLiteral("/nonexistent/libNothing.so"); };
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("AddButton")), Qt::LeftButton);
            // The second error in all: the first was the refused removal. The list in the dialog
            // is filled again only by the package that does exist.
            QCOMPARE(FErrors.size(), 2);
            QVERIFY(FErrors.last().contains(QStringLiteral("file not found")));
            dialog->ChoosePackageFile = [] { return QString::fromUtf8(PellmoorLibraryPath); };
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("AddButton")), Qt::LeftButton);
            QCOMPARE(dialog->List()->count(), 1);
            QVERIFY(FWindow->Palette()->ButtonOf(QStringLiteral("TANICursorList")) != nullptr);
            checked = true;
            dialog->accept();
        });
        // Does not return until the dialog is accepted, so the checks above have run by then. The
        // drop that follows shows that a package removed and added again is usable.
        FWindow->Action(QStringLiteral("ComponentInstallPackages"))->trigger();
        QVERIFY(checked);
        QVERIFY(Drop(QPoint(60, 60)) != nullptr);
    }

    void runShowsTheFormsCursorsPlaying()
    {
        // The order of the samples decides the indexes in the output below: Hourglass is 0 and
        // Spinner is 1.
        QString form = PackSampleForm({ QStringLiteral("hourglass.ani"), QStringLiteral("spinner.ani") });
        QVERIFY(!form.isEmpty());
        QVERIFY(FWindow->OpenForm(form));
        QString picture = FDir.filePath(QStringLiteral("running.png"));
        // Passed on to the program that Run starts, which writes the picture and ends without a
        // user.
        FWindow->RunnerArguments = { QStringLiteral("--screenshot"), picture };
        FWindow->Action(QStringLiteral("RunRun"))->trigger();
        auto* run = FWindow->findChild<QProcess*>(QStringLiteral("RunningForm"));
        if (run == nullptr)
            QFAIL("Run started no program");
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitCode(), 0);
        QString output = QString::fromUtf8(run->readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("ANICursorList1 [0] Hourglass")), qPrintable(output));
        // The title's en dash, Windows-1252 in the file, reaches the terminal as UTF-8.
        QVERIFY2(
            output.contains(QString::fromUtf8("ANICursorList1 [1] Spinner \u2013 blue")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cursor 0 playing")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cursor 1 playing")), qPrintable(output));
        // A missing or unreadable file gives a null image. Only that a picture was written is
        // checked here, not what it shows.
        QImage image(picture);
        QVERIFY(!image.isNull());
    }

    // One package that loads and one that does not: the first is still described on standard
    // output, the second is named on standard error, and the exit code is 1 for the whole call.
    // With the good package alone it is 0.
    void listPackagesNamesWhatCannotBeLoaded()
    {
        int exitCode = 0;
        QString errors;
        QString output = RunProgram(QStringLiteral(DESIGNER_PROGRAM),
            { QStringLiteral("--list-packages"), QString::fromUtf8(PellmoorLibraryPath),
                QStringLiteral("/nonexistent/libNothing.so") },
            &exitCode, &errors);
        QCOMPARE(exitCode, 1);
        // The listing is compared as a whole, so a change to its wording, order or indentation has
        // to be made here as well.
        QCOMPARE(output,
            QStringLiteral("package ") + QString::fromUtf8(PellmoorLibraryPath)
                + QStringLiteral(
                    "\n  name: Pellmoor (design-only)\n  description: Marrowvale's ANI components\n"
                    "  requires: vcl30\n  units: Pellmoor, ANICursorListDlg, ANICursorList, SysInit\n"
                    "  page Win32: TANICursorList\n"
                    "  editor TANICursorList: TANICursorListEditor, verbs \"Cursorlist editor...\"\n"));
        QCOMPARE(errors, QStringLiteral("designer: /nonexistent/libNothing.so: file not found\n"));
        output = RunProgram(QStringLiteral(DESIGNER_PROGRAM),
            { QStringLiteral("--list-packages"), QString::fromUtf8(PellmoorLibraryPath) }, &exitCode);
        QCOMPARE(exitCode, 0);
    }

    void openingAFormOfAnUnregisteredClassSaysWhatToDo()
    {
        // The class of the form's component is one that no package registers.
        QString form
            = PatchedSampleForm("TANICursorList", "TANICursorLisX", QStringLiteral("unregistered.dfm"));
        QVERIFY(!form.isEmpty());
        // A form with a component is open before the refused one, to show that a failed open
        // leaves it in place.
        Drop(QPoint(60, 60));
        QVERIFY(!FWindow->OpenForm(form));
        QCOMPARE(FErrors.size(), 1);
        // The message names the file, the class and the menu path that helps, and is compared word
        // for word.
        QCOMPARE(FErrors.front(),
            QStringLiteral("Cannot open ") + form
                + QStringLiteral(": it holds a component of class TANICursorLisX, which no installed package "
                                 "registers. Install the package that registers it with Component > Install "
                                 "Packages, then open the form again."));
        QCOMPARE(Designer()->Components().size(), size_t(1));
    }

    void exitWhenPaintedEndsOnARefusedFormWithTheError()
    {
        QString form = PackSampleForm({ QStringLiteral("spinner.ani") });
        QVERIFY(!form.isEmpty());
        // Shared by the runs that should know the class. The folder of packages is left out in
        // each run, so what is registered depends on the --package argument alone.
        const QStringList withPackage { QStringLiteral("--no-packages-folder"), QStringLiteral("--package"),
            QString::fromUtf8(PellmoorLibraryPath), QStringLiteral("--exit-when-painted") };
        int exitCode = 0;
        QString errors;
        // Painted and ended.
        RunProgram(QStringLiteral(DESIGNER_PROGRAM), withPackage + QStringList { form }, &exitCode, &errors);
        QCOMPARE(exitCode, 0);
        // The program puts this prefix before its errors. Other text on standard error, such as a
        // message from Qt, does not fail the test.
        QVERIFY2(!errors.contains(QStringLiteral("designer: ")), qPrintable(errors));
        // Without the package the form's class is unknown.
        RunProgram(QStringLiteral(DESIGNER_PROGRAM),
            { QStringLiteral("--no-packages-folder"), QStringLiteral("--exit-when-painted"), form },
            &exitCode, &errors);
        QCOMPARE(exitCode, 1);
        QVERIFY2(errors.contains(QStringLiteral("designer: Cannot open ") + form), qPrintable(errors));
        // The comma is part of the message, so this matches the full class name and not a longer
        // one that begins with it.
        QVERIFY2(errors.contains(QStringLiteral("class TANICursorList,")), qPrintable(errors));
        // A cursor that the reader refuses: its message box (the platform's) waits for nobody.
        QString refused = PatchedSampleForm("ACON", "ACOX", QStringLiteral("refused.dfm"));
        QVERIFY(!refused.isEmpty());
        QElapsedTimer clock;
        clock.start();
        RunProgram(
            QStringLiteral(DESIGNER_PROGRAM), withPackage + QStringList { refused }, &exitCode, &errors);
        QCOMPARE(exitCode, 1);
        // RunProgram gives up after 60 seconds, so a limit of 30 tells a program that ended by
        // itself from one that sat waiting.
        QVERIFY2(clock.elapsed() < 30000, "the designer waited for an answer");
        // Two errors are expected, one from the cursor's reader and then one that says which
        // property of which component was being read.
        QVERIFY2(
            errors.contains(QStringLiteral("designer: Error reading cursor file\n")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("designer: Error reading ANICursorList1.Cursors")),
            qPrintable(errors));
    }

    // The same refused cursor, but in the mode that writes pictures: it has to end with the error
    // as well, and leave no picture of a form that was not opened.
    void picturesEndOnARefusedFormWithTheError()
    {
        QString refused = PatchedSampleForm("ACON", "ACOX", QStringLiteral("refused-pictures.dfm"));
        QVERIFY(!refused.isEmpty());
        QString pictures = FDir.filePath(QStringLiteral("pictures"));
        int exitCode = 0;
        QString errors;
        QElapsedTimer clock;
        clock.start();
        RunProgram(QStringLiteral(DESIGNER_PROGRAM),
            { QStringLiteral("--no-packages-folder"), QStringLiteral("--package"),
                QString::fromUtf8(PellmoorLibraryPath), QStringLiteral("--screenshots"), pictures, refused },
            &exitCode, &errors);
        QCOMPARE(exitCode, 1);
        QVERIFY2(clock.elapsed() < 30000, "the designer waited for an answer");
        QVERIFY2(
            errors.contains(QStringLiteral("designer: Error reading cursor file\n")), qPrintable(errors));
        QVERIFY(!QFileInfo::exists(pictures + QStringLiteral("/designer.png")));
    }

    void runRewritesItsFileThroughTheDescriptorThatMadeIt()
    {
        Drop(QPoint(60, 60));
        // Ends at once and ignores its arguments. Only the file that RunForm writes for it matters
        // here.
        FWindow->RunnerProgram = QStringLiteral("/bin/true");
        QProcess* run = FWindow->RunForm();
        QVERIFY(run != nullptr);
        // The form's file is the last argument of the runner.
        QString runFile = run->arguments().last();
        QVERIFY(QFileInfo(runFile).fileName().startsWith(QStringLiteral("designer-run-")));
        QVERIFY(run->waitForFinished(10000));
        QFile written(runFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // TPF0 is the signature at the start of a form in its binary format.
        QVERIFY(written.readAll().startsWith("TPF0"));
        written.close();
        // Someone puts a link where the file was: the next run does not write through it.
        QString victim = FDir.filePath(QStringLiteral("victim"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly));
        victimFile.write("untouched");
        victimFile.close();
        QVERIFY(QFile::remove(runFile));
        // The link is made under the run file's name and points at victim. A second run that
        // opened the name for writing would overwrite the text in victim.
        QVERIFY(QFile::link(victim, runFile));
        run = FWindow->RunForm();
        QVERIFY(run != nullptr);
        // The second run uses the same name as the first, so the link really is in its way.
        QCOMPARE(run->arguments().last(), runFile);
        QVERIFY(run->waitForFinished(10000));
        QVERIFY(victimFile.open(QIODevice::ReadOnly));
        QCOMPARE(victimFile.readAll(), QByteArray("untouched"));
        victimFile.close();
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QStringLiteral("; "))));
        // The file's name goes with the window.
        FWindow.reset();
        // exists follows a link and would say no for one that points nowhere, so the link itself
        // is asked about separately. Removing it must not remove victim.
        QVERIFY(!QFileInfo(runFile).exists() && !QFileInfo(runFile).isSymLink());
        QVERIFY(QFileInfo::exists(victim));
        FWindow = std::make_unique<TMainWindow>(FPackages.get());
    }

    void editsCursorsThroughTheContextMenuSavesAndFindsThemAgain()
    {
        vcl::TComponent* list = Drop(QPoint(60, 60));
        QVERIFY(FWindow->isWindowModified());
        QString file = FDir.filePath(QStringLiteral("edited.dfm"));
        // Saving gives the form a file name and clears the modified mark, so a mark found after
        // the dialog can only come from the edit made there.
        QVERIFY(FWindow->SaveAs(file));
        QStringList seen;
        // Inside the editor dialog: Add, where the file dialog is answered as a user answers it,
        // then Close.
        FInDialog.Start(300, [&] {
            // Started before the menu opens. The menu's call comes after 50 ms and chooses the
            // editor, and this one after 300 ms finds the dialog open. If a window is not the
            // expected one the step returns quietly, and its title is then missing from seen.
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr)
                return;
            seen << dialog->windowTitle();
            // Scheduled before Add is clicked, because that click does not return while the file
            // dialog is open. Close is clicked only after the files have been chosen.
            FInFileDialog.Start(300, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (files == nullptr)
                    return;
                seen << files->windowTitle();
                // The names typed below have no path, so they are looked up in this folder.
                files->setDirectory(QString::fromUtf8(SampleDirPath));
                // The object name of the input line in Qt's own file dialog. A native dialog has
                // no such child.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr)
                    return;
                // Several files are given as quoted names with spaces between them.
                QTest::keyClicks(name, QStringLiteral("\"hourglass.ani\" \"spinner.ani\""));
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(ButtonOf(dialog, QStringLiteral("&Add")), Qt::LeftButton);
            QTest::mouseClick(ButtonOf(dialog, QStringLiteral("Close")), Qt::LeftButton);
        });
        OpenContextMenu(list, QStringLiteral("Cursorlist editor..."));
        QCOMPARE(seen,
            (QStringList { QStringLiteral("ANICursorList editor"), QStringLiteral("Add animated cursors") }));
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QStringLiteral("; "))));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The dialog told the designer.
        QVERIFY(FWindow->isWindowModified());
        FWindow->Action(QStringLiteral("FileSave"))->trigger();
        QVERIFY(!FWindow->isWindowModified());
        // Empties the designer first, so the component found after OpenForm was read from the file
        // and is not left over from the edit.
        FWindow->Action(QStringLiteral("FileNew"))->trigger();
        QVERIFY(FWindow->OpenForm(file));
        QCOMPARE(Designer()->Components().size(), size_t(1));
        int exitCode = 0;
        QString listed = RunProgram(QStringLiteral(ANICURSOR_PROGRAM),
            { QStringLiteral("form"), QStringLiteral("list"), file }, &exitCode);
        QCOMPARE(exitCode, 0);
        // The saved file is listed by a separate program, which shows that the cursors are in the
        // file and not only in the designer's memory. Indexes 0 and 1 have to be there, and no
        // index 2.
        QVERIFY2(listed.contains(QStringLiteral("0 size"))
                && listed.contains(QStringLiteral("title \"Hourglass\"")),
            qPrintable(listed));
        QVERIFY2(listed.contains(QStringLiteral("1 size")) && listed.contains(QStringLiteral("Spinner")),
            qPrintable(listed));
        QVERIFY2(!listed.contains(QStringLiteral("2 size")), qPrintable(listed));
        // Run plays what the form read back holds.
        QString picture = FDir.filePath(QStringLiteral("edited-running.png"));
        // The last step of the round trip: cursors added in the dialog, saved and read back are
        // played by the runner, under the same indexes.
        FWindow->RunnerArguments = { QStringLiteral("--screenshot"), picture };
        FWindow->Action(QStringLiteral("RunRun"))->trigger();
        auto* run = FWindow->findChild<QProcess*>(QStringLiteral("RunningForm"));
        if (run == nullptr)
            QFAIL("Run started no program");
        QVERIFY(run->waitForFinished(60000));
        QString output = QString::fromUtf8(run->readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("ANICursorList1 [0] Hourglass")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cursor 0 playing")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cursor 1 playing")), qPrintable(output));
    }
};

// Supplies main with a QApplication and runs the private slots in the order of their declaration.
// The class is declared in a source file, so its moc output has to be included at the end.
QTEST_MAIN(DesignerTest)
#include "DesignerTest.moc"
