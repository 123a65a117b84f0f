/*
 * Runs the backend's file-open dialog from the component's properties. Execute copies them into a
 * request, with the filter string split into pairs by ParseFilter, and stores the chosen names if
 * the backend reports success. The class is registered so that its properties can be set by name.
 */
#include "platform/Controls/TOpenDialog.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Widgetset.h"

namespace vcl {

TOpenDialog::TOpenDialog(TComponent* owner)
    : TComponent(owner)
{
}

// Splits at each bar, then joins the parts two by two. "Animated cursors|*.ani" has its bar at 16,
// so the parts are characters 0 to 15 and those from 17 on, which make one pair.
static std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The test allows start to equal the size, so "A|" still yields an empty second part and the
    // pair is kept. An empty filter gives no parts.
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> filters;
    // A last description without a pattern is dropped: three parts give one pair.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.emplace_back(parts[i], parts[i + 1]);
    return filters;
}

bool TOpenDialog::Execute()
{
    TOpenFileRequest request;
    request.Title = FTitle;
    request.Filters = ParseFilter(FFilter);
    request.DefaultExt = FDefaultExt;
    request.InitialDir = FInitialDir;
    request.FileName = FFileName;
    request.MultiSelect = FOptions.Contains(ofAllowMultiSelect);
    request.PathMustExist = FOptions.Contains(ofPathMustExist);
    request.FileMustExist = FOptions.Contains(ofFileMustExist);
    request.HideReadOnly = FOptions.Contains(ofHideReadOnly);
    // The names are collected in a local list, so a cancelled dialog leaves FFiles and FFileName
    // as they were.
    std::vector<std::string> files;
    if (!Widgetset().OpenFileDialog(request, files))
        return false;
    FFiles = std::move(files);
    FFileName = FFiles.empty() ? std::string() : FFiles.front();
    return true;
}

const TClassInfo& TOpenDialogClass()
{
    static const TClassInfo info(
        "TOpenDialog", &TComponentClass(), [](TComponent* owner) { return new TOpenDialog(owner); },
        [](TClassInfo& c) {
            c.String<TOpenDialog>("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
            c.String<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
            c.String<TOpenDialog>("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
            c.String<TOpenDialog>("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
            // The names stand in the order in which TOpenOption declares its values. Keep the two
            // lists in step.
            c.Set<TOpenDialog, TOpenOption>("Options",
                { "ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
                    "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
                    "ofFileMustExist", "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn",
                    "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames", "ofOldStyleDialog",
                    "ofNoDereferenceLinks" },
                &TOpenDialog::Options, &TOpenDialog::SetOptions, TOpenOptions { ofHideReadOnly });
            c.String<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
        });
    return info;
}

static const TClassRegistrar Registrar(TOpenDialogClass);

} // namespace vcl
