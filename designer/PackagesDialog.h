#pragma once

// Component > Install Packages: the installed packages with their descriptions; adding one
// loads it at once, removing one unloads it.

#include "platform/Windows/Modules.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace designer {

class TPackageHost;

class TPackagesDialog : public QDialog {
    Q_OBJECT
public:
    // canRemove says whether a package may go now, and why not when it may not.
    using TRemoveCheck = std::function<bool(vcl::HMODULE module, QString& reason)>;
    TPackagesDialog(TPackageHost* packages, QWidget* parent = nullptr);

    QListWidget* List() const { return FList; }
    // Loads the package file; false (the error reported) when it cannot be loaded.
    bool AddPackage(const QString& fileName);
    // Unloads the package of that row unless the check refuses it.
    bool RemovePackage(int row);
    void SetRemoveCheck(TRemoveCheck check) { FRemoveCheck = std::move(check); }
    // Asks for a package file; the tests answer instead.
    std::function<QString()> ChoosePackageFile;

signals:
    // A package came or went: the palette is rebuilt.
    void PackagesChanged();

private:
    void Fill();

    TPackageHost* FPackages;
    QListWidget* FList;
    QPushButton* FRemove;
    TRemoveCheck FRemoveCheck;
};

} // namespace designer
