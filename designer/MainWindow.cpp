/*
 * Builds the designer window and turns its menu commands into calls on one form designer. A class
 * armed in the palette is handed to the surface, and a drop there disarms the palette; the
 * designer's change signals come back as a new window title. File New, File Open and closing the
 * window pass through SaveChangesFirst, which can stop them. Errors raised while a form is opened,
 * saved or written for a run are shown to the user and become a false or null result. Run writes
 * the form to a temporary file that lives as long as the window and starts a separate program on
 * it.
 */
#include "designer/MainWindow.h"

#include "designer/ComponentPalette.h"
#include "designer/DesignSurface.h"
#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"
#include "designer/ObjectInspector.h"
#include "designer/PackageHost.h"
#include "designer/PackagesDialog.h"

#include "platform/Classes/TClassInfo.h"

#include "platform/Classes/TStream.h"
#include "platform/qt/QtAnsi.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace designer {

namespace {

QString ErrorText(const std::exception& error)
{
    return vcl::AnsiToQString(error.what());
}

} // namespace

TMainWindow::TMainWindow(TPackageHost* packages, QWidget* parent)
    : QMainWindow(parent)
    , FPackages(packages)
    , FDesigner(new TFormDesigner)
    , FPalette(new TComponentPalette)
{
    setObjectName(QStringLiteral("DesignerWindow"));
    FDesigner->setParent(this);
    FSurface = new TDesignSurface(FDesigner);
    FInspector = new TObjectInspector(FDesigner);
    // These three defaults show dialogs. The commands look the members up when they run, so a
    // function assigned after construction takes effect at once.
    AskSaveChanges = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Designer"), question,
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    };
    ChooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Open Form"), QString(), QStringLiteral("Forms (*.dfm);;All files (*)"));
    };
    ChooseSaveFile = [this] { return AskSaveFileName(); };
    RunnerProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/runform");

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    FPointer = new QToolButton;
    FPointer->setObjectName(QStringLiteral("PointerButton"));
    FPointer->setText(QStringLiteral("\u2196"));
    FPointer->setToolTip(QStringLiteral("Select"));
    FPointer->setFixedSize(30, 30);
    FPointer->setAutoRaise(true);
    FPointer->setCheckable(true);
    FPointer->setChecked(true);
    top->addWidget(FPointer, 0, Qt::AlignBottom);
    top->addWidget(FPalette, 1);
    FPalette->setFixedHeight(62);
    layout->addLayout(top);
    auto* splitter = new QSplitter;
    splitter->addWidget(FInspector);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("FormArea"));
    scroll->setWidget(FSurface);
    scroll->setWidgetResizable(true);
    splitter->addWidget(scroll);
    // Index 1 is the form area: it takes the extra width when the window grows, while the
    // inspector keeps about the 220 it starts with.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 220, 560 });
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    BuildMenus();
    statusBar();
    resize(820, 560);

    connect(FPointer, &QToolButton::clicked, this, [this] {
        FPalette->Disarm();
        FSurface->SetArmedClass(nullptr);
        // The click has already toggled the checkable button, so one that was down is now up; it
        // is put down again because no class is armed.
        FPointer->setChecked(true);
    });
    connect(FPalette, &TComponentPalette::ClassArmed, this, [this](const vcl::TClassInfo* componentClass) {
        FSurface->SetArmedClass(componentClass);
        // A null class means that nothing is armed, and only then is the pointer down.
        FPointer->setChecked(componentClass == nullptr);
    });
    connect(FSurface, &TDesignSurface::ComponentDropped, this, [this] {
        FPalette->Disarm();
        FPointer->setChecked(true);
    });
    // UpdateTitle reads the state from the designer, so the signal's bool is dropped. FormChanged
    // matters too: without a file the title is the form's own name, which a rename changes.
    connect(FDesigner, &TFormDesigner::ModifiedChanged, this, &TMainWindow::UpdateTitle);
    connect(FDesigner, &TFormDesigner::FormChanged, this, &TMainWindow::UpdateTitle);
    UpdateTitle();
}

// The running process is stopped first, waiting at most two seconds, because the run file it was
// given is removed with the members after this body. Deleting the designer also takes it out of
// the window's children, so Qt does not delete it again.
TMainWindow::~TMainWindow()
{
    if (FRun != nullptr && FRun->state() != QProcess::NotRunning) {
        FRun->kill();
        FRun->waitForFinished(2000);
    }
    // The form's components are the packages' code: they go before the packages do.
    delete FDesigner;
}

void TMainWindow::BuildMenus()
{
    // The object name is what Action finds an entry by. An empty key sequence leaves the entry
    // without a shortcut.
    auto add = [this](QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                   std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("FileNew"), QStringLiteral("&New"), QKeySequence::New, [this] { NewForm(); });
    add(file, QStringLiteral("FileOpen"), QStringLiteral("&Open..."), QKeySequence::Open, [this] {
        // The question comes before the file dialog because OpenForm replaces the form without
        // asking.
        if (!SaveChangesFirst())
            return;
        QString fileName = ChooseOpenFile();
        if (!fileName.isEmpty())
            OpenForm(fileName);
    });
    add(file, QStringLiteral("FileSave"), QStringLiteral("&Save"), QKeySequence::Save, [this] { Save(); });
    add(file, QStringLiteral("FileSaveAs"), QStringLiteral("Save &As..."), QKeySequence::SaveAs, [this] {
        QString fileName = ChooseSaveFile();
        if (!fileName.isEmpty())
            SaveAs(fileName);
    });
    file->addSeparator();
    // Goes through closeEvent, so Exit asks about unsaved changes just as the window's close
    // button does.
    add(file, QStringLiteral("FileExit"), QStringLiteral("E&xit"), QKeySequence::Quit, [this] { close(); });
    QMenu* component = menuBar()->addMenu(QStringLiteral("&Component"));
    add(component, QStringLiteral("ComponentInstallPackages"), QStringLiteral("Install &Packages..."),
        QKeySequence(), [this] { ShowPackages(); });
    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    add(run, QStringLiteral("RunRun"), QStringLiteral("&Run"), QKeySequence(Qt::Key_F9),
        [this] { RunForm(); });
}

QString TMainWindow::AskSaveFileName()
{
    const QString forms = QStringLiteral("Forms (*.dfm)");
    QFileDialog dialog(this, QStringLiteral("Save Form As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The first filter is chosen at the start and filterSelected tells only of later changes, so
    // the suffix is also set once directly. With it, "Main" becomes "Main.dfm".
    dialog.setNameFilters({ forms, QStringLiteral("All files (*)") });
    // A name typed without an extension gets the forms' one while their filter is chosen (the
    // dialog asks before replacing the file of the whole name); under "All files" it stays as typed.
    dialog.setDefaultSuffix(QStringLiteral("dfm"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, forms](const QString& filter) {
        dialog.setDefaultSuffix(filter == forms ? QStringLiteral("dfm") : QString());
    });
    if (!FDesigner->FileName().isEmpty())
        dialog.selectFile(FDesigner->FileName());
    else
        dialog.selectFile(QStringLiteral("Form1.dfm"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// The search goes down through the menu bar into its menus, whose children the actions are; an
// unknown name gives null.
QAction* TMainWindow::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TMainWindow::UpdateTitle()
{
    QString name = FDesigner->FileName().isEmpty() ? vcl::AnsiToQString(FDesigner->Form()->Name())
                                                   : QFileInfo(FDesigner->FileName()).fileName();
    // Qt shows the [*] as an asterisk while the window is marked modified and as nothing
    // otherwise. A changed form named Form1 without a file therefore begins the title with
    // "Form1*".
    setWindowTitle(name + QStringLiteral("[*] - Pellmoor Designer"));
    setWindowModified(FDesigner->IsModified());
    statusBar()->showMessage(FDesigner->IsModified() ? QStringLiteral("Modified") : QString());
}

// True means that the caller may discard the current form.
bool TMainWindow::SaveChangesFirst()
{
    if (!FDesigner->IsModified())
        return true;
    QString name = FDesigner->FileName().isEmpty() ? vcl::AnsiToQString(FDesigner->Form()->Name())
                                                   : QFileInfo(FDesigner->FileName()).fileName();
    switch (AskSaveChanges(QStringLiteral("Save changes to %1?").arg(name))) {
    case QMessageBox::Save:
        // A failed save, or a file dialog cancelled on the way, gives false as well, so the form
        // stays.
        return Save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TMainWindow::NewForm()
{
    if (!SaveChangesFirst())
        return false;
    FDesigner->NewForm();
    return true;
}

// Does not ask about unsaved changes: a caller that wants to keep them calls SaveChangesFirst
// beforehand.
bool TMainWindow::OpenForm(const QString& fileName)
{
    try {
        FDesigner->OpenForm(fileName);
    } catch (const std::exception& error) {
        ReportError(this, ErrorText(error));
        return false;
    }
    return true;
}

bool TMainWindow::Save()
{
    if (FDesigner->FileName().isEmpty()) {
        QString fileName = ChooseSaveFile();
        // An empty name means the choice was cancelled; SaveAs is then not reached and the result
        // is false.
        return !fileName.isEmpty() && SaveAs(fileName);
    }
    return SaveAs(FDesigner->FileName());
}

bool TMainWindow::SaveAs(const QString& fileName)
{
    try {
        FDesigner->SaveForm(fileName);
    } catch (const std::exception& error) {
        ReportError(this, ErrorText(error));
        return false;
    }
    // Saving an unchanged form under another name changes the title though the modified flag stays
    // the same, so the title is set here directly.
    UpdateTitle();
    return true;
}

// Only one form runs at a time: a new run kills the earlier process and deletes its object, so a
// pointer returned before is no longer valid. Null means that the form could not be written; a
// program that fails to start is reported through the signal instead.
QProcess* TMainWindow::RunForm()
{
    if (FRun != nullptr && FRun->state() != QProcess::NotRunning) {
        FRun->kill();
        FRun->waitForFinished(2000);
    }
    delete FRun;
    FRun = nullptr;
    if (FRunFile == nullptr) {
        // Made anew under a name nobody had (and kept open): every run rewrites it through this
        // descriptor, never by its name, which someone may have replaced since.
        auto file
            = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/designer-run-XXXXXX.dfm"));
        if (!file->open()) {
            ReportError(
                this, QStringLiteral("Cannot make a file to run the form from: ") + file->errorString());
            return nullptr;
        }
        // Kept only once it is open, so after a failure the next run tries to make the file again.
        FRunFile = std::move(file);
    }
    try {
        // The form is written to memory first, so an error while streaming it leaves the run file
        // untouched.
        vcl::TMemoryStream bytes;
        FDesigner->WriteForm(&bytes);
        auto size = static_cast<qint64>(bytes.Size());
        // Without the truncation a form of 900 bytes written over one of 1200 would keep 300 old
        // bytes at its end. The flush is needed because the other process reads the file itself
        // and cannot see what is still in Qt's buffer.
        if (!FRunFile->resize(0) || !FRunFile->seek(0)
            || FRunFile->write(reinterpret_cast<const char*>(bytes.Memory()), size) != size
            || !FRunFile->flush())
            throw vcl::EWriteError("Cannot write file \"" + vcl::QStringToAnsi(FRunFile->fileName())
                + "\": " + vcl::QStringToAnsi(FRunFile->errorString()));
    } catch (const std::exception& error) {
        ReportError(this, ErrorText(error));
        return nullptr;
    }
    FRun = new QProcess(this);
    FRun->setObjectName(QStringLiteral("RunningForm"));
    // The program's error output goes straight to the designer's own; its standard output stays
    // readable through the returned process.
    FRun->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Connected before the start so that an early failure is not missed. Other errors are passed
    // over, since killing the form for the next run arrives here as a crash.
    connect(FRun, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ReportError(this,
                QStringLiteral("Cannot run the form: ") + RunnerProgram + QStringLiteral(": ")
                    + FRun->errorString());
    });
    FRun->start(RunnerProgram, RunnerArguments + QStringList { FRunFile->fileName() });
    return FRun;
}

void TMainWindow::ShowPackages()
{
    TPackagesDialog dialog(FPackages, this);
    // Asked before a package is unloaded: components on the form run that package's code, which
    // would be gone from under them.
    dialog.SetRemoveCheck([this](vcl::HMODULE module, QString& reason) {
        if (!FDesigner->UsesModule(module))
            return true;
        reason = QStringLiteral("The package is used by the form being designed; remove its components or "
                                "start a new form first.");
        return false;
    });
    connect(&dialog, &TPackagesDialog::PackagesChanged, this, &TMainWindow::PackagesChanged);
    // The dialog lives on the stack, so the pointer holds only while exec runs and is cleared
    // before the dialog goes.
    FPackagesDialog = &dialog;
    dialog.exec();
    FPackagesDialog = nullptr;
}

void TMainWindow::PackagesChanged()
{
    // The armed class may belong to a package that has just been unloaded, so the surface lets go
    // of it before the palette is rebuilt and anything repaints.
    FSurface->SetArmedClass(nullptr);
    FPointer->setChecked(true);
    FPalette->Rebuild();
    FInspector->Refresh();
    FSurface->update();
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // An ignored event leaves the window open, with the form as it was.
    if (SaveChangesFirst())
        event->accept();
    else
        event->ignore();
}

} // namespace designer
