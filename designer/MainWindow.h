#pragma once

// The designer's main window: menus, the component palette, the object inspector and the form
// being designed; File New, Open, Save and Save As of binary form streams; Run.

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
class QTemporaryFile;
class QToolButton;

namespace designer {

class TComponentPalette;
class TDesignSurface;
class TFormDesigner;
class TObjectInspector;
class TPackageHost;
class TPackagesDialog;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(TPackageHost* packages, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TFormDesigner* Designer() const { return FDesigner; }
    TDesignSurface* Surface() const { return FSurface; }
    TComponentPalette* Palette() const { return FPalette; }
    TObjectInspector* Inspector() const { return FInspector; }
    QAction* Action(const QString& name) const;

    bool NewForm();
    bool OpenForm(const QString& fileName);
    bool Save();
    bool SaveAs(const QString& fileName);
    // Runs the form outside design mode in a program of its own; the process while it runs.
    QProcess* RunForm();
    void ShowPackages();
    // Rebuilds the palette after packages came or went.
    void PackagesChanged();

    // What asks the user; the tests answer instead.
    std::function<QMessageBox::StandardButton(const QString& question)> AskSaveChanges;
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;
    // The program that runs a form, and arguments put before the form's file name.
    QString RunnerProgram;
    QStringList RunnerArguments;
    // Opened by ShowPackages, kept for the tests while it is open.
    TPackagesDialog* PackagesDialog() const { return FPackagesDialog; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    // The file dialog of Save As: the chosen file's name, empty when cancelled.
    QString AskSaveFileName();
    void UpdateTitle();
    // Asks before changes are lost: false when the user cancels or saving failed.
    bool SaveChangesFirst();

    TPackageHost* FPackages;
    TFormDesigner* FDesigner;
    TComponentPalette* FPalette;
    // The palette's selection tool, down while no component class is armed.
    QToolButton* FPointer = nullptr;
    TDesignSurface* FSurface;
    TObjectInspector* FInspector;
    TPackagesDialog* FPackagesDialog = nullptr;
    QProcess* FRun = nullptr;
    // The form as Run last wrote it for runform; removed with the window.
    std::unique_ptr<QTemporaryFile> FRunFile;
};

} // namespace designer
