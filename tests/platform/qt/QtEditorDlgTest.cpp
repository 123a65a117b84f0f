// The cursor list editor dialog on the Qt backend (offscreen), looked at in its grabbed pixels:
// the column widths, the icon squares, a wrapped title and an underlined access character.
#include "ANICursorList/TANICursorList.h"
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "builders/AniBuilder.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/qt/QtWidgetset.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestDesigner.h"
#include "tests/support/TestPlatform.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using namespace anitest;

// The cast to a reference throws std::bad_cast when another backend is current, so a wrong setup
// ends the test at the first call.
vcl::TQtWidgetset& QtBackend()
{
    return dynamic_cast<vcl::TQtWidgetset&>(vcl::Widgetset());
}

// Each test gets a fresh list of three cursors and a dialog bound to it. Widgets and cell
// positions are read inside WhileShown; what is checked after it is the state left in the list,
// the controls, the designer or a captured picture.
class QtEditorDlg : public testing::Test {
protected:
    void SetUp() override
    {
        Temp.UseAsTmpDir();
        List = std::make_unique<ANICursorList::TANICursorList>(nullptr);
        List->BeginUpdate();
        // Step 0 shows a half-transparent black frame: grey over the white brush, never over the
        // selection; step 1 an opaque red one.
        List->Add(Cursor("short.ani", "Short"));
        // Becomes row 1, whose wrapped text the pixel test measures and which the action test
        // moves down to index 2.
        List->Add(Cursor("long.ani", "A title much too long for one line of its column, so it wraps"));
        List->Add(Cursor("key.ani", "&Wx"));
        List->EndUpdate();
        Dialog = std::make_unique<ANICursorListDlg::TANICursorListEditorDlg>(nullptr);
        Dialog->FCursorList = List.get();
        Dialog->FDesigner = &Designer;
    }
    void TearDown() override
    {
        // The dialog holds a plain pointer to the list, so it goes first.
        Dialog.reset();
        List.reset();
    }

    // Writes a two-frame .ani file into Files and returns its path for List->Add.
    std::string Cursor(const std::string& name, const std::string& title)
    {
        Ani ani;
        ani.Info(title, "someone")
            .Anih(2, 6, 2, 1)
            .List("fram")
            .Frame(4, 4, 0x80000000u)
            .Frame(4, 4, 0xFFFF0000u)
            .End();
        Bytes bytes = ani.Bytes();
        std::string path = (Files.Path() / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Shows the dialog, runs look while it is shown, then closes it.
    void WhileShown(const std::function<void()>& look)
    {
        // Queued before ShowModal because that call blocks until the dialog closes. A failed
        // ASSERT inside look returns from look alone, so the click on ButtonClose still follows
        // and the modal loop ends.
        QtBackend().PostCall([this, look] {
            look();
            QtBackend().SimulateClick(Dialog->ButtonClose->Handle());
        });
        EXPECT_EQ(Dialog->ShowModal(), vcl::mrOk);
    }

    QTableView* Grid()
    {
        return dynamic_cast<QTableView*>(QtBackend().WindowWidget(Dialog->StringGrid->Handle()));
    }
    // A cell's rectangle in the grabbed dialog.
    QRect CellInDialog(int col, int row)
    {
        // visualRect answers in the viewport's coordinates, so the mapping starts from the
        // viewport and not from the grid, whose frame would shift it. The model's index takes the
        // row first, the reverse of this method's parameters.
        QTableView* grid = Grid();
        QRect cell = grid->visualRect(grid->model()->index(row, col));
        QWidget* dialog = QtBackend().WindowWidget(Dialog->Handle());
        return QRect(grid->viewport()->mapTo(dialog, cell.topLeft()), cell.size());
    }

    ScopedTempDir Files;
    ScopedTempDir Temp;
    TTestDesigner Designer;
    std::unique_ptr<ANICursorList::TANICursorList> List;
    std::unique_ptr<ANICursorListDlg::TANICursorListEditorDlg> Dialog;
};

TEST_F(QtEditorDlg, IsAFixedDialogOfRealWidgets)
{
    WhileShown([&] {
        auto* dialog = dynamic_cast<QDialog*>(QtBackend().WindowWidget(Dialog->Handle()));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "ANICursorList editor");
        EXPECT_EQ(dialog->size(), QSize(543, 151));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        auto* add = dynamic_cast<QAbstractButton*>(QtBackend().WindowWidget(Dialog->ButtonAdd->Handle()));
        ASSERT_NE(add, nullptr);
        // The text keeps its ampersand; Qt itself turns it into the access key.
        EXPECT_EQ(add->text(), "&Add");
        auto* up = dynamic_cast<QToolButton*>(QtBackend().WindowWidget(Dialog->SpeedButtonUp->Handle()));
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(up->toolTip(), "Move up");
        // The dialog opens on row 0, which has no row above it to change places with.
        EXPECT_FALSE(up->isEnabled());
        EXPECT_FALSE(up->icon().isNull());
        EXPECT_EQ(dialog->focusWidget(), QtBackend().WindowWidget(Dialog->StringGrid->Handle()));
        // QFontInfo tells which family was really resolved, while the font itself would only
        // repeat the name asked for.
        EXPECT_EQ(QFontInfo(add->font()).family(), "Liberation Sans");
    });
}

TEST_F(QtEditorDlg, LabelsShowTheirWholeCaptionsAtTheirPlaces)
{
    WhileShown([&] {
        for (vcl::TLabel* label : { Dialog->Label1, Dialog->Label2, Dialog->Label3, Dialog->Label4 }) {
            SCOPED_TRACE(label->Caption());
            auto* shown = dynamic_cast<QLabel*>(QtBackend().WindowWidget(label->Handle()));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->pos(), QPoint(label->Left(), label->Top()));
            // The position must match exactly but the width may grow: the font in use can need
            // more room than the control's own width, and the caption must not be cut.
            EXPECT_GE(shown->width(), label->Width());
            EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
            EXPECT_GE(shown->height(), shown->fontMetrics().height());
        }
    });
}

TEST_F(QtEditorDlg, ThePixelsShowTheColumnsIconsWrappedTitleAndAccessKey)
{
    vcl::TBitmap picture;
    // The cell rectangles are copied out along with the picture, since the widgets can be measured
    // only while the dialog is shown.
    QRect widths[4];
    QRect icons[3], wrapped, keyed;
    WhileShown([&] {
        // Row 1 selected: the icon square must be white under the selection too.
        QtBackend().SimulateClickAt(Dialog->StringGrid->Handle(), 300, CellInDialog(2, 1).center().y() - 16);
        QtBackend().CaptureWindow(Dialog->Handle(), picture);
        for (int col = 0; col < 4; ++col)
            widths[col] = CellInDialog(col, 0);
        for (int row = 0; row < 3; ++row)
            icons[row] = CellInDialog(1, row);
        wrapped = CellInDialog(2, 1);
        keyed = CellInDialog(2, 2);
    });
    // The colours expected below depend on the click having selected row 1.
    ASSERT_EQ(Dialog->StringGrid->Row(), 1);
    EXPECT_EQ(widths[0].width(), 24);
    EXPECT_EQ(widths[1].width(), 32);
    EXPECT_EQ(widths[2].width(), 188);
    EXPECT_EQ(widths[3].width(), 188);
    // QRect::right() is the last pixel inside. A column at 0 that is 24 wide ends at 23, the grid
    // line takes 24 and the next column starts at 25, which is 23 + 2.
    for (int col = 1; col < 4; ++col)
        EXPECT_EQ(widths[col].left(), widths[col - 1].right() + 2) << "one grid line between columns";

    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(icons[row].height(), 32);
        int grey = 0;
        // Half-transparent black has alpha 128, so over white it leaves 255 * 127 / 255 = 127, or
        // 7F in each channel. The 4 by 4 frame must fill the whole square, hence 1024 such pixels.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                grey += picture.Pixel(icons[row].left() + x, icons[row].top() + y) == 0xFF7F7F7Fu;
        EXPECT_EQ(grey, 32 * 32);
    }
    // The selection shows right beside the square on the selected row.
    EXPECT_EQ(picture.Pixel(icons[1].left() - 2, icons[1].top() + 16), 0xFF000080u);

    QFont font("MS Sans Serif");
    // The metrics must come from the font the grid draws with, as the line height and base line
    // below are computed from them.
    font.setPixelSize(11);
    QFontMetrics metrics(font);
    // Counts pixels that differ from the background, from top up to but not including bottom, both
    // relative to the cell. The scan also stops at the cell's last row, so a neighbouring cell or
    // grid line never counts as ink.
    auto inkIn = [&](const QRect& cell, int top, int bottom, uint32_t background) {
        int ink = 0;
        for (int y = cell.top() + top; y < cell.top() + bottom && y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += picture.Pixel(x, y) != background;
        return ink;
    };
    // The long title, white on the selection, has a second line.
    EXPECT_GT(inkIn(wrapped, 0, metrics.height(), 0xFF000080u), 0);
    // This band starts where the first line ends, so it stays empty if the title does not wrap.
    EXPECT_GT(inkIn(wrapped, metrics.height(), 2 * metrics.height(), 0xFF000080u), 0);

    // "&Wx" shows "Wx" with W underlined one pixel below the base line, and x not underlined.
    int underline = keyed.top() + metrics.ascent() + 1;
    // The advance of W divides the cell: the underline must fill exactly that width, and beyond it
    // the row is white because x has nothing below the base line.
    int w = metrics.horizontalAdvance("W");
    for (int x = keyed.left(); x < keyed.left() + w; ++x)
        EXPECT_EQ(picture.Pixel(x, underline), 0xFF000000u) << x;
    for (int x = keyed.left() + w + 1; x < keyed.left() + metrics.horizontalAdvance("Wx"); ++x)
        EXPECT_EQ(picture.Pixel(x, underline), 0xFFFFFFFFu) << x;
}

TEST_F(QtEditorDlg, ActionsGoThroughTheWidgets)
{
    WhileShown([&] {
        // Moves the selection from row 0 to row 1, so the next click moves the long title.
        QtBackend().SimulateKey(Dialog->StringGrid->Handle(), vcl::VK_DOWN);
        QtBackend().SimulateClick(Dialog->SpeedButtonDown->Handle());
        // The answer has to be scripted before the click on Add, which opens the file dialog.
        QtBackend().ScriptFileDialogCancel();
        QtBackend().SimulateClick(Dialog->ButtonAdd->Handle());
    });
    EXPECT_EQ(List->GetTitle(2), "A title much too long for one line of its column, so it wraps");
    EXPECT_EQ(Dialog->StringGrid->Row(), 2);
    // Row 2 is the last of three, so nothing can move further down.
    EXPECT_FALSE(Dialog->SpeedButtonDown->Enabled());
    // Only the move counts as a change; selecting a row and the cancelled Add do not.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

} // namespace
