// The editor dialog's actions on the headless backend: each edge case of adding, deleting,
// moving and selecting, and what the designer is told.
#include "tests/support/DialogFixture.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TScreen.h"
#include "platform/Packages/Modules.h"
#include "platform/Streaming/ObjectText.h"

#include <algorithm>
#include <vector>

using namespace anitest;
using vcl::EInvalidCast;
using vcl::EInvalidOperation;
using vcl::mrCancel;
using vcl::mrOk;
using vcl::TComponent;
using vcl::TForm;
using vcl::TOpenFileRequest;
using vcl::VK_DOWN;
using vcl::VK_HOME;

namespace {

using EditorDlg = DialogTest;

// A State lists, in order, the grid's row count, the selected row, and whether Delete, Up and Down
// are enabled. With three rows and row 2 selected it reads { 3, 2, true, true, false }.
TEST_F(EditorDlg, AnEmptyListOffersNoDeleteAndNoMoves)
{
    EXPECT_EQ(Run(), mrOk);
    // The grid keeps one blank row.
    EXPECT_EQ(Now(), (State { 1, 0, false, false, false }));
    // Opening and closing the dialog without an edit must not mark the design as modified.
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(EditorDlg, AListOfOneOffersDeleteOnly)
{
    Fill({ "one" });
    Run();
    EXPECT_EQ(Now(), (State { 1, 0, true, false, false }));
}

TEST_F(EditorDlg, AddedFilesFollowInTheDialogsOrderAndTheLastIsSelected)
{
    // Two cursors are there beforehand, so the test can tell appending from inserting at the
    // selection or replacing the list.
    Fill({ "p", "q" });
    AddFiles({ WriteCursor("a.ani", "A"), WriteCursor("b.ani", "B"), WriteCursor("c.ani", "C") });
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "q", "A", "B", "C" }));
    // Two old rows and three new ones make five, and the last has index 4, where Down has nowhere
    // to go.
    EXPECT_EQ(Now(), (State { 5, 4, true, true, false }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
    // A fatal check, because the next line indexes the first request.
    ASSERT_EQ(Headless().FileDialogs().size(), 1u);
    const TOpenFileRequest& request = Headless().FileDialogs()[0];
    EXPECT_EQ(request.Title, "Add animated cursors");
    ASSERT_EQ(request.Filters.size(), 1u);
    EXPECT_EQ(request.Filters[0].first, "Animated cursors");
    EXPECT_EQ(request.Filters[0].second, "*.ani");
    EXPECT_EQ(request.DefaultExt, "ani");
    EXPECT_EQ(request.FileName, "");
    EXPECT_TRUE(
        request.MultiSelect && request.PathMustExist && request.FileMustExist && request.HideReadOnly);
}

// Counts the list's change reports and, at each, the registrations that had finished.
class TChangeCounter : public vcl::TObject {
public:
    // Each registration of the list's cursors shows the hourglass once.
    static int Registrations()
    {
        // The count runs from the start of the record and is never reset here, so a caller takes
        // it before an action and subtracts.
        std::vector<int> shown = ShownCursorNumbers();
        return static_cast<int>(std::count(shown.begin(), shown.end(), vcl::crHourGlass));
    }
    // Storing the count at each call checks two things at once: the vector's length is the number
    // of reports, and its values tell whether the registration came first.
    void Changed(vcl::TObject*) { RegistrationsAtChange.push_back(Registrations()); }
    std::vector<int> RegistrationsAtChange;
};

// Adding several files is one change of the list, in design mode and outside it: its cursors
// are registered once and OnChange fires once, after the registration, for the whole batch.
TEST_F(EditorDlg, AddingThreeFilesRegistersAndReportsTheChangeOnce)
{
    for (bool designing : { false, true }) {
        SCOPED_TRACE(designing ? "in design mode" : "outside design mode");
        // The framework has already run SetUp once before the body, so each pass first takes that
        // fixture down and builds a new one. The fixture of the last pass is left for the
        // framework to take down.
        TearDown();
        SetUp();
        Fill({ "p" });
        List->SetDesigning(designing);
        TChangeCounter counter;
        List->SetOnChange(vcl::TNotifyEvent::Bind(&counter, &TChangeCounter::Changed));
        // Taken after Fill and SetDesigning, so registrations they caused are left out of the
        // difference.
        const int before = TChangeCounter::Registrations();
        AddFiles({ WriteCursor("a.ani", "A"), WriteCursor("b.ani", "B"), WriteCursor("c.ani", "C") });
        Run();
        EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "A", "B", "C" }));
        EXPECT_EQ(TChangeCounter::Registrations() - before, 1);
        // If before is 2, the vector must be { 3 }. A report per file would give three entries,
        // and a report ahead of the registration would give { 2 }.
        EXPECT_EQ(counter.RegistrationsAtChange, std::vector<int> { before + 1 });
        EXPECT_EQ(Designer.ModifiedCount(), 1);
        // The counter dies at the end of this pass while the list lives on, so the handler is
        // unbound first. Otherwise a later change of the list would call a destroyed object.
        List->SetOnChange({});
    }
}

// A form description that lacks a control the handlers use is refused once it has been read,
// before any handler reaches for the control, and leaves nothing behind.
TEST(EditorDlgDescription, ADescriptionThatLacksAControlIsRefused)
{
    // The text names two event handlers and has no child objects at all, so StringGrid is simply
    // the first missing control to be reported.
    const std::string text = "object ANICursorListEditorDlg: TANICursorListEditorDlg\n"
                             "  OnCreate = FormCreate\n  OnShow = FormShow\nend\n";
    vcl::TMemoryStream in, binary;
    in.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    // Writing left the position at the end; without the rewind the converter would find nothing to
    // read.
    in.SetPosition(0);
    vcl::ObjectTextToBinary(&in, &binary);
    // The resource goes under the class name in upper case. The module is given the address of the
    // memory that binary holds, and binary is declared earlier, so it outlives the module.
    vcl::TModule module { "Translation",
        { { "TANICURSORLISTEDITORDLG", binary.Memory(), static_cast<size_t>(binary.Size()) } } };
    vcl::RegisterModule(&module);
    // Taken before the constructor runs, so that a window left over from the failed construction
    // shows up as a difference below.
    const int windows = Headless().WindowCount();
    try {
        ANICursorListDlg::TANICursorListEditorDlg dialog(nullptr);
        ADD_FAILURE() << "the dialog was built";
    } catch (const vcl::EReadError& error) {
        EXPECT_EQ(error.Message(), "The form description of TANICursorListEditorDlg lacks StringGrid");
    }
    // The expected exception has been caught by now, so control comes here after a refusal too.
    // The module is a local object and must not stay registered beyond the test.
    vcl::UnregisterModule(&module);
    EXPECT_EQ(Headless().WindowCount(), windows);
    // The failed construction must leave no class registration behind either, or a later lookup by
    // name would find it.
    EXPECT_EQ(vcl::GetClass("TANICursorListEditorDlg"), nullptr);
}

TEST_F(EditorDlg, AnUnreadableLastFileLeavesTheSelectionOnTheLastAdded)
{
    struct Case {
        const char* Name;
        bool Missing;
        const char* Message;
    };
    // The first file exists but holds three bytes that are no cursor; the second lies in a folder
    // that was never made. The two failures give different messages but must leave the same list
    // and selection.
    for (const Case& c : { Case { "not an ANI file", false, "Error reading cursor file" },
             Case { "missing", true, "File c.ani not found" } }) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Fill({ "p", "q" });
        std::string bad = c.Missing ? (Files / "gone" / "c.ani").string() : WriteFile("c.ani", { 1, 2, 3 });
        AddFiles({ WriteCursor("a.ani", "A"), WriteCursor("b.ani", "B"), bad });
        // Cleared so that the count of one below covers this pass alone.
        Headless().ClearMessageBoxes();
        Run();
        EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "q", "A", "B" }));
        // Two old rows and the two readable files make four. The selection goes to row 3, the last
        // one really added, and not to row 4, where the third file would have been.
        EXPECT_EQ(Now(), (State { 4, 3, true, true, false }));
        EXPECT_EQ(Designer.ModifiedCount(), 1);
        ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
        // For the missing file the message gives the bare file name, without its folder.
        EXPECT_EQ(Headless().MessageBoxes()[0].Text, c.Message);
        TearDown();
    }
}

TEST_F(EditorDlg, AllFilesUnreadableSelectsTheLastRowAndStillTellsTheDesigner)
{
    Fill({ "p", "q", "r" });
    AddFiles({ WriteFile("x.ani", { 0 }), (Files / "gone.ani").string() });
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "q", "r" }));
    // Nothing was added, yet the selection goes to the last of the three rows.
    EXPECT_EQ(Now(), (State { 3, 2, true, true, false }));
    // The report follows from the accepted file dialog, not from a change in the titles.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, AllFilesUnreadableOnAnEmptyListSelectsRowZero)
{
    AddFiles({ WriteFile("x.ani", { 0 }) });
    Run();
    // The list is empty while the grid below still counts one row, so the row count in State is
    // not the cursor count.
    EXPECT_EQ(List->GetCount(), 0);
    EXPECT_EQ(Now(), (State { 1, 0, false, false, false }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, NoFileNamesAtAllSelectsRowZero)
{
    Fill({ "p", "q", "r" });
    // Starting on row 2 makes the later row 0 a visible move, not just the place where the
    // selection began.
    ClickRow(2);
    // An accepted dialog with no names is not a cancelled one: it still resets the selection and
    // tells the designer.
    AddFiles({});
    Run();
    EXPECT_EQ(Now(), (State { 3, 0, true, false, true }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, CancellingTheFileDialogChangesNothing)
{
    Fill({ "p", "q", "r" });
    // Row 1 is neither the first nor the last row, so a stray move of the selection to either end
    // would be noticed.
    ClickRow(1);
    Headless().ScriptFileDialogCancel();
    Click(Dialog->ButtonAdd);
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "q", "r" }));
    EXPECT_EQ(Now(), (State { 3, 1, true, true, true }));
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(EditorDlg, DeletingTheLastRowMovesTheSelectionUp)
{
    Fill({ "p", "q", "r" });
    ClickRow(2);
    Click(Dialog->ButtonDelete);
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "q" }));
    // Index 2 no longer exists once two rows are left, so the selection falls back to 1, the new
    // last row.
    EXPECT_EQ(Now(), (State { 2, 1, true, true, false }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, DeletingTheOnlyCursorLeavesNothingToDelete)
{
    Fill({ "p" });
    Click(Dialog->ButtonDelete);
    Click(Dialog->ButtonDelete);
    Run();
    EXPECT_EQ(List->GetCount(), 0);
    EXPECT_EQ(Now(), (State { 1, 0, false, false, false }));
    // The second click found the button disabled.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, MovingUpExchangesWithTheRowAboveAndFollowsTheCursor)
{
    Fill({ "p", "q", "r" });
    ClickRow(2);
    Click(Dialog->SpeedButtonUp);
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "r", "q" }));
    // The selection goes from row 2 to row 1 together with "r". A middle row can move both ways,
    // so both buttons are on.
    EXPECT_EQ(Now(), (State { 3, 1, true, true, true }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, MovingDownToTheEndDisablesDown)
{
    Fill({ "p", "q", "r" });
    ClickRow(1);
    Click(Dialog->SpeedButtonDown);
    // The first click takes "q" from row 1 to row 2 and turns Down off, so this second one does
    // nothing. That is why the designer hears of one change, not two.
    Click(Dialog->SpeedButtonDown);
    Run();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "p", "r", "q" }));
    EXPECT_EQ(Now(), (State { 3, 2, true, true, false }));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(EditorDlg, SelectingByMouseAndByKeyAppliesTheMoveRule)
{
    Fill({ "p", "q", "r" });
    std::vector<State> seen;
    // The reading is an action of its own, so it takes its turn between the inputs instead of
    // being made while the script is still being written.
    auto note = [&] { Act([&] { seen.push_back(Now()); }); };
    ClickRow(1);
    note();
    Act([&] { Headless().SimulateKey(Dialog->StringGrid->Handle(), VK_DOWN); });
    note();
    Act([&] { Headless().SimulateKey(Dialog->StringGrid->Handle(), VK_HOME); });
    note();
    Run();
    EXPECT_EQ(seen,
        (std::vector<State> {
            { 3, 1, true, true, true }, { 3, 2, true, true, false }, { 3, 0, true, false, true } }));
    // Moving the selection alone is no edit.
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(EditorDlg, TheCloseBoxEndsTheDialogAndKeepsTheChanges)
{
    Fill({ "p", "q" });
    // No row was clicked, so the selection is still on row 0 and "p" is the one deleted.
    Click(Dialog->ButtonDelete);
    Act([&] { Headless().SimulateCloseBox(Dialog->Handle()); });
    // Called directly because the close box gives mrCancel. That result undoes nothing: the
    // deletion made before it stays.
    EXPECT_EQ(Dialog->ShowModal(), mrCancel);
    EXPECT_EQ(Titles(), (std::vector<std::string> { "q" }));
    EXPECT_FALSE(Dialog->Visible());
    // A call still queued here could reach the dialog after it has ended.
    EXPECT_EQ(Headless().PostedCalls(), 0);
}

TEST_F(EditorDlg, OtherWindowsTakeNoInputWhileTheDialogIsShown)
{
    TForm other(nullptr);
    other.SetBounds(0, 0, 50, 50);
    other.Show();
    bool refused = false;
    // The exception is caught inside the action, so it cannot escape through the dialog's modal
    // loop and end Run early.
    Act([&] {
        try {
            Headless().SimulateCloseBox(other.Handle());
        } catch (const EInvalidOperation&) {
            refused = true;
        }
    });
    Run();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(other.Visible());
}

TEST_F(EditorDlg, AComponentThatIsNoCursorListIsAnInvalidCast)
{
    TComponent notAList(nullptr);
    // The field accepts any component; the type is checked only when the dialog is shown.
    Dialog->FCursorList = &notAList;
    try {
        Dialog->ShowModal();
        FAIL() << "ShowModal did not raise";
    } catch (const EInvalidCast& error) {
        EXPECT_EQ(error.Message(), "Invalid class typecast");
    }
    // The exception must not leave the dialog on screen or still modal, since a modal window keeps
    // input from the others.
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_FALSE(Headless().ModalWindow());
}

} // namespace
