/*
 * Shows the host's packages in a list and lets the user add or remove them. The host owns the
 * packages and the dialog keeps no copy: after each successful change Fill rebuilds the list, and
 * then PackagesChanged is emitted for the listeners. Row i of the list is element i of the host's
 * vector, which is how a selected row becomes a package.
 */
#include "designer/PackagesDialog.h"

#include "designer/ErrorReport.h"
#include "designer/PackageHost.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace designer {

TPackagesDialog::TPackagesDialog(TPackageHost* packages, QWidget* parent)
    : QDialog(parent)
    , FPackages(packages)
    , FList(new QListWidget)
    , FRemove(new QPushButton(QStringLiteral("&Remove")))
{
    setObjectName(QStringLiteral("PackagesDialog"));
    setWindowTitle(QStringLiteral("Installed Packages"));
    // The default file chooser; a cancelled dialog returns an empty string, which the Add button's
    // handler ignores.
    ChoosePackageFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Add Design Package"), QString(), QStringLiteral("Packages (*.so)"));
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Design packages:")));
    FList->setObjectName(QStringLiteral("PackageList"));
    FList->setMinimumSize(460, 160);
    layout->addWidget(FList);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add..."));
    add->setObjectName(QStringLiteral("AddButton"));
    FRemove->setObjectName(QStringLiteral("RemoveButton"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(add);
    buttons->addWidget(FRemove);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        QString fileName = ChoosePackageFile();
        if (!fileName.isEmpty())
            AddPackage(fileName);
    });
    connect(FRemove, &QPushButton::clicked, this, [this] { RemovePackage(FList->currentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(FList, &QListWidget::currentRowChanged, this, [this](int row) { FRemove->setEnabled(row >= 0); });
    // Runs last, since it fills the list and sets the state of the Remove button.
    Fill();
}

void TPackagesDialog::Fill()
{
    FList->clear();
    for (const auto& package : FPackages->Packages()) {
        // The description comes as UTF-8 from its UTF-16 resource.
        QString description = QString::fromStdString(
            package->Description().empty() ? package->Name() : package->Description());
        auto* item = new QListWidgetItem(
            description + QStringLiteral("\n    ") + QString::fromStdString(package->FileName()));
        item->setToolTip(QString::fromStdString(package->FileName()));
        FList->addItem(item);
    }
    // Set here directly as well, because a refill need not change the current row and so need not
    // send the signal.
    FRemove->setEnabled(FList->currentRow() >= 0);
}

bool TPackagesDialog::AddPackage(const QString& fileName)
{
    try {
        // The list is refilled and the signal emitted after a successful load; on failure neither
        // happens.
        FPackages->Add(fileName.toStdString());
    } catch (const std::exception& error) {
        ReportError(this, QString::fromStdString(error.what()));
        return false;
    }
    Fill();
    emit PackagesChanged();
    return true;
}

bool TPackagesDialog::RemovePackage(int row)
{
    const auto& packages = FPackages->Packages();
    // The current row is -1 when nothing is selected, so the range is tested before indexing.
    if (row < 0 || row >= static_cast<int>(packages.size()))
        return false;
    vcl::TPackage* package = packages[row].get();
    QString reason;
    // Asked while the package is still loaded, since its module handle is passed on. With no check
    // set, removal goes ahead.
    if (FRemoveCheck && !FRemoveCheck(package->Module(), reason)) {
        ReportError(this, reason);
        return false;
    }
    // Destroys the package: the pointer must not be used after this line.
    FPackages->Remove(package);
    Fill();
    emit PackagesChanged();
    return true;
}

} // namespace designer
