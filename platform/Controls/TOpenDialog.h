#pragma once

#include "platform/Classes/TComponent.h"

#include <string>
#include <vector>

namespace vcl {

class TClassInfo;

enum class TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks
};
using TOpenOptions = TSet<TOpenOption>;
using enum TOpenOption;

// The file-open dialog, a component not shown on its form. Execute runs it modally through
// the backend; when the user confirms, Files holds the chosen names in the dialog's order and
// FileName the first of them.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    std::string ClassName() const override { return "TOpenDialog"; }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    // Pairs of description and pattern separated by '|': "Animated cursors|*.ani".
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& value) { FFilter = value; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& value) { FDefaultExt = value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& value) { FInitialDir = value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions value) { FOptions = value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    const std::vector<std::string>& Files() const { return FFiles; }

    bool Execute();

private:
    std::string FTitle;
    std::string FFilter;
    std::string FDefaultExt;
    std::string FInitialDir;
    TOpenOptions FOptions { ofHideReadOnly };
    std::string FFileName;
    std::vector<std::string> FFiles;
};

const TClassInfo& TOpenDialogClass();

} // namespace vcl
