// The component editor of the loaded package opening its dialog on the headless backend, as the
// host's verb and default action do: the dialog is looked at and closed from inside its modal
// loop, through the backend only, as the host knows nothing of the dialog's class.
#include "tests/package/PackageFixture.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TReader.h"
#include "platform/Classes/TWriter.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace anitest;

// The dialog as the backend shows it: its caption, its grid's row count and selected row,
// whether Delete is offered, and its controls that take the focus.
struct TDialogLook {
    std::string Caption;
    int Rows = -1;
    int Row = -1;
    bool Delete = false;
    int Controls = 0;
    bool operator==(const TDialogLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDialogLook& look)
{
    return out << "caption=\"" << look.Caption << "\" rows=" << look.Rows << " row=" << look.Row
               << " delete=" << look.Delete << " controls=" << look.Controls;
}

constexpr const char* Caption = "ANICursorList editor";
// The sample cursors on the form, in their order.
std::vector<std::string> Samples()
{
    return { "hourglass", "spinner", "pulse-arrow" };
}

enum class TCloseBy { Button, CloseBox };

// The package loaded and registered, and a cursor list of three sample cursors on a form read
// in design mode, as the designer holds it.
class PackageEdit : public testing::Test {
protected:
    void SetUp() override
    {
        std::string form = (FDir / "form.dfm").string();
        std::string pack = ANICURSOR_PROGRAM;
        pack.append(" form pack ").append(form);
        for (const std::string& sample : Samples())
            pack.append(" ").append(SampleDir).append("/").append(sample).append(".ani");
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        FPackage = vcl::TPackage::Load(PellmoorLibrary);
        vcl::RegisterClass(vcl::TForm1Class());
        vcl::TFileStream file(form, vcl::fmOpenRead);
        vcl::TReader reader(&file);
        reader.SetDesigning(true);
        FForm.reset(reader.ReadRootComponent());
        FList = FForm->FindComponent("ANICursorList1");
        ASSERT_NE(FList, nullptr);
    }
    void TearDown() override
    {
        FForm.reset();
        vcl::UnRegisterClass(vcl::TForm1Class());
        FPackage.reset();
    }

    std::unique_ptr<vcl::TComponentEditor> Editor() { return vcl::GetComponentEditor(FList, &FDesigner); }

    // The controls of the modal window, in their tab order.
    static std::vector<vcl::HWND> DialogControls()
    {
        std::vector<vcl::HWND> controls;
        vcl::HWND dialog = Headless().ModalWindow();
        // Keeps only the windows whose direct parent is the dialog, in the order the backend gives
        // them.
        for (vcl::HWND window : Headless().TabOrder())
            if (Headless().WindowParent(window) == dialog)
                controls.push_back(window);
        return controls;
    }

    static vcl::HWND ControlOf(vcl::TControlKind kind, const std::string& text = {})
    {
        for (vcl::HWND window : DialogControls()) {
            const auto& control = Headless().Control(window);
            // An empty text matches any control of the kind, so the first one in tab order is
            // returned.
            if (control.Kind == kind && (text.empty() || control.Text == text))
                return window;
        }
        return nullptr;
    }

    static TDialogLook Look()
    {
        TDialogLook look;
        vcl::HWND dialog = Headless().ModalWindow();
        if (dialog == nullptr)
            return look;
        look.Caption = Headless().Control(dialog).Text;
        look.Controls = static_cast<int>(DialogControls().size());
        if (vcl::HWND grid = ControlOf(vcl::ckStringGrid)) {
            look.Rows = static_cast<int>(Headless().Control(grid).Grid.RowHeights.size());
            look.Row = Headless().Control(grid).GridRow;
        }
        if (vcl::HWND button = ControlOf(vcl::ckButton, "&Delete"))
            look.Delete = Headless().Control(button).Enabled;
        return look;
    }

    static void PressDelete() { Headless().SimulateClick(ControlOf(vcl::ckButton, "&Delete")); }

    // The sample cursors that the component holds, in their order, as the form stores them.
    std::vector<std::string> HeldSamples() const
    {
        vcl::TMemoryStream bytes;
        vcl::TWriter writer(&bytes);
        writer.WriteRootComponent(FForm.get());
        std::string streamed(
            reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
        std::vector<std::pair<size_t, std::string>> found;
        for (const std::string& sample : Samples()) {
            std::vector<uint8_t> file = ReadFileBytes(std::filesystem::path(SampleDir) / (sample + ".ani"));
            size_t at = streamed.find(std::string(file.begin(), file.end()));
            if (at != std::string::npos)
                found.emplace_back(at, sample);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> held(found.size());
        std::transform(
            found.begin(), found.end(), held.begin(), [](const auto& entry) { return entry.second; });
        return held;
    }

    static void Close(TCloseBy how)
    {
        if (how == TCloseBy::Button)
            Headless().SimulateClick(ControlOf(vcl::ckButton, "Close"));
        else
            Headless().SimulateCloseBox(Headless().ModalWindow());
    }

    // Runs the editor's operation with the dialog looked at, then acted on, then closed from
    // inside its modal loop; what was seen at its start.
    TDialogLook RunEditor(const std::function<void(vcl::TComponentEditor&)>& operation,
        const std::function<void()>& act = nullptr, TCloseBy how = TCloseBy::Button)
    {
        TDialogLook seen;
        // Posted before the operation starts, because the operation does not return until the
        // dialog is closed. The call runs inside the modal loop while this function is still on
        // the stack, so capturing locals by reference holds.
        Headless().PostCall([&] {
            // The look is taken before the action, so the result shows how the dialog opened and
            // not what the action made of it.
            seen = Look();
            if (act)
                act();
            // Ends the modal loop; without it the operation below would not come back.
            Close(how);
        });
        // The editor is a local, so it is gone before TearDown unloads the package that holds its
        // code.
        auto editor = Editor();
        operation(*editor);
        EXPECT_EQ(Headless().ModalWindow(), nullptr) << "the dialog is still shown";
        return seen;
    }

    ScopedTempDir FDir;
    std::unique_ptr<vcl::TPackage> FPackage;
    std::unique_ptr<vcl::TComponent> FForm;
    vcl::TComponent* FList = nullptr;
    TRecordingDesigner FDesigner;
};

TEST_F(PackageEdit, EditShowsTheDialogOnTheComponentStartingOnRowZero)
{
    // A row for each of the component's three cursors, the first selected; Delete there takes
    // the component's first cursor away and tells the component's designer.
    TDialogLook seen = RunEditor([](vcl::TComponentEditor& editor) { editor.Edit(); }, PressDelete);
    EXPECT_EQ(seen, (TDialogLook { Caption, 3, 0, true, 4 }));
    EXPECT_EQ(HeldSamples(), (std::vector<std::string> { "spinner", "pulse-arrow" }));
    EXPECT_EQ(FDesigner.ModifiedCount(), 1);
}

TEST_F(PackageEdit, ExecuteVerbOpensTheDialogForAnyIndexAsIndexZeroDoes)
{
    // Each verb opens the dialog on the component as the run before left it: each run deletes
    // the first cursor, and the next shows one row less.
    std::vector<std::string> held = Samples();
    int rows = 3;
    for (int index : { 0, 5, -1 }) {
        TDialogLook seen
            = RunEditor([index](vcl::TComponentEditor& editor) { editor.ExecuteVerb(index); }, PressDelete);
        EXPECT_EQ(seen, (TDialogLook { Caption, rows--, 0, true, 4 })) << "index " << index;
        held.erase(held.begin());
        EXPECT_EQ(HeldSamples(), held) << "index " << index;
    }
    // The emptied list: the grid's one blank row, nothing to delete.
    TDialogLook seen = RunEditor([](vcl::TComponentEditor& editor) { editor.ExecuteVerb(1); });
    EXPECT_EQ(seen, (TDialogLook { Caption, 1, 0, false, 4 }));
    EXPECT_EQ(FDesigner.ModifiedCount(), 3);
}

TEST_F(PackageEdit, EveryEditStartsAFreshDialogOnRowZero)
{
    // Two presses take the row from 0 to 2. The check inside proves that the first dialog really
    // moved, without which the second one starting on row 0 would show nothing.
    auto moveDown = [] {
        vcl::HWND grid = ControlOf(vcl::ckStringGrid);
        Headless().SimulateKey(grid, vcl::VK_DOWN);
        Headless().SimulateKey(grid, vcl::VK_DOWN);
        EXPECT_EQ(Headless().Control(grid).GridRow, 2);
    };
    RunEditor([](vcl::TComponentEditor& editor) { editor.Edit(); }, moveDown);
    TDialogLook second = RunEditor([](vcl::TComponentEditor& editor) { editor.Edit(); });
    EXPECT_EQ(second.Row, 0);
}

TEST_F(PackageEdit, ClosingByTheButtonOrTheCloseBoxLeavesTheComponentAlike)
{
    auto deleteFirst = PressDelete;
    std::vector<std::string> streamed;
    TearDown();
    for (TCloseBy how : { TCloseBy::Button, TCloseBy::CloseBox }) {
        SetUp();
        RunEditor([](vcl::TComponentEditor& editor) { editor.Edit(); }, deleteFirst, how);
        EXPECT_EQ(HeldSamples(), (std::vector<std::string> { "spinner", "pulse-arrow" }));
        vcl::TMemoryStream bytes;
        vcl::TWriter writer(&bytes);
        writer.WriteRootComponent(FForm.get());
        streamed.emplace_back(
            reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
        EXPECT_EQ(FDesigner.ModifiedCount(), 1);
        TearDown();
        FDesigner = TRecordingDesigner();
    }
    SetUp();
    EXPECT_EQ(streamed[0], streamed[1]);
}

TEST_F(PackageEdit, EditFreesTheDialogWhenShowingFailsAndPassesTheFailureOn)
{
    // A component that is no cursor list: the dialog refuses it when it is shown.
    vcl::TComponent other(nullptr);
    const vcl::TComponentEditorClass* editorClass
        = vcl::FindComponentEditorClass(vcl::FindClass("TANICursorList"));
    ASSERT_NE(editorClass, nullptr);
    auto editor = editorClass->Create(&other, &FDesigner);
    int windows = Headless().WindowCount();
    EXPECT_THROW(editor->Edit(), vcl::Exception);
    // The dialog made its windows before it refused the component; freeing it takes them away.
    EXPECT_EQ(Headless().WindowCount(), windows) << "the dialog was not freed";
    EXPECT_EQ(Headless().ModalWindow(), nullptr);
    EXPECT_EQ(FDesigner.ModifiedCount(), 0);
}

TEST_F(PackageEdit, HundredLoadRegisterEditUnloadCyclesLeaveNothingBehind)
{
    // Leaves nothing loaded, so that each cycle begins and ends without the package.
    TearDown();
    for (int cycle = 0; cycle < 100; ++cycle) {
        SetUp();
        TDialogLook seen = RunEditor([](vcl::TComponentEditor& editor) { editor.Edit(); });
        // Row 0 also proves that the dialog came up in this cycle, as a missing one gives -1.
        ASSERT_EQ(seen.Row, 0) << "cycle " << cycle;
        TearDown();
        // Checked in each cycle, so a leftover palette page is reported with the first cycle that
        // left it.
        ASSERT_TRUE(vcl::PalettePages().empty()) << "cycle " << cycle;
        ASSERT_EQ(vcl::FindModule(nullptr), nullptr);
    }
    SetUp();
}

} // namespace
