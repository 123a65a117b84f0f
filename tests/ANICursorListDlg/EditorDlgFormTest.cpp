// The dialog as its form description builds it, and what it paints on the headless backend.
#include "tests/support/DialogFixture.h"

#include "platform/Graphics/TBitmap.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

using namespace anitest;
using vcl::TControl;
using vcl::TRect;

namespace {

using EditorDlgForm = DialogTest;

// These checks read the form as the fixture built it, before it is shown; that is why Visible is
// still false at the end. Tests that need real windows queue their checks with Act and then call
// Run.
TEST_F(EditorDlgForm, TheFormIsAsItsDescriptionSays)
{
    auto& form = *Dialog;
    EXPECT_EQ(form.Name(), "ANICursorListEditorDlg");
    EXPECT_EQ(form.Caption(), "ANICursorList editor");
    EXPECT_EQ(form.ClientWidth(), 543);
    EXPECT_EQ(form.ClientHeight(), 151);
    EXPECT_EQ(form.BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(form.BorderIcons(), vcl::TBorderIcons { vcl::biSystemMenu });
    EXPECT_EQ(form.Position(), vcl::poScreenCenter);
    EXPECT_EQ(form.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(form.Font()->Height(), -11);
    // Follows from the height and the resolution: 11 * 72 / 96 = 8.25, rounded to 8 points.
    EXPECT_EQ(form.Font()->Size(), 8);
    EXPECT_EQ(form.Font()->Charset(), vcl::DEFAULT_CHARSET);
    EXPECT_EQ(form.Font()->Color(), vcl::clWindowText);
    EXPECT_TRUE(form.Font()->Style().Empty());
    EXPECT_EQ(form.PixelsPerInch(), 96);
    EXPECT_EQ(form.TextHeight(), 13);
    EXPECT_EQ(form.ActiveControl(), form.StringGrid);
    EXPECT_FALSE(form.Visible());
}

TEST_F(EditorDlgForm, TheControlsAreAsTheTableSaysInTheirStackingOrder)
{
    struct Row {
        const char* Name;
        const char* Class;
        // A TRect is used here as a plain group of four numbers. The last two are a size, not the
        // right and bottom edges, and the comparison below fills its rectangle the same way.
        TRect Bounds; // left, top, width, height
        const char* Caption;
        bool Enabled;
    };
    // The row number is the index in Controls, so moving a row, or a control in the form
    // description, breaks the test even when nothing else changes. The two speed buttons start
    // disabled because the list is empty.
    const Row rows[] = {
        { "Label1", "TLabel", { 32, 2, 21, 13 }, "Icon", true },
        { "Label2", "TLabel", { 132, 2, 20, 13 }, "Title", true },
        { "Label3", "TLabel", { 332, 2, 31, 13 }, "Author", true },
        { "Label4", "TLabel", { 2, 2, 14, 13 }, "No", true },
        { "SpeedButtonUp", "TSpeedButton", { 472, 84, 25, 25 }, "", false },
        { "SpeedButtonDown", "TSpeedButton", { 508, 84, 25, 25 }, "", false },
        { "StringGrid", "TStringGrid", { 0, 16, 457, 135 }, "", true },
        { "ButtonAdd", "TButton", { 464, 16, 75, 25 }, "&Add", true },
        { "ButtonDelete", "TButton", { 464, 48, 75, 25 }, "&Delete", true },
        { "ButtonClose", "TButton", { 464, 126, 75, 25 }, "Close", true },
    };
    // An ASSERT, because the loop indexes ten controls and must not run past a shorter list.
    ASSERT_EQ(Dialog->ControlCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.Name);
        TControl* control = Dialog->Controls(i);
        EXPECT_EQ(control->Name(), row.Name);
        EXPECT_EQ(control->ClassName(), row.Class);
        EXPECT_EQ(control, Dialog->FindComponent(row.Name));
        EXPECT_EQ(
            (TRect { control->Left(), control->Top(), control->Width(), control->Height() }), row.Bounds);
        EXPECT_EQ(control->Caption(), row.Caption);
        EXPECT_EQ(control->Enabled(), row.Enabled);
    }
    // The dialog's fields must point at the same objects that the form holds under those names.
    EXPECT_EQ(Dialog->StringGrid, Dialog->Controls(6));
    EXPECT_EQ(Dialog->Label4, Dialog->Controls(3));
    std::vector<vcl::TWinControl*> tabs = Dialog->TabList();
    std::vector<vcl::TWinControl*> focusable;
    // The tab list may hold controls that cannot take the focus, so it is filtered before the
    // comparison. The order that remains is the one the Tab key follows.
    std::copy_if(tabs.begin(), tabs.end(), std::back_inserter(focusable),
        [](vcl::TWinControl* control) { return control->CanFocus(); });
    EXPECT_EQ(focusable,
        (std::vector<vcl::TWinControl*> {
            Dialog->StringGrid, Dialog->ButtonAdd, Dialog->ButtonDelete, Dialog->ButtonClose }));
    // A modal result other than mrNone ends the modal loop on a click, so Close needs no handler
    // to end the dialog, while Add leaves it open.
    EXPECT_EQ(Dialog->ButtonClose->ModalResult(), vcl::mrOk);
    EXPECT_EQ(Dialog->ButtonAdd->ModalResult(), vcl::mrNone);
}

TEST_F(EditorDlgForm, TheSpeedButtonsShowTheirHintsAndTwoGlyphs)
{
    for (vcl::TSpeedButton* button : { Dialog->SpeedButtonUp, Dialog->SpeedButtonDown }) {
        SCOPED_TRACE(button->Name());
        EXPECT_FALSE(button->CanFocus());
        EXPECT_TRUE(button->HintShown());
        // Two images lie side by side in the 32 x 16 bitmap, 16 pixels wide each. Image 0 is for
        // the normal state and image 1 for the disabled one, which is why ShownGlyph is 1 here.
        EXPECT_EQ(button->NumGlyphs(), 2);
        EXPECT_EQ(button->Glyph()->Width(), 32);
        EXPECT_EQ(button->Glyph()->Height(), 16);
        // The olive background.
        EXPECT_EQ(button->Glyph()->Pixel(0, 15), vcl::ColorToPixel(vcl::clOlive));
        EXPECT_EQ(button->ShownGlyph(), 1);
    }
    EXPECT_EQ(Dialog->SpeedButtonUp->Hint(), "Move up");
    EXPECT_EQ(Dialog->SpeedButtonDown->Hint(), "Move down");
    // The arrows point their ways: the up arrow's tip is near the top, the down arrow's near the bottom.
    EXPECT_EQ(Dialog->SpeedButtonUp->Glyph()->Pixel(7, 2), 0xFF000000u);
    // Row 13 mirrors row 2 in a glyph of 16 rows: 15 - 2 = 13.
    EXPECT_EQ(Dialog->SpeedButtonDown->Glyph()->Pixel(7, 13), 0xFF000000u);
    // The form's own setting is off, so the hints shown above do not come from it.
    EXPECT_FALSE(Dialog->ShowHint());
}

TEST_F(EditorDlgForm, TheGridIsSetAsTheTableSaysAndFormCreateLaysOutTheColumns)
{
    vcl::TStringGrid* grid = Dialog->StringGrid;
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->FixedRows(), 0);
    // The default width remains 126 even though no column has it: FormCreate sets the four widths
    // one by one, and the row height is left at its default.
    EXPECT_EQ(grid->DefaultColWidth(), 126);
    EXPECT_EQ(grid->DefaultRowHeight(), 32);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->Options(),
        (vcl::TGridOptions { vcl::goVertLine, vcl::goHorzLine, vcl::goRowSelect, vcl::goThumbTracking }));
    EXPECT_EQ(grid->Width(), 457);
    std::vector<int> widths;
    widths.reserve(4);
    for (int col = 0; col < 4; ++col)
        widths.push_back(grid->ColWidths(col));
    // The widths add up to 432, which leaves 25 of the grid's 457 pixels for everything else, such
    // as the lines between columns.
    EXPECT_EQ(widths, (std::vector<int> { 24, 32, 188, 188 }));
    EXPECT_EQ(grid->RowHeights(0), 32);
}

TEST_F(EditorDlgForm, TheOpenDialogIsSetAsTheTableSays)
{
    vcl::TOpenDialog* open = Dialog->OpenDialog;
    // Multiple selection matters to the editor: one click on Add can bring in several files, as
    // the test of repeated cycles does with two.
    EXPECT_EQ(open->Title(), "Add animated cursors");
    EXPECT_EQ(open->Filter(), "Animated cursors|*.ani");
    EXPECT_EQ(open->DefaultExt(), "ani");
    EXPECT_EQ(open->Options(),
        (vcl::TOpenOptions {
            vcl::ofHideReadOnly, vcl::ofAllowMultiSelect, vcl::ofPathMustExist, vcl::ofFileMustExist }));
    EXPECT_EQ(open->FileName(), "");
}

TEST_F(EditorDlgForm, ShownCentredWithTheGridFocusedAndADialogFrame)
{
    // Act only stores the function; it runs once Run has brought the dialog up. What it captures
    // by reference must therefore live until Run returns.
    Act([&] {
        auto bounds = Headless().Bounds(Dialog->Handle());
        // Whole-number division drops the half pixel: 481 / 2 gives 240 from the left and 617 / 2
        // gives 308 from the top.
        EXPECT_EQ(bounds.Left, (1024 - 543) / 2);
        EXPECT_EQ(bounds.Top, (768 - 151) / 2);
        EXPECT_EQ(Headless().Focused(), Dialog->StringGrid->Handle());
        const auto& control = Headless().Control(Dialog->Handle());
        EXPECT_EQ(control.Text, "ANICursorList editor");
        EXPECT_TRUE(control.Frame.Dialog && control.Frame.SystemMenu);
        EXPECT_FALSE(control.Frame.Minimize || control.Frame.Maximize || control.Frame.Help);
        EXPECT_TRUE(control.Modal);
        EXPECT_EQ(Headless().Control(Dialog->SpeedButtonUp->Handle()).Hint, "Move up");
        EXPECT_EQ(Headless().Control(Dialog->SpeedButtonUp->Handle()).NumGlyphs, 2);
        EXPECT_EQ(Headless().Control(Dialog->ButtonAdd->Handle()).Text, "&Add");
        EXPECT_EQ(Headless().TabOrder(),
            (std::vector<vcl::HWND> { Dialog->StringGrid->Handle(), Dialog->ButtonAdd->Handle(),
                Dialog->ButtonDelete->Handle(), Dialog->ButtonClose->Handle() }));
    });
    Run();
}

// The grid's pixels, read while the dialog is shown.
class EditorDlgPaint : public DialogTest {
public:
    // Has to be called from within Act, while the grid's window is on the screen. The picture is a
    // copy, so the tests examine it after Run has returned.
    void CaptureGrid(vcl::TBitmap& picture)
    {
        Headless().CaptureWindow(Dialog->StringGrid->Handle(), picture);
    }
    // The top-left corner of a cell in the grid's window.
    std::pair<int, int> CellCorner(int col, int row)
    {
        // CellRect counts from the client area, but the picture covers the whole window, so the
        // client area's offset is added.
        TRect area = Dialog->StringGrid->ClientArea();
        TRect cell = Dialog->StringGrid->CellRect(col, row);
        return { area.Left + cell.Left, area.Top + cell.Top };
    }
    // Coordinates are the picture's, and the right and bottom edges are exclusive. An area of no
    // width or height counts as a match, so a wrong size of 0 would pass silently.
    static bool AllOf(const vcl::TBitmap& picture, int left, int top, int width, int height, uint32_t pixel)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                if (picture.Pixel(x, y) != pixel)
                    return false;
        return true;
    }
    static bool AnyOf(const vcl::TBitmap& picture, int left, int top, int width, int height, uint32_t pixel)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                if (picture.Pixel(x, y) == pixel)
                    return true;
        return false;
    }
    // Pixels are 0xAARRGGBB. Navy is the background of the selected row and White its text; on
    // other rows White is the background and Black the text.
    static constexpr uint32_t White = 0xFFFFFFFFu;
    static constexpr uint32_t Navy = 0xFF000080u;
    static constexpr uint32_t Black = 0xFF000000u;
};

TEST_F(EditorDlgPaint, AnEmptyListDrawsNoCellContent)
{
    vcl::TBitmap picture;
    Act([&] { CaptureGrid(picture); });
    Run();
    auto [left, top] = CellCorner(0, 0);
    // The one blank row is the selected one: only the selection colour, no text, no icon.
    EXPECT_TRUE(AllOf(picture, left, top, 24, 32, Navy));
    // One pixel of grid line follows each column: the second starts at 24 + 1 = 25 and the third
    // at 25 + 32 + 1 = 58.
    EXPECT_TRUE(AllOf(picture, left + 25, top, 32, 32, Navy));
    EXPECT_TRUE(AllOf(picture, left + 58, top, 188, 32, Navy));
}

TEST_F(EditorDlgPaint, TheNumberColumnShowsTheIndexFromZero)
{
    Fill({ "p", "q" });
    vcl::TBitmap picture;
    Act([&] { CaptureGrid(picture); });
    Run();
    // "0" in the selection's text colour at the cell's corner (fixed metrics: a 4 x 9 block
    // one pixel in and two down), "1" in the window-text colour on the next row.
    auto [left0, top0] = CellCorner(0, 0);
    EXPECT_TRUE(AllOf(picture, left0 + 1, top0 + 2, 4, 9, White));
    // A character takes 6 pixels, so the remaining 24 - 6 = 18 must be plain background: the
    // number has a single digit.
    EXPECT_TRUE(AllOf(picture, left0 + 6, top0, 18, 32, Navy));
    auto [left1, top1] = CellCorner(0, 1);
    EXPECT_TRUE(AllOf(picture, left1 + 1, top1 + 2, 4, 9, Black));
    // The second row is not selected, so the pixel beside its digit shows the normal background.
    EXPECT_EQ(picture.Pixel(left1, top1), White);
}

TEST_F(EditorDlgPaint, TheIconColumnShowsStepZeroInA32By32WhiteSquareOnTheSelectedRowToo)
{
    // Half-transparent black over the white brush gives grey; over the selection it would be navy.
    List->Add(WriteCursor("half.ani", "half", 0x80000000u));
    // The first cursor lands on the selected row 0 and this one on row 1, so both backgrounds are
    // covered.
    List->Add(WriteCursor("teal.ani", "teal", 0xFF008080u));
    vcl::TBitmap picture;
    Act([&] { CaptureGrid(picture); });
    Run();
    auto [left0, top0] = CellCorner(1, 0);
    // Alpha 0x80 is 128, which leaves 255 - 128 = 127 of the white, or 0x7F in each channel.
    EXPECT_TRUE(AllOf(picture, left0, top0, 32, 32, 0xFF7F7F7Fu));
    // Two pixels to the left, past the grid line, is the last column of the number cell. Navy
    // there proves that the row really is selected, so the grey beside it is meaningful.
    EXPECT_EQ(picture.Pixel(left0 - 2, top0 + 16), Navy);
    auto [left1, top1] = CellCorner(1, 1);
    EXPECT_TRUE(AllOf(picture, left1, top1, 32, 32, 0xFF008080u));
}

TEST_F(EditorDlgPaint, ALongTitleWrapsBetweenWordsAndIsCutAtTheRowsEnd)
{
    // 188 pixels hold 31 characters of 6 pixels: the third line lies below the row's 32 pixels.
    List->Add(WriteCursor("a.ani", "first"));
    // Two words and a space take 21 characters or 126 pixels; a third word would need 32
    // characters or 192 pixels, more than the 188 there are. The seven words therefore fill four
    // lines, two to a line. The title goes in row 1 so that it is black on white, clear of the
    // selection.
    List->Add(WriteCursor(
        "long.ani", "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffffffffff gggggggggg"));
    vcl::TBitmap picture;
    Act([&] { CaptureGrid(picture); });
    Run();
    auto [left, top] = CellCorner(2, 1);
    // Line one: three words (32 characters with spaces would pass 188); line two at 13 pixels down.
    EXPECT_TRUE(AllOf(picture, left + 1, top + 2, 4, 9, Black));
    EXPECT_TRUE(AllOf(picture, left + 1, top + 15, 4, 9, Black));
    // The eleventh character is the space between the first two words, so its place must stay
    // blank.
    EXPECT_TRUE(AllOf(picture, left + 6 * 10 + 1, top + 2, 4, 9, White));
    // The third line's top shows in the row's last pixels, and nothing spills into the next row.
    EXPECT_TRUE(AllOf(picture, left + 1, top + 28, 4, 4, Black));
    // Row 32 is the grid line right under the cell. The third line's text starts at 2 + 2 * 13 =
    // 28 and is 9 high, so without clipping its lower part would cover this pixel.
    EXPECT_EQ(picture.Pixel(left + 2, top + 32), vcl::ColorToPixel(vcl::clSilver));
}

TEST_F(EditorDlgPaint, AnAmpersandUnderlinesTheNextCharacterAndTwoShowOne)
{
    List->Add(WriteCursor("a.ani", "first"));
    // The single & is dropped and marks the b, while the pair becomes one visible &. Six
    // characters in the title thus give four on the screen.
    List->Add(WriteCursor("amp.ani", "a&b&&c", 0xFF204060u, "x"));
    vcl::TBitmap picture;
    Act([&] { CaptureGrid(picture); });
    Run();
    auto [left, top] = CellCorner(2, 1);
    // Shown: "ab&c", the b underlined one pixel under the base line (11).
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(AllOf(picture, left + 6 * i + 1, top + 2, 4, 9, Black)) << i;
    // The b is the second character and covers x 6 to 11. The two checks after this one show that
    // the line does not run on under its neighbours.
    EXPECT_TRUE(AllOf(picture, left + 6, top + 12, 6, 1, Black));
    EXPECT_TRUE(AllOf(picture, left, top + 12, 6, 1, White));
    EXPECT_TRUE(AllOf(picture, left + 12, top + 12, 12, 1, White));
    // Four characters end at 4 * 6 = 24, so blank space from there on rules out a leftover fifth
    // one.
    EXPECT_TRUE(AllOf(picture, left + 24, top, 20, 32, White));
}

// The files this process holds open.
size_t OpenFileCount()
{
    return static_cast<size_t>(std::distance(
        std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(EditorDlgForm, AHundredOpenEditCloseCyclesLeaveNothingBehind)
{
    std::string a = WriteCursor("a.ani", "A"), b = WriteCursor("b.ani", "B");
    // Taken after the cursor files are written, so that the baseline holds nothing of that work.
    size_t openFiles = OpenFileCount();
    for (int cycle = 0; cycle < 100; ++cycle) {
        // With no owner, the unique_ptr alone destroys the dialog. The list and the designer are
        // lent to it by the fixture and must survive each cycle, since both are used again in the
        // next one and checked at the end.
        auto dialog = std::make_unique<ANICursorListDlg::TANICursorListEditorDlg>(nullptr);
        dialog->FCursorList = List.get();
        dialog->FDesigner = &Designer;
        // The answer must be in place before the click on Add, which opens the file dialog during
        // ShowModal. The queued actions then run in order, and the last one closes the dialog so
        // that ShowModal returns.
        Headless().ScriptFileDialog({ a, b });
        Act([&] { Headless().SimulateClick(dialog->ButtonAdd->Handle()); });
        Act([&] { Headless().SimulateClick(dialog->SpeedButtonUp->Handle()); });
        Act([&] { Headless().SimulateClick(dialog->ButtonDelete->Handle()); });
        Act([&] { Headless().SimulateCloseBox(dialog->Handle()); });
        dialog->ShowModal();
        // Destroyed before the counts are taken; otherwise its windows would be counted as left
        // behind. The ASSERTs stop at the first cycle that leaks.
        dialog.reset();
        // The test's own dialog is the one window left.
        ASSERT_LE(Headless().WindowCount(), Dialog->HandleAllocated() ? 11 : 0);
        ASSERT_EQ(Headless().BorrowedDCs(), 0);
        ASSERT_EQ(OpenFileCount(), openFiles) << "cycle " << cycle;
    }
    // A cycle adds two cursors and deletes one, so 100 cycles leave 100. The 300 modifications are
    // three a cycle, matching the clicks on Add, Up and Delete.
    EXPECT_EQ(List->GetCount(), 100);
    EXPECT_EQ(Designer.ModifiedCount(), 300);
    // The screen registration's temporary files went with each registration.
    EXPECT_TRUE(std::filesystem::is_empty(Temp.Path()));
}

} // namespace
