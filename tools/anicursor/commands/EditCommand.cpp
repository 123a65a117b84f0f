// anicursor edit: the cursor list editor dialog on a form's cursor list, as a designer opens
// it; the form is written back when the dialog told the designer of a change. With --actions
// the dialog is driven through its own handlers on the headless backend (or Qt offscreen with
// --screenshot), one state line after it is shown and after each action.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/EditActions.h"
#include "tools/anicursor/FormFiles.h"
#include "tools/anicursor/OutputFile.h"

#ifdef ANI_HAVE_QT
#include "platform/qt/QtModule.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace anicursor {

namespace {

using ANICursorList::TANICursorList;
using ANICursorListDlg::TANICursorListEditorDlg;

constexpr const char* EditUsage = "edit FORM.dfm [--actions \"ACTION; ...\" [--screenshot OUT.png]]";

// The designer of the edited form, as far as the dialog sees it.
class TEditDesigner : public vcl::TFormDesigner {
public:
    // The count is shown as modified= in the state lines, and EditForm writes the form only when
    // it is above 0.
    void Modified() override { ++FCount; }
    int Count() const { return FCount; }

private:
    int FCount = 0;
};

// Takes the first list among the form's own components, in their order, or returns null. The form
// keeps ownership, so the pointer is good only while the form lives.
TANICursorList* FindCursorList(vcl::TComponent* form)
{
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* list = dynamic_cast<TANICursorList*>(form->Components(i)))
            return list;
    return nullptr;
}

// Runs the actions inside the dialog's modal loop, each posted after the one before ran.
class TActionRunner {
public:
    // The dialog and designer are held by reference, and posted calls capture this runner, so all
    // three must live until the modal loop has ended.
    TActionRunner(TANICursorListEditorDlg& dialog, const TEditDesigner& designer,
        std::vector<TEditAction> actions, std::string screenshot)
        : FDialog(dialog)
        , FDesigner(designer)
        , FActions(std::move(actions))
        , FScreenshot(std::move(screenshot))
    {
    }

    // Called before ShowModal: the posted call waits until the loop runs, so the "open" line
    // describes a dialog that is already shown.
    void Start()
    {
        vcl::Widgetset().PostCall([this] {
            PrintState("open");
            PostNext();
        });
    }
    // The reason the actions failed; also when the dialog ended before all had run.
    std::string Error() const
    {
        // FNext counts the actions begun. After "close; up" the loop may end before the second one
        // is run; FNext is then 1 and "up" is named here. If its call still runs, RunNext reports
        // the same text itself.
        if (FError.empty() && FNext < FActions.size())
            return "action '" + FActions[FNext].Name + "' comes after the dialog was closed";
        return FError;
    }
    // Whether an action failed on what it worked with (a file that could not be written, say)
    // rather than being wrong for the editor.
    bool Refusal() const { return FRefusal; }

private:
    // Each action gets a call of its own, so the loop can handle what the last one set off before
    // the next begins.
    void PostNext()
    {
        vcl::Widgetset().PostCall([this] { RunNext(); });
    }

    void RunNext()
    {
        if (FNext >= FActions.size())
            return;
        // FNext moves on before the action runs, so Error does not count a failing action as one
        // that never began. The reference stays valid because FActions is not changed after
        // construction.
        const TEditAction& action = FActions[FNext++];
        // A modal result means that an earlier action closed the dialog, even if the loop has not
        // returned yet.
        if (FDialog.ModalResult() != vcl::mrNone) {
            Fail("action '" + action.Name + "' comes after the dialog was closed");
            return;
        }
        try {
            Do(action);
        } catch (const std::exception& error) {
            // Only an exception sets this flag. A failure that Select finds itself leaves it
            // false, so EditForm treats that one as a usage error.
            FRefusal = true;
            Fail("action '" + action.Name + "' failed: " + error.what());
            return;
        }
        // This comes before the check for an error, so that messages shown by an action that
        // failed in Select are still printed.
        ReportShownMessages(action);
        if (!FError.empty())
            return;
        PrintState(action.Name);
        if (FNext < FActions.size()) {
            PostNext();
            return;
        }
        // The picture is taken before the close box below is worked, while an editor that is still
        // open has its window.
        if (!FScreenshot.empty())
            Grab();
        // Without this, a script that does not end by closing the editor would leave ShowModal
        // waiting for ever.
        if (FDialog.ModalResult() == vcl::mrNone)
            vcl::Widgetset().SimulateCloseBox(FDialog.Handle());
    }

    // Works the same controls that a user would, so the dialog's own handlers do the editing. An
    // action name without a branch here does nothing, yet its state line is printed, so a new
    // action needs one.
    void Do(const TEditAction& action)
    {
        vcl::TWidgetset& widgetset = vcl::Widgetset();
        if (action.Name == "add" || action.Name == "cancel-add") {
            // The answer has to be in place before the click, because the click opens the file
            // dialog and needs its result at once.
            ScriptFileDialog(action.Name == "add", action.Files);
            widgetset.SimulateClick(FDialog.ButtonAdd->Handle());
        } else if (action.Name == "select") {
            Select(action.Row);
        } else if (action.Name == "up") {
            widgetset.SimulateClick(FDialog.SpeedButtonUp->Handle());
        } else if (action.Name == "down") {
            widgetset.SimulateClick(FDialog.SpeedButtonDown->Handle());
        } else if (action.Name == "delete") {
            widgetset.SimulateClick(FDialog.ButtonDelete->Handle());
        } else if (action.Name == "close") {
            widgetset.SimulateClick(FDialog.ButtonClose->Handle());
        } else if (action.Name == "close-box") {
            widgetset.SimulateCloseBox(FDialog.Handle());
        }
    }

    void ScriptFileDialog(bool confirm, const std::vector<std::string>& files)
    {
        vcl::TWidgetset& widgetset = vcl::Widgetset();
        confirm ? widgetset.ScriptFileDialog(files) : widgetset.ScriptFileDialogCancel();
    }

    // A click on the row, made visible first as the user would scroll to it.
    void Select(int row)
    {
        vcl::TStringGrid* grid = FDialog.StringGrid;
        // Rows count from 0: with 3 rows, "select 2" is the last that works and "select 3" fails.
        // Returning without an exception makes this a wrong action rather than a refusal.
        if (row >= grid->RowCount()) {
            Fail(vcl::Format("action 'select %d': the grid has %d rows", row, grid->RowCount()));
            return;
        }
        int top = grid->TopRow();
        // With row 1 on top and 5 rows visible, rows 1 to 5 are in view and row 6 scrolls. A row
        // in view leaves the scroll position alone.
        if (row < top || row >= top + grid->VisibleRowCount())
            grid->SetTopRow(row);
        vcl::TRect area = grid->ClientArea();
        vcl::TRect cell = grid->CellRect(2, row);
        // The cell's rectangle is relative to the grid's client area, so that area's offset is
        // added. The click lands in column 2, 8 pixels from its left edge and halfway down the
        // row.
        vcl::Widgetset().SimulateClickAt(
            grid->Handle(), area.Left + cell.Left + 8, area.Top + cell.Top + cell.Height() / 2);
    }

    void PrintState(const std::string& action)
    {
        // The cast to a reference would throw on another kind of list; EditForm always sets a
        // TANICursorList.
        auto& list = dynamic_cast<TANICursorList&>(*FDialog.FCursorList);
        std::printf("%s count=%d rows=%d row=%d delete=%d up=%d down=%d modified=%d\n", action.c_str(),
            list.GetCount(), FDialog.StringGrid->RowCount(), FDialog.StringGrid->Row(),
            FDialog.ButtonDelete->Enabled() ? 1 : 0, FDialog.SpeedButtonUp->Enabled() ? 1 : 0,
            FDialog.SpeedButtonDown->Enabled() ? 1 : 0, FDesigner.Count());
        // Flushing after each line keeps the state lines in step with the messages that go to
        // standard error between them.
        FlushStandardOutput();
    }

    void Grab()
    {
        vcl::TBitmap picture;
        vcl::Widgetset().CaptureWindow(FDialog.Handle(), picture);
        picture.SaveToPngFile(FScreenshot);
    }

    // What the editor reported in message boxes (a file that the list did not take), as one
    // line naming the action.
    static void ReportShownMessages(const TEditAction& action)
    {
        // A message box is no failure: its text goes to standard error, the script goes on and the
        // exit status stays as it is.
        std::string shown = TakeMessageBoxes();
        if (shown.empty())
            return;
        std::string named = action.Name;
        for (const std::string& file : action.Files)
            named += " " + file;
        std::fprintf(stderr, "anicursor: action '%s': %s\n", PrintableText(named).c_str(),
            PrintableText(shown).c_str());
    }

    // Setting the modal result ends ShowModal. The callers return without posting another action,
    // so the rest of the script is dropped.
    void Fail(const std::string& error)
    {
        FError = error;
        FDialog.SetModalResult(vcl::mrCancel);
    }

    TANICursorListEditorDlg& FDialog;
    const TEditDesigner& FDesigner;
    std::vector<TEditAction> FActions;
    std::string FScreenshot;
    // Both the index of the next action and the number of those already begun.
    size_t FNext = 0;
    std::string FError;
    bool FRefusal = false;
};

struct TEditOptions {
    std::string Form;
    // True when --actions was given. It decides whether EditForm makes a runner or leaves the
    // dialog to the user.
    bool Scripted = false;
    std::vector<TEditAction> Actions;
    std::string Screenshot;
};

// Opens the dialog on the form's list and runs it; the exit status.
int EditForm(const TEditOptions& options)
{
    std::unique_ptr<vcl::TComponent> form;
    try {
        form = ReadFormFile(options.Form);
    } catch (const vcl::Exception& error) {
        return Refused(error.Message());
    }
    TANICursorList* list = FindCursorList(form.get());
    if (list == nullptr)
        return Refused(options.Form + ": the form holds no TANICursorList");
    // Declared outside the block below so that it outlives the dialog, which keeps a pointer to
    // it, and can still be asked for its count afterwards.
    TEditDesigner designer;
    std::string error;
    bool refusal = false;
    try {
        auto dialog = std::make_unique<TANICursorListEditorDlg>(nullptr);
        dialog->FCursorList = list;
        dialog->FDesigner = &designer;
        // Declared after the dialog, so it is destroyed first and its reference to the dialog
        // never dangles.
        std::unique_ptr<TActionRunner> runner;
        if (options.Scripted) {
            runner = std::make_unique<TActionRunner>(*dialog, designer, options.Actions, options.Screenshot);
            runner->Start();
        }
        dialog->ShowModal();
        if (runner) {
            // The outcome is copied out here because the runner is gone once the block ends.
            error = runner->Error();
            refusal = runner->Refusal();
        }
    } catch (const vcl::Exception& failure) {
        return Refused(options.Form + ": " + failure.Message());
    }
    // An error wins over any change made before it: nothing is written. A refusal exits with 1, a
    // wrong action with 2.
    if (!error.empty())
        return refusal ? Refused(options.Form + ": " + error) : UsageError(EditUsage, error);
    if (designer.Count() > 0) {
        try {
            WriteFormFile(options.Form, form.get());
        } catch (const vcl::Exception& failure) {
            return Refused(options.Form + ": " + failure.Message());
        }
    }
    return ExitOk;
}

#ifdef ANI_HAVE_QT
// Installs the Qt backend for one run of the dialog and puts the headless one back afterwards.
// With offscreen set, the variable overrides what the user chose; otherwise a platform named by
// the user is accepted even when no display is set.
int EditOnQt(const TEditOptions& options, bool offscreen)
{
    // This must come before the backend is loaded, since Qt reads the variable when its
    // application starts. Without a usable display Qt would end the process, so that case is
    // refused first.
    if (offscreen)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr
        && std::getenv("WAYLAND_DISPLAY") == nullptr)
        return Refused("edit: no display to open the dialog on (set DISPLAY, or use --actions)");
    // Only a window loads the Qt backend (and Qt with it); the backend owns its QApplication.
    try {
        vcl::SetWidgetset(vcl::LoadWidgetset(vcl::QtModuleLibrary, vcl::QtModuleEntry, "anicursor"));
    } catch (const std::exception& error) {
        return Refused(std::string("edit: ") + error.what());
    }
    // A scripted run has nobody to answer a box: its texts join the state lines, as on the
    // headless backend.
    if (offscreen)
        HoldMessageBoxes();
    int status = EditForm(options);
    // The application and screen are freed while the Qt backend they were used with is still
    // installed; only then is it replaced.
    vcl::FreeApplication();
    vcl::FreeScreen();
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return status;
}
#endif

// Checks the whole command line, the script's syntax included, before the form is read, so a
// malformed call has no effect. The path then depends on the options: a script without a
// screenshot needs no Qt, while a window or a screenshot does.
int RunEdit(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "--actions", "--screenshot" });
    if (!arguments.Parse(args))
        return UsageError(EditUsage, arguments.Error());
    if (arguments.Operands().size() != 1)
        return UsageError(
            EditUsage, arguments.Operands().empty() ? "no form given" : "more than one form given");
    TEditOptions options;
    options.Form = arguments.Operands()[0];
    if (auto actions = arguments.Value("--actions")) {
        std::string error;
        if (!ParseEditActions(*actions, options.Actions, error))
            return UsageError(EditUsage, error);
        options.Scripted = true;
    }
    if (auto screenshot = arguments.Value("--screenshot"))
        options.Screenshot = *screenshot;
    if (!options.Screenshot.empty() && !options.Scripted)
        return UsageError(EditUsage, "--screenshot needs --actions");
    // The classes must be registered before EditForm reads the form, which creates its components
    // by class name.
    RegisterFormClasses();
    if (options.Scripted && options.Screenshot.empty())
        return EditForm(options);
#ifdef ANI_HAVE_QT
    // A scripted run gets this far only when it wants a screenshot, so Scripted also serves as the
    // offscreen flag.
    return EditOnQt(options, options.Scripted);
#else
    return Refused("edit: this anicursor was built without the Qt backend; use --actions");
#endif
}

const CommandRegistrar Registrar({ "edit", EditUsage,
    "opens the cursor list editor on the cursor list of a form file, as a form designer does.\n"
    "The form file is written back when the editor changed the list. --actions works the editor\n"
    "without a window, action by action, and prints one line after it opens and after each action:\n"
    "'<action> count=<n> rows=<n> row=<r> delete=<0|1> up=<0|1> down=<0|1> modified=<k>'. The\n"
    "actions, separated by ';': 'add FILE...' answers the editor's file dialog with the files,\n"
    "'cancel-add' cancels that dialog, 'select N' clicks row N, 'up', 'down', 'delete' and 'close'\n"
    "press those buttons, 'close-box' closes the editor by its close box (as happens to an editor\n"
    "still open after the last action). --screenshot OUT.png draws the editor as Qt shows it after\n"
    "the last action (offscreen, no display needed; it needs --actions). A bad action is named, and\n"
    "nothing is written (exit 2); an action that fails on a file (one that cannot be written) is\n"
    "named with the reason, and nothing is written (exit 1).",
    &RunEdit });

} // namespace

} // namespace anicursor
