#pragma once

// What runform shows of a running form: one view of a row per cursor of the form's cursor
// lists, each playing its cursor while it is in sight, with a scroll bar when the rows do not
// all fit, and the button that gives the application its default cursor back.
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TBrush.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QPushButton;
class QScrollBar;
class QWidget;

namespace ANICursorList {
class TANICursorList;
}

namespace vcl {
class TComponent;
class TForm;
} // namespace vcl

namespace runform {

// The form in a file, read as a finished program reads it: outside design mode, so that its
// cursor lists register their cursors with the screen. Raises when the file is no form.
std::unique_ptr<vcl::TComponent> ReadForm(const std::string& fileName);

struct TCursorRow {
    ANICursorList::TANICursorList* List;
    int Index;
    // "ANICursorList1 [0]  Title  by Author", as the form's texts stand (Windows-1252).
    std::string Text;
    // Why the cursor cannot be played, once a start of its animation failed.
    std::string Failure;
};

// The rows, painted as they scroll into sight: the cursors of the rows in sight play on the
// view, at their places, and stop when their rows leave it.
class TCursorRows : public vcl::TWinControl {
public:
    static constexpr int RowHeight = 44;
    static constexpr int CellSize = 32;
    static constexpr int CellLeft = 12;
    static constexpr int TextLeft = 56;
    static constexpr int Margin = 8;

    TCursorRows(vcl::TComponent* owner, std::vector<TCursorRow> rows);
    ~TCursorRows() override;
    std::string ClassName() const override { return "TCursorRows"; }

    int RowCount() const { return static_cast<int>(FRows.size()); }
    const TCursorRow& Row(int row) const { return FRows[static_cast<size_t>(row)]; }
    // The height that shows every row.
    int ContentHeight() const { return Margin + RowCount() * RowHeight; }
    int TopOffset() const { return FTopOffset; }
    // Scrolls so that the view's top is offset pixels into the rows.
    void SetTopOffset(int offset);
    // The top of a row on the view, and whether its cell is in sight.
    int RowTop(int row) const { return Margin + row * RowHeight - FTopOffset; }
    bool RowInSight(int row) const;
    // The row whose cell or text is at (x, y) on the view, or -1.
    int RowAt(int x, int y) const;
    // Plays the cursors of the rows in sight from now on, as they come into sight; Stop stops
    // them all.
    void Start();
    void Stop();

    void SetBounds(int left, int top, int width, int height) override;
    void Paint(vcl::TCanvas* canvas) override;

    // Called once for a row whose cursor failed to start; the row stays still from then on.
    std::function<void(const TCursorRow&)> OnFailure;

private:
    // Starts the cursors of the rows in sight, and stops those of the rows that left it.
    void PlayRowsInSight();
    void StopRows();

    std::vector<TCursorRow> FRows;
    std::vector<int> FPlaying;
    bool FStarted = false;
    int FTopOffset = 0;
    vcl::TBrush FBrush;
};

// The running form: the form sized to show its rows (as many as fit a screen, the rest reached
// by scrolling), the rows' view, its scroll bar and the "Default cursor" button.
class TRunningForm {
public:
    // The most rows that the window shows at once.
    static constexpr int RowsInSightAtMost = 12;

    explicit TRunningForm(vcl::TForm* form);
    ~TRunningForm();
    TRunningForm(const TRunningForm&) = delete;
    TRunningForm& operator=(const TRunningForm&) = delete;

    TCursorRows* Rows() const { return FRows; }
    QWidget* Window() const { return FWindow; }
    QWidget* RowsWidget() const;
    QScrollBar* ScrollBar() const { return FScrollBar; }
    // Shows the form and starts the rows in sight.
    void Show();
    // What the row's cell shows now.
    QImage CellPicture(int row) const;

    // Called when a click on a row made its cursor the application's.
    std::function<void(const TCursorRow&)> OnCursorSet;

private:
    void Layout();
    void Clicked(int x, int y);
    void Wheeled(int delta);

    vcl::TForm* FForm;
    QWidget* FWindow;
    TCursorRows* FRows;
    QScrollBar* FScrollBar;
    QPushButton* FReset;
    std::unique_ptr<QObject> FEvents;
    int FWheelRest = 0;
};

} // namespace runform
