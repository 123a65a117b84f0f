#pragma once

// The package Pellmoor: its main unit's entry routines, which the host calls by name. They are
// exported under these unit-qualified names and, for a host that looks for the plain names, as
// Initialize, Finalize and GetPackageInfoTable.

#include "platform/Packages/Modules.h"
#include "platform/Packages/PackageInfo.h"

namespace Pellmoor {

// Runs the package start over the unit table: each unit's initialisation, in table order.
void Initialize();
// Runs the package end over the unit table: each unit's finalisation, in reverse order.
void Finalize();
// The unit table: the start-up unit, the platform units that the package's units use, then
// ANICursorListDlg and ANICursorList.
const vcl::TPackageInfoTable* GetPackageInfoTable();

// The resources compiled into the package (made at build time).
const vcl::TResourceTable& PackageResources();
// The package's entry in the platform's module list, filled by the library entry.
vcl::TModule& PackageModule();

} // namespace Pellmoor
