#pragma once

#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "builders/AniBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestDesigner.h"
#include "tests/support/TestPlatform.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace anitest {

// The editor dialog on a list of its own, on the headless backend, with a designer that counts
// and cursor files in a directory of the test's own. Acts queued with Act run inside the
// dialog's modal loop, as the user's, in order.
class DialogTest : public testing::Test {
public:
    void SetUp() override
    {
        Temp.UseAsTmpDir();
        Designer = TTestDesigner();
        List = std::make_unique<ANICursorList::TANICursorList>(nullptr);
        Dialog = std::make_unique<ANICursorListDlg::TANICursorListEditorDlg>(nullptr);
        Dialog->FCursorList = List.get();
        Dialog->FDesigner = &Designer;
    }
    void TearDown() override
    {
        Dialog.reset();
        List.reset();
    }

    // A cursor file titled title whose one frame is width x height pixels of argb.
    std::string WriteCursor(const std::string& name, const std::string& title, uint32_t argb = 0xFF204060,
        const std::string& author = "")
    {
        Ani ani;
        ani.Info(title, author.empty() ? "by " + title : author).Anih(1, 6, 1, 1).List("fram");
        ani.Frame(4, 4, argb);
        ani.End();
        return WriteFile(name, ani.Bytes());
    }
    std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(Files / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (Files / name).string();
    }
    // Cursors added to the list before the dialog opens, titled by their names.
    void Fill(const std::vector<std::string>& titles)
    {
        List->BeginUpdate();
        for (const std::string& title : titles)
            List->Add(WriteCursor(title + ".ani", title));
        List->EndUpdate();
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (int i = 0; i < List->GetCount(); ++i)
            titles.push_back(List->GetTitle(i));
        return titles;
    }

    void Act(std::function<void()> act) { Headless().PostCall(std::move(act)); }
    void Click(vcl::TWinControl* control)
    {
        Act([control] { Headless().SimulateClick(control->Handle()); });
    }
    void AddFiles(std::vector<std::string> files)
    {
        Headless().ScriptFileDialog(std::move(files));
        Click(Dialog->ButtonAdd);
    }
    void ClickRow(int row)
    {
        Act([this, row] {
            vcl::TStringGrid* grid = Dialog->StringGrid;
            vcl::TRect area = grid->ClientArea();
            vcl::TRect cell = grid->CellRect(2, row);
            Headless().SimulateClickAt(grid->Handle(), area.Left + cell.Left + 4, area.Top + cell.Top + 4);
        });
    }
    // Shows the dialog, runs the queued acts, then presses Close; the modal result.
    int Run()
    {
        Click(Dialog->ButtonClose);
        return Dialog->ShowModal();
    }

    struct State {
        int Rows, Row;
        bool Delete, Up, Down;
        bool operator==(const State&) const = default;
    };
    State Now() const
    {
        return { Dialog->StringGrid->RowCount(), Dialog->StringGrid->Row(), Dialog->ButtonDelete->Enabled(),
            Dialog->SpeedButtonUp->Enabled(), Dialog->SpeedButtonDown->Enabled() };
    }

    ScopedTempDir FilesDir;
    ScopedTempDir Temp;
    const std::filesystem::path& Files = FilesDir.Path();
    TTestDesigner Designer;
    std::unique_ptr<ANICursorList::TANICursorList> List;
    std::unique_ptr<ANICursorListDlg::TANICursorListEditorDlg> Dialog;
};

inline std::ostream& operator<<(std::ostream& out, const DialogTest::State& state)
{
    return out << "rows=" << state.Rows << " row=" << state.Row << " delete=" << state.Delete
               << " up=" << state.Up << " down=" << state.Down;
}

} // namespace anitest
