// The Qt backend's string grid: a QTableView of rows and columns without data, whose cells the
// client paints.
#include "platform/Classes/SysUtils.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "platform/qt/QtWindow.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vcl {

namespace {

// A grid's rows and columns, with no data: the client paints every cell.
class TQtGridModel : public QAbstractTableModel {
public:
    // Only the invisible root has rows and columns: a valid parent is a cell, and cells of a table
    // have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FCols; }
    // Empty for every role, so what a cell shows comes from TQtCellDelegate::paint alone.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        // A cell must be enabled for the view's setCurrentIndex to accept it, which SetShape and
        // SetRow rely on.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    void Reshape(int rows, int cols)
    {
        // A model reset drops the view's current cell and selection, so an unchanged shape returns
        // before one.
        if (rows == FRows && cols == FCols)
            return;
        beginResetModel();
        FRows = rows;
        FCols = cols;
        endResetModel();
    }

private:
    int FRows = 0;
    int FCols = 0;
};

// Paints each cell the view asks for by passing its place and selected state to the client.
class TQtCellDelegate : public QStyledItemDelegate {
public:
    TQtCellDelegate(IWindowClient* client, QObject* parent)
        : QStyledItemDelegate(parent)
        , FClient(client)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QPaintDevice* device = painter->device();
        // With no device behind the painter, the client's drawing context is 0 by 0.
        TQtPaintDC dc(
            painter, device != nullptr ? device->width() : 0, device != nullptr ? device->height() : 0);
        QRect rect = option.rect;
        // Column goes before row, and the right and bottom edges are exclusive: a cell at left 10
        // and 20 wide passes 30, where QRect::right() would give 29.
        FClient->PaintCell(&dc, index.column(), index.row(), rect.left(), rect.top(),
            rect.left() + rect.width(), rect.top() + rect.height(), option.state & QStyle::State_Selected);
        // Undoes whatever pen, font or clipping the client set, since the view paints the next
        // cell with the same painter.
        painter->restore();
    }

private:
    IWindowClient* FClient;
};

// The table itself. The client sets its shape and row from outside, and hears back when the user
// moves to another cell.
class TQtGridView : public QTableView {
public:
    // The most rows or columns a grid's table takes: its headers keep a record of each.
    static constexpr int MaxGridSections = 1 << 20;

    explicit TQtGridView(IWindowClient* client, QWidget* parent)
        : QTableView(parent)
        , FClient(client)
    {
        setModel(&FModel);
        // setItemDelegate takes no ownership; the delegate is deleted with the view because the
        // view is its parent.
        setItemDelegate(new TQtCellDelegate(client, this));
        horizontalHeader()->hide();
        verticalHeader()->hide();
        horizontalHeader()->setMinimumSectionSize(0);
        verticalHeader()->setMinimumSectionSize(0);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The vertical scroll bar then counts rows rather than pixels, which SetGridTopRow and
        // GridTopRow depend on.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setTabKeyNavigation(false);
        // The selection model is created by setModel, so this connection has to come after it.
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!FUpdating && current.isValid())
                    FClient->CellSelected(current.column(), current.row());
            });
    }
    // Both directions are checked before the table is touched, so a refused shape leaves the old
    // one in place.
    void SetShape(const TGridShape& shape)
    {
        // The table's headers keep a record per row and per column, and their positions are
        // ints: a grid of more than they hold is refused before any is made.
        int vertical = shape.VertLines ? 1 : 0, horizontal = shape.HorzLines ? 1 : 0;
        for (const auto& [sizes, what, line] : { std::tuple { &shape.RowHeights, "rows", horizontal },
                 std::tuple { &shape.ColWidths, "columns", vertical } }) {
            if (sizes->Count() > MaxGridSections)
                throw EInvalidOperation(Format("qt: a grid of %d %s is more than a table shows (at most %d)",
                    sizes->Count(), what, MaxGridSections));
            int64_t length = 0;
            // Steps from one section set apart to the next. With 10 sections of 20, number 3 set
            // to 50 and a line of 1, the first pass adds 3 * 21 + 51 = 114, the second 6 * 21 =
            // 126, giving 240.
            for (int index = 0, count = sizes->Count(); index < count;) {
                // Sections of the default size, then one set apart, as the header sizes them.
                auto apart = sizes->Apart().lower_bound(index);
                int runEnd = apart != sizes->Apart().end() ? apart->first : count;
                length += int64_t(runEnd - index) * SectionSize(sizes->Default(), line);
                if (runEnd < count)
                    length += SectionSize(apart->second, line);
                index = runEnd + 1;
            }
            if (length > std::numeric_limits<int>::max())
                throw EInvalidOperation(
                    Format("qt: a grid whose %s are %lld pixels long is more than a table "
                           "shows (at most %d)",
                        what, static_cast<long long>(length), std::numeric_limits<int>::max()));
        }
        // Keeps the currentChanged handler from reporting the moves made below to the client as
        // the user's.
        FUpdating = true;
        FModel.Reshape(shape.RowHeights.Count(), shape.ColWidths.Count());
        // A new default size gives every section that size; then those set apart take theirs.
        horizontalHeader()->setDefaultSectionSize(SectionSize(shape.ColWidths.Default(), vertical));
        for (auto [col, width] : shape.ColWidths.Apart())
            setColumnWidth(col, SectionSize(width, vertical));
        verticalHeader()->setDefaultSectionSize(SectionSize(shape.RowHeights.Default(), horizontal));
        for (auto [row, height] : shape.RowHeights.Apart())
            setRowHeight(row, SectionSize(height, horizontal));
        setShowGrid(shape.VertLines || shape.HorzLines);
        setSelectionBehavior(
            shape.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // After a reset there is no current cell and its column is -1, so column 0 is taken;
        // otherwise the column stays. In an empty grid index() gives an invalid index.
        setCurrentIndex(FModel.index(FRow, std::max(currentIndex().column(), 0)));
        FUpdating = false;
    }
    void SetRow(int row)
    {
        // Remembered so that SetShape can return to this row after a model reset.
        FRow = row;
        FUpdating = true;
        setCurrentIndex(FModel.index(row, std::max(currentIndex().column(), 0)));
        FUpdating = false;
        // Qt refreshes only the cells whose state changed, but the client may paint others
        // differently for the new row.
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Marks this view as painting until the base call returns, so a MessageBox asked for from
        // PaintCell is put off.
        TQtPaintScope scope(this);
        QTableView::paintEvent(event);
    }

private:
    // A section's size as the table's header takes it: from 0 up to what a section holds.
    static int SectionSize(int size, int line)
    {
        constexpr int64_t Largest = (1 << 20) - 1;
        // Widened before adding, so the largest int plus a line cannot overflow. A size of 20 with
        // a line gives 21, and -5 gives 0.
        return static_cast<int>(std::clamp(int64_t(size) + line, int64_t(0), Largest));
    }

    IWindowClient* FClient;
    TQtGridModel FModel;
    bool FUpdating = false;
    // The row last given to SetRow; the user's own moves do not change it.
    int FRow = 0;
};

} // namespace

QWidget* TQtWidgetset::NewGridView(IWindowClient* client, QWidget* parent)
{
    return new TQtGridView(client, parent);
}

void TQtWidgetset::SetGridShape(HWND grid, const TGridShape& shape)
{
    // The cast is unchecked: it relies on a ckStringGrid record's Native being a view made by
    // NewGridView.
    static_cast<TQtGridView*>(
        Control(FWindows.Get(grid, "SetGridShape"), "SetGridShape", ckStringGrid).Native)
        ->SetShape(shape);
}

void TQtWidgetset::SetGridRow(HWND grid, int row)
{
    static_cast<TQtGridView*>(Control(FWindows.Get(grid, "SetGridRow"), "SetGridRow", ckStringGrid).Native)
        ->SetRow(row);
}

void TQtWidgetset::SetGridTopRow(HWND grid, int row)
{
    // The scroll bar clamps the value: if its maximum is 90, asking for row 95 leaves row 90 on
    // top.
    static_cast<TQtGridView*>(
        Control(FWindows.Get(grid, "SetGridTopRow"), "SetGridTopRow", ckStringGrid).Native)
        ->verticalScrollBar()
        ->setValue(row);
}

int TQtWidgetset::GridTopRow(HWND grid)
{
    return static_cast<TQtGridView*>(
        Control(FWindows.Get(grid, "GridTopRow"), "GridTopRow", ckStringGrid).Native)
        ->verticalScrollBar()
        ->value();
}

} // namespace vcl
