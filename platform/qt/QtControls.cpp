// The Qt backend's standard controls, modal loop, file dialog, simulated input and text.
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TClippedDC.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "platform/qt/QtWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vcl {

namespace {

// A form: a dialog whose client area is a client-painted window holding the form's controls.
// The close box asks the client, which decides; Escape does nothing of itself.
class TQtFormDialog : public QDialog {
public:
    // The client is kept as a bare pointer, so it must outlive the dialog. CreateControlHandle has
    // already refused a null one, and closeEvent calls it without a check.
    TQtFormDialog(IWindowClient* client)
        : FClient(client)
    {
    }
    // QDialog answers Escape by calling reject(), whose own version would hide the dialog without
    // the client having been asked.
    void reject() override { }

protected:
    // Ignoring the event keeps the dialog on the screen whatever the client does in WindowClosed;
    // hiding or destroying it is left to later calls from the program.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        FClient->WindowClosed();
    }

private:
    IWindowClient* FClient;
};

// A grid's rows and columns, with no data: the client paints every cell.
class TQtGridModel : public QAbstractTableModel {
public:
    // A valid parent means that Qt asks for the children of a cell. A flat table has none, so the
    // counts are 0 there and the real ones only for the root.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FCols; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // A reset makes the view drop its selection and current cell, so an unchanged shape returns
    // early and keeps them. After a real reset SetShape selects the row again.
    void Reshape(int rows, int cols)
    {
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

// Draws no cell itself: it wraps the view's painter in a device context and passes the cell's
// place and selection to the client's PaintCell.
class TQtCellDelegate : public QStyledItemDelegate {
public:
    TQtCellDelegate(IWindowClient* client, QObject* parent)
        : QStyledItemDelegate(parent)
        , FClient(client)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view draws its cells with one painter, so a pen, font or clip that the client leaves
        // behind would show in the next cell without this save and the restore below.
        painter->save();
        const QPaintDevice* device = painter->device();
        TQtPaintDC dc(
            painter, device != nullptr ? device->width() : 0, device != nullptr ? device->height() : 0);
        // The right and bottom edges passed on are exclusive. They are computed because
        // QRect::right() is one less: a cell at left 10 and 64 wide gives 74 here, where right()
        // gives 73.
        QRect rect = option.rect;
        FClient->PaintCell(&dc, index.column(), index.row(), rect.left(), rect.top(),
            rect.left() + rect.width(), rect.top() + rect.height(), option.state & QStyle::State_Selected);
        painter->restore();
    }

private:
    IWindowClient* FClient;
};

// The program pushes the shape and the row in through SetShape and SetRow, and the user's moves go
// out through the client's CellSelected. FUpdating keeps the first kind from being reported as the
// second.
class TQtGridView : public QTableView {
public:
    // The most rows or columns a grid's table takes: its headers keep a record of each.
    static constexpr int MaxGridSections = 1 << 20;

    explicit TQtGridView(IWindowClient* client, QWidget* parent)
        : QTableView(parent)
        , FClient(client)
    {
        // The model goes in before the connection below is made, because setModel gives the view a
        // new selection model and a connection to an earlier one would hear nothing.
        setModel(&FModel);
        setItemDelegate(new TQtCellDelegate(client, this));
        horizontalHeader()->hide();
        verticalHeader()->hide();
        // Without a minimum of 0 the headers would widen narrow sections to the style's own least
        // size, and a row or column of size 0 could not vanish.
        horizontalHeader()->setMinimumSectionSize(0);
        verticalHeader()->setMinimumSectionSize(0);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Scrolling by item makes the scroll bar's value a row number, not a pixel offset.
        // SetGridTopRow and GridTopRow depend on this.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // Tab then leaves the grid for the next control in the tab order instead of walking
        // through the cells.
        setTabKeyNavigation(false);
        // Reports a new current cell, column first, unless SetShape or SetRow caused it. The
        // current index is invalid when no cell is current, and then there is nothing to report.
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!FUpdating && current.isValid())
                    FClient->CellSelected(current.column(), current.row());
            });
    }
    // Both directions are checked before the first change, so a shape that raises leaves the old
    // table in place and FUpdating false.
    void SetShape(const TGridShape& shape)
    {
        // The table's headers keep a record per row and per column, and their positions are
        // ints: a grid of more than they hold is refused before any is made.
        int vertical = shape.VertLines ? 1 : 0, horizontal = shape.HorzLines ? 1 : 0;
        // Rows are paired with the horizontal line and columns with the vertical one, since a line
        // under a row adds to its height and a line beside a column to its width.
        for (const auto& [sizes, what, line] : { std::tuple { &shape.RowHeights, "rows", horizontal },
                 std::tuple { &shape.ColWidths, "columns", vertical } }) {
            if (sizes->Count() > MaxGridSections)
                throw EInvalidOperation(Format("qt: a grid of %d %s is more than a table shows (at most %d)",
                    sizes->Count(), what, MaxGridSections));
            // The sum needs 64 bits: about a million sections of about a million pixels come to
            // some 2^40, far past an int.
            int64_t length = 0;
            // Steps from one section set apart to the next, so the cost follows their number and
            // not the number of rows. Ten rows of 20 with a line of 1 and row 3 set to 50 add 3 *
            // 21 = 63, then 51, then 6 * 21 = 126, which makes 240.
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
        // Stays set until the current cell is restored below, so that none of the changes in
        // between reaches the client as a selection by the user.
        FUpdating = true;
        FModel.Reshape(shape.RowHeights.Count(), shape.ColWidths.Count());
        // A new default size gives every section that size; then those set apart take theirs.
        horizontalHeader()->setDefaultSectionSize(SectionSize(shape.ColWidths.Default(), vertical));
        for (auto [col, width] : shape.ColWidths.Apart())
            setColumnWidth(col, SectionSize(width, vertical));
        // Like the columns above, the default must come before the single heights, because setting
        // it would overwrite them.
        verticalHeader()->setDefaultSectionSize(SectionSize(shape.RowHeights.Default(), horizontal));
        for (auto [row, height] : shape.RowHeights.Apart())
            setRowHeight(row, SectionSize(height, horizontal));
        setShowGrid(shape.VertLines || shape.HorzLines);
        setSelectionBehavior(
            shape.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        // Selects the remembered row again after a reset. With no current cell the column is -1
        // and becomes 0; a row outside the new shape gives an invalid index, which leaves no cell
        // current.
        setCurrentIndex(FModel.index(FRow, std::max(currentIndex().column(), 0)));
        FUpdating = false;
    }
    // The row is remembered even when the table has no such row yet, so SetRow(5) on an empty grid
    // takes effect once SetShape has made enough rows.
    void SetRow(int row)
    {
        FRow = row;
        FUpdating = true;
        setCurrentIndex(FModel.index(row, std::max(currentIndex().column(), 0)));
        FUpdating = false;
        // Asks for the whole viewport, since the client paints the cells and moving the current
        // index need not repaint them all.
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TQtPaintScope scope(this);
        QTableView::paintEvent(event);
    }

private:
    // A section's size as the table's header takes it: from 0 up to what a section holds.
    static int SectionSize(int size, int line)
    {
        // The addition is done in 64 bits so that a size near the largest int cannot overflow with
        // the line. A size of 24 with a line gives 25, -5 gives 0, and 2000000 gives 1048575.
        constexpr int64_t Largest = (1 << 20) - 1;
        return static_cast<int>(std::clamp(int64_t(size) + line, int64_t(0), Largest));
    }

    IWindowClient* FClient;
    TQtGridModel FModel;
    // True while the program itself changes the table; the currentChanged handler then stays
    // silent.
    bool FUpdating = false;
    // The row last given to SetRow. A move by the user does not change it, so a later SetShape
    // goes back to this row.
    int FRow = 0;
};

// A label: as large as its bounds say, or as its caption where that needs more. The form was laid
// out in a font that the toolkit's stand-in for it may not match in width, and a caption is
// never cut off.
class TQtLabel : public QLabel {
public:
    explicit TQtLabel(QWidget* parent)
        : QLabel(parent)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The bounds asked for are kept apart from the real geometry, so the label can shrink again.
    // With a width of 60, a caption needing 75 makes it 75 wide, and a later one needing 40 brings
    // it back to 60.
    void SetBounds(const QRect& bounds)
    {
        FBounds = bounds;
        Fit();
    }
    void SetCaption(const QString& caption)
    {
        setText(caption);
        Fit();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The base class handles the change first, so that the size hint Fit reads already belongs
        // to the new font.
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            Fit();
    }

private:
    void Fit()
    {
        // An empty caption gives QSize(), which is -1 by -1, so the bounds win in both comparisons
        // and the label has exactly the size asked for.
        QSize needed = text().isEmpty() ? QSize() : sizeHint();
        setGeometry(FBounds.x(), FBounds.y(), std::max(FBounds.width(), needed.width()),
            std::max(FBounds.height(), needed.height()));
    }
    QRect FBounds;
};

// Drawing, measuring and the controls' fonts all come through here, so TextWidth measures with the
// same font that TextOut draws with. Qt takes only pixel sizes above 0, hence the floor of 1.
QFont FontFor(const TFontDescription& description)
{
    QFont font(AnsiToQString(description.Name));
    font.setPixelSize(std::max(description.PixelHeight, 1));
    font.setBold(description.Bold);
    font.setItalic(description.Italic);
    font.setUnderline(description.Underline);
    font.setStrikeOut(description.StrikeOut);
    return font;
}

// Covers just the keys listed. Any other code raises, and as SimulateKey translates the key before
// it sends anything, the widget then sees no half-finished key stroke.
Qt::Key KeyFor(int key)
{
    switch (key) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    default:
        throw EInvalidOperation(Format("qt: SimulateKey: no key for code %d", key));
    }
}

// Here y is the top of the line while drawText wants the base line, so the ascent is added: y 10
// with an ascent of 12 draws at 22. The colour's top byte is ignored and the text is opaque. The
// painter's font, pen and clip are replaced and not restored, which is left to the caller.
void DrawLine(QPainter& painter, int x, int y, const TFontDescription& font, uint32_t color,
    const std::string& text, const QRect& clip)
{
    QFont qfont = FontFor(font);
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgb(color));
    painter.setClipRect(clip);
    painter.drawText(x, y + QFontMetrics(qfont).ascent(), AnsiToQString(text));
}

} // namespace

void TQtWidgetset::ScriptFileDialog(std::vector<std::string> files)
{
    FFileDialogAnswers.push_back({ true, std::move(files) });
}

void TQtWidgetset::ScriptFileDialogCancel()
{
    // The empty list is not handed on: OpenFileDialog leaves the caller's files as they were on a
    // cancel.
    FFileDialogAnswers.push_back({ false, {} });
}

// Scripted answers are used up in the order they were added, one per call, and no dialog appears
// for them. A real dialog runs only when none is left. On false, files is unchanged either way.
bool TQtWidgetset::OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files)
{
    if (!FFileDialogAnswers.empty()) {
        // The answer is moved out before the erase, which would leave a reference to the front
        // element dangling.
        TFileDialogAnswer answer = std::move(FFileDialogAnswers.front());
        FFileDialogAnswers.erase(FFileDialogAnswers.begin());
        if (answer.Confirmed)
            files = std::move(answer.Files);
        return answer.Confirmed;
    }
    QFileDialog dialog(
        QApplication::activeWindow(), AnsiToQString(request.Title), AnsiToQString(request.InitialDir));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt wants the patterns in brackets and separated by spaces, so "Pictures" with "*.bmp;*.jpg"
    // becomes "Pictures (*.bmp *.jpg)".
    QStringList filters;
    for (const auto& [description, pattern] : request.Filters)
        filters << AnsiToQString(description) + " (" + AnsiToQString(pattern).replace(';', ' ') + ")";
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(AnsiToQString(request.DefaultExt));
    if (!request.FileName.empty())
        dialog.selectFile(AnsiToQString(request.FileName));
    if (request.HideReadOnly)
        dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    files.clear();
    for (const QString& file : dialog.selectedFiles())
        files.push_back(QStringToAnsi(file));
    return true;
}

// Makes the native widget for the kind, registers its record and only then places it. The address
// of the record is the handle returned. The client is held by bare pointer in the widgets and
// click handlers, so it must outlive them.
HWND TQtWidgetset::CreateControlHandle(
    TControlKind kind, IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("qt: CreateControlHandle: a control needs a client");
    // Refuses both mismatches at once: a form with a parent, and any other kind without one.
    if ((kind == ckForm) != (parent == nullptr))
        throw EInvalidOperation("qt: CreateControlHandle: a form is top-level and a control has a parent");
    TQtWindowRecord* parentRecord
        = parent != nullptr ? &FWindows.Get(parent, "CreateControlHandle") : nullptr;
    // Controls are put into the parent's client-painted widget. Of the kinds made here only a form
    // gets one, so a button, label or grid as parent is refused below.
    QWidget* parentWidget = parentRecord != nullptr ? static_cast<QWidget*>(parentRecord->Widget) : nullptr;
    if (parentRecord != nullptr && parentWidget == nullptr)
        throw EInvalidOperation("qt: CreateControlHandle: the parent cannot hold controls");
    auto record = std::make_unique<TQtWindowRecord>();
    record->Parent = parentRecord;
    record->Kind = kind;
    switch (kind) {
    case ckForm: {
        // A form has two widgets: the dialog is the outer window, and the TQtWindow inside it is
        // what the client paints and what holds the controls. As a child of the dialog the inner
        // one is deleted with it.
        auto* dialog = new TQtFormDialog(client);
        record->Native = dialog;
        record->Widget = new TQtWindow(client, dialog);
        break;
    }
    case ckButton: {
        auto* button = new QPushButton(parentWidget);
        // In a QDialog push buttons are auto-default, and Enter could then click one without the
        // program having asked for that.
        button->setAutoDefault(false);
        // The button is also the context of the connection, so the handler goes away with the
        // button.
        QObject::connect(button, &QPushButton::clicked, button, [client] { client->ControlClicked(); });
        record->Native = button;
        break;
    }
    case ckSpeedButton: {
        auto* button = new QToolButton(parentWidget);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(16, 16));
        QObject::connect(button, &QToolButton::clicked, button, [client] { client->ControlClicked(); });
        record->Native = button;
        break;
    }
    case ckLabel:
        record->Native = new TQtLabel(parentWidget);
        break;
    case ckStringGrid:
        record->Native = new TQtGridView(client, parentWidget);
        break;
    }
    TQtWindowRecord& made = FWindows.Add(std::move(record));
    if (kind == ckForm) {
        // setGeometry leaves out the window's frame, so the size given is that of the client area,
        // which FormBoundsChanged then makes the inner widget fill.
        made.Outer()->setGeometry(left, top, WindowSide(width, true), WindowSide(height, false));
        FormBoundsChanged(made);
    } else {
        PlaceControl(made, left, top, width, height);
    }
    return &made;
}

// Limits a side to the whole desktop, all screens together, but never to less than 4096. A width
// of 5000 becomes 4096 on a single screen of 1920 and stays 5000 on a desktop 5120 wide; a
// negative side becomes 0.
int TQtWidgetset::WindowSide(int side, bool horizontal)
{
    int largest = 4096;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QSize screens = screen->virtualSize();
        largest = std::max(largest, horizontal ? screens.width() : screens.height());
    }
    return std::clamp(side, 0, largest);
}

// A label gets its bounds through SetBounds, because a geometry set directly would be lost the
// next time its caption or font changes and Fit runs.
void TQtWidgetset::PlaceControl(TQtWindowRecord& record, int left, int top, int width, int height)
{
    QRect bounds(left, top, WindowSide(width, true), WindowSide(height, false));
    if (auto* label = dynamic_cast<TQtLabel*>(record.Native))
        label->SetBounds(bounds);
    else
        record.Outer()->setGeometry(bounds);
}

// No layout ties the inner widget to the dialog, so this must run whenever the dialog's size
// changes, or the client area keeps its old size.
void TQtWidgetset::FormBoundsChanged(TQtWindowRecord& record)
{
    QWidget* dialog = record.Native;
    record.Widget->setGeometry(0, 0, dialog->width(), dialog->height());
}

// A grid paints its cells on its viewport, a separate widget, so updating the view alone would not
// redraw them. The update is only queued; UpdateControl repaints at once.
void TQtWidgetset::InvalidateControl(TQtWindowRecord& record)
{
    if (auto* view = dynamic_cast<QAbstractItemView*>(record.Native))
        view->viewport()->update();
    else
        record.Outer()->update();
    if (record.Widget != nullptr)
        record.Widget->ClientInvalidated();
}

void TQtWidgetset::UpdateControl(TQtWindowRecord& record)
{
    if (auto* view = dynamic_cast<QAbstractItemView*>(record.Native))
        view->viewport()->repaint();
    else
        record.Outer()->repaint();
}

// Without a kind any control passes, but a window that is not a control has no Kind and raises.
// The static_casts in the glyph and grid methods rely on this check, since the kind decides which
// widget class was made.
static TQtWindowRecord& Control(
    TQtWindowRecord& record, const char* operation, std::optional<TControlKind> kind = {})
{
    if (!record.Kind || (kind && record.Kind != kind))
        throw EInvalidOperation(std::string("qt: ") + operation + ": not a control of that kind");
    return record;
}

// QAbstractButton covers both push and speed buttons. A label goes through SetCaption so that it
// grows or shrinks with the text, and a grid, which has no text to show, ignores the call.
void TQtWidgetset::SetControlText(HWND control, const std::string& text)
{
    TQtWindowRecord& record = Control(FWindows.Get(control, "SetControlText"), "SetControlText");
    QString value = AnsiToQString(text);
    if (auto* button = dynamic_cast<QAbstractButton*>(record.Native))
        button->setText(value);
    else if (auto* label = dynamic_cast<TQtLabel*>(record.Native))
        label->SetCaption(value);
    else if (record.Kind == ckForm)
        record.Native->setWindowTitle(value);
}

void TQtWidgetset::SetControlEnabled(HWND control, bool enabled)
{
    Control(FWindows.Get(control, "SetControlEnabled"), "SetControlEnabled").Outer()->setEnabled(enabled);
}

void TQtWidgetset::SetControlFont(HWND control, const TFontDescription& font)
{
    Control(FWindows.Get(control, "SetControlFont"), "SetControlFont").Outer()->setFont(FontFor(font));
}

void TQtWidgetset::SetControlHint(HWND control, const std::string& hint)
{
    Control(FWindows.Get(control, "SetControlHint"), "SetControlHint")
        .Outer()
        ->setToolTip(AnsiToQString(hint));
}

// The glyph holds numGlyphs images side by side: 32 x 16 with 2 gives two of 16 x 16. The first
// serves the normal state, the second the disabled one, and further ones are not used. A null or
// empty glyph, or a count below 1, removes the icon.
void TQtWidgetset::SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs)
{
    auto* button = static_cast<QToolButton*>(
        Control(FWindows.Get(control, "SetControlGlyph"), "SetControlGlyph", ckSpeedButton).Native);
    if (glyph == nullptr || glyph->Empty() || numGlyphs < 1) {
        button->setIcon(QIcon());
        return;
    }
    int width = glyph->Width() / numGlyphs, height = glyph->Height();
    // The bottom left pixel of the whole strip names the transparent colour, for the second image
    // as well as the first.
    uint32_t transparent = glyph->Pixel(0, height - 1);
    QIcon icon;
    for (int image = 0; image < std::min(numGlyphs, 2); ++image) {
        QImage picture(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = glyph->Pixel(image * width + x, y);
                // Pixels of that colour get alpha 0. The others are copied whole, so their top
                // byte acts as alpha.
                picture.setPixel(x, y, pixel == transparent ? 0u : pixel);
            }
        icon.addPixmap(QPixmap::fromImage(picture), image == 0 ? QIcon::Normal : QIcon::Disabled);
    }
    button->setIcon(icon);
    button->setIconSize(QSize(width, height));
}

void TQtWidgetset::SetWindowFrame(HWND form, const TWindowFrame& frame)
{
    TQtWindowRecord& record = Control(FWindows.Get(form, "SetWindowFrame"), "SetWindowFrame", ckForm);
    // CustomizeWindowHint switches off Qt's default decorations, so the window offers only the
    // buttons that the frame asks for below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frame.SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frame.Minimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (frame.Maximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (frame.Help)
        flags |= Qt::WindowContextHelpButtonHint;
    if (frame.Dialog)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    // setWindowFlags hides the window, so whether it was shown must be read before and the window
    // shown again after.
    bool visible = record.Native->isVisible();
    record.Native->setWindowFlags(flags);
    // Pins the window at the size it has at this moment.
    if (frame.Dialog)
        record.Native->setFixedSize(record.Native->size());
    if (visible)
        record.Native->show();
}

// Qt links widgets in pairs, so A, B, C becomes A to B and then B to C. The order of the calls
// matters, and a list of none or one changes nothing.
void TQtWidgetset::SetTabOrder(const std::vector<HWND>& windows)
{
    for (size_t i = 1; i < windows.size(); ++i)
        QWidget::setTabOrder(FWindows.Get(windows[i - 1], "SetTabOrder").Outer(),
            FWindows.Get(windows[i], "SetTabOrder").Outer());
}

void TQtWidgetset::SetFocus(HWND window)
{
    FWindows.Get(window, "SetFocus").Outer()->setFocus(Qt::OtherFocusReason);
}

void TQtWidgetset::SetGridShape(HWND grid, const TGridShape& shape)
{
    static_cast<TQtGridView*>(
        Control(FWindows.Get(grid, "SetGridShape"), "SetGridShape", ckStringGrid).Native)
        ->SetShape(shape);
}

void TQtWidgetset::SetGridRow(HWND grid, int row)
{
    static_cast<TQtGridView*>(Control(FWindows.Get(grid, "SetGridRow"), "SetGridRow", ckStringGrid).Native)
        ->SetRow(row);
}

// Qt limits the value to the scroll bar's range, so a row too far down gives the last possible top
// row, and GridTopRow can then return less than was set.
void TQtWidgetset::SetGridTopRow(HWND grid, int row)
{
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

// Gives the area that the desktop leaves free for windows, without task bars, or 1024 x 768 when
// there is no screen.
void TQtWidgetset::ScreenSize(int& width, int& height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    width = area.width();
    height = area.height();
}

void TQtWidgetset::CaptureWindow(HWND window, TBitmap& picture)
{
    QWidget* widget = FWindows.Get(window, "CaptureWindow").Outer();
    // The fixed format guarantees 32 bits a pixel, which the cast below depends on. The picture
    // takes the image's size, not the widget's, as the two differ on a scaled display.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        // Format_RGB32 does not promise a meaningful top byte, so it is set to make every pixel
        // opaque.
        std::transform(
            from, from + image.width(), picture.ScanLine(y), [](uint32_t p) { return p | 0xFF000000u; });
    }
}

void TQtWidgetset::SetWindowModal(HWND window, bool modal)
{
    QWidget* form = Control(FWindows.Get(window, "SetWindowModal"), "SetWindowModal", ckForm).Native;
    Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (form->windowModality() == modality)
        return;
    // Qt takes a window's modality when it is shown and hidden: changed while the window is
    // shown, the window would go on blocking the others' mouse input after it is hidden.
    bool shown = form->isVisible();
    if (shown)
        form->hide();
    form->setWindowModality(modality);
    if (shown)
        form->show();
}

// The queued connection runs the call from the event loop and not inside PostCall, even on the
// same thread. Calls still waiting are dropped when FTimerOwner is destroyed.
void TQtWidgetset::PostCall(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        FTimerOwner.get(), [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

// Buttons are clicked through Qt's click(), which does nothing on a disabled button. Anything else
// gets a mouse click in its middle.
void TQtWidgetset::SimulateClick(HWND control)
{
    QWidget* widget = FWindows.Get(control, "SimulateClick").Outer();
    if (widget == nullptr)
        throw EInvalidOperation("qt: SimulateClick: the window has no widget");
    if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        button->click();
    else
        SimulateClickAt(control, widget->width() / 2, widget->height() / 2);
}

void TQtWidgetset::SimulateClickAt(HWND window, int x, int y)
{
    QWidget* widget = FWindows.Get(window, "SimulateClickAt").Outer();
    if (widget == nullptr)
        throw EInvalidOperation("qt: SimulateClickAt: the window has no widget");
    QWidget* target = widget;
    if (auto* view = dynamic_cast<QAbstractScrollArea*>(widget))
        target = view->viewport();
    // The point is given relative to the outer widget, but a grid handles the mouse on its
    // viewport, so it is translated to that first.
    QPointF local = target->mapFrom(widget, QPoint(x, y));
    QPointF global = target->mapToGlobal(local);
    QMouseEvent press(
        QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The buttons argument is the state after the event, so the release carries NoButton where the
    // press carried the left one.
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void TQtWidgetset::SimulateKey(HWND window, int key)
{
    QWidget* widget = FWindows.Get(window, "SimulateKey").Outer();
    QKeyEvent press(QEvent::KeyPress, KeyFor(key), Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, KeyFor(key), Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void TQtWidgetset::SimulateCloseBox(HWND window)
{
    TQtWindowRecord& record = FWindows.Get(window, "SimulateCloseBox");
    if (record.Parent != nullptr)
        throw EInvalidOperation("qt: SimulateCloseBox: only a top-level window has a close box");
    // For a form this reaches TQtFormDialog::closeEvent, so the client decides just as it does for
    // the user's click.
    record.Outer()->close();
}

TTextMetric TQtWidgetset::TextMetric(const TFontDescription& font)
{
    QFontMetrics metrics(FontFor(font));
    // The ascent is the same one that DrawLine adds to find the base line, so text laid out with
    // these numbers lines up with what TextOut draws.
    return { metrics.height(), metrics.ascent() };
}

int TQtWidgetset::TextWidth(const TFontDescription& font, const std::string& text)
{
    return QFontMetrics(FontFor(font)).horizontalAdvance(AnsiToQString(text));
}

void TQtWidgetset::TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color,
    const std::string& text, int clipLeft, int clipTop, int clipRight, int clipBottom)
{
    // The right and bottom clip edges are exclusive, and reversed edges give an empty clip instead
    // of a negative size.
    QRect clip(clipLeft, clipTop, std::max(clipRight - clipLeft, 0), std::max(clipBottom - clipTop, 0));
    // A part of another context: draw on that one, moved and clipped to the part.
    while (auto* part = dynamic_cast<TClippedDC*>(dc)) {
        // Parts may be nested, so each turn goes one context outward. For a part at left 100 and
        // 80 wide, x 5 becomes 105, and a clip from 0 to 200 becomes 100 to 300 and is then cut to
        // 100 to 180.
        x += part->Left();
        y += part->Top();
        clip = clip.translated(part->Left(), part->Top())
            & QRect(part->Left(), part->Top(), part->Width(), part->Height());
        dc = part->Target();
    }
    if (auto* paint = dynamic_cast<TQtPaintDC*>(dc)) {
        QPainter* painter = paint->Painter();
        // This painter belongs to a paint in progress and DrawLine changes its font, pen and clip,
        // so its state is put back afterwards. The painters made below are local and need no such
        // care.
        painter->save();
        DrawLine(*painter, x, y, font, color, text, clip);
        painter->restore();
        return;
    }
    if (auto* bitmapDC = dynamic_cast<TBitmapDC*>(dc)) {
        TBitmap* bitmap = bitmapDC->Bitmap();
        if (bitmap->Empty())
            return;
        // The image borrows the bitmap's memory and copies nothing, so the text lands in the
        // bitmap directly. This needs rows that follow each other without gaps, four bytes a
        // pixel, and the empty check above, as an empty bitmap has no first row.
        QImage image(reinterpret_cast<uchar*>(bitmap->ScanLine(0)), bitmap->Width(), bitmap->Height(),
            qsizetype(bitmap->Width()) * 4, QImage::Format_RGB32);
        QPainter painter(&image);
        DrawLine(painter, x, y, font, color, text, clip);
        return;
    }
    if (auto* overlay = dynamic_cast<TQtOverlayDC*>(dc)) {
        QImage& image = overlay->Window()->Overlay();
        QPainter painter(&image);
        DrawLine(painter, x, y, font, color, text, clip);
        // Reports the clip, cut to the image, as the area drawn. That may be larger than the text
        // but covers all of it that can show.
        overlay->Drawn(clip & image.rect());
        return;
    }
    throw EInvalidOperation("qt: TextOut: text cannot be drawn on this device context");
}

} // namespace vcl
