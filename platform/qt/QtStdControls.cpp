// The Qt backend's standard controls (buttons, speed buttons and labels) and what every control
// shares: its widget made and placed, enabling, fonts and hints, tab order and focus, capture,
// posted calls, simulated input and text. Forms and dialogs are in QtFormControls.cpp, the grid
// in QtGridControls.cpp.
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TClippedDC.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWidgetset.h"
#include "platform/qt/QtWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace vcl {

namespace {

// A label: as large as its bounds say, or as its caption where that needs more. The form was laid
// out in a font that the toolkit's stand-in for it may not match in width, and a caption is
// never cut off.
class TQtLabel : public QLabel {
public:
    // The base class has no signals of its own to add, so the type is found again by dynamic_cast,
    // which PlaceControl and SetControlText use to send bounds and captions through SetBounds and
    // SetCaption.
    explicit TQtLabel(QWidget* parent)
        : QLabel(parent)
    {
        // The caption starts at the top left corner of the bounds, so a label that Fit makes
        // larger grows to the right and down while its text stays where it was.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    void SetBounds(const QRect& bounds)
    {
        // The bounds asked for are kept apart from the widget's geometry, which may be larger.
        // Without them a label that had grown for a long caption could not shrink back for a short
        // one.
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
        QLabel::changeEvent(event);
        // The size hint depends on the font, so SetControlFont on a label ends here and measures
        // the caption again. The base class handles the event first, so that its own layout is up
        // to date.
        if (event->type() == QEvent::FontChange)
            Fit();
    }

private:
    // Takes the larger of bounds and need in each direction by itself. Bounds of 50 by 13 with a
    // caption that needs 62 by 15 give 62 by 15; a later caption that needs 30 by 15 gives 50 by
    // 15.
    void Fit()
    {
        // A default QSize is -1 by -1, so with an empty caption the bounds win in both directions.
        QSize needed = text().isEmpty() ? QSize() : sizeHint();
        setGeometry(FBounds.x(), FBounds.y(), std::max(FBounds.width(), needed.width()),
            std::max(FBounds.height(), needed.height()));
    }
    QRect FBounds;
};

QFont FontFor(const TFontDescription& description)
{
    QFont font(AnsiToQString(description.Name));
    // Qt refuses a pixel size of 0 or less and would keep the font's former size, hence the floor
    // of 1.
    font.setPixelSize(std::max(description.PixelHeight, 1));
    font.setBold(description.Bold);
    font.setItalic(description.Italic);
    font.setUnderline(description.Underline);
    font.setStrikeOut(description.StrikeOut);
    return font;
}

// Translates the virtual keys that SimulateKey can send. A code outside this list throws, so a new
// key has to be added here first.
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

// Draws one line with y as the top of the text. It leaves its font, pen and clip set on the
// painter, so a caller that goes on using the painter must save and restore it.
void DrawLine(QPainter& painter, int x, int y, const TFontDescription& font, uint32_t color,
    const std::string& text, const QRect& clip)
{
    QFont qfont = FontFor(font);
    painter.setFont(qfont);
    // This fromRgb ignores the top byte, so a colour given as 0x00RRGGBB is drawn opaque.
    painter.setPen(QColor::fromRgb(color));
    painter.setClipRect(clip);
    // Qt places text by its baseline, so the ascent is added: a top of 10 with an ascent of 12
    // draws at 22.
    painter.drawText(x, y + QFontMetrics(qfont).ascent(), AnsiToQString(text));
}

} // namespace

// Checks its arguments before it makes a widget, then fills a record, hands it to the window table
// and places it there. Native is the toolkit's widget; Widget is set for a form alone, as the area
// its client paints and its controls sit in.
HWND TQtWidgetset::CreateControlHandle(
    TControlKind kind, IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("qt: CreateControlHandle: a control needs a client");
    // Both sides are true for a form without a parent and both false for a control with one; the
    // two mixed cases throw.
    if ((kind == ckForm) != (parent == nullptr))
        throw EInvalidOperation("qt: CreateControlHandle: a form is top-level and a control has a parent");
    TQtWindowRecord* parentRecord
        = parent != nullptr ? &FWindows.Get(parent, "CreateControlHandle") : nullptr;
    QWidget* parentWidget = parentRecord != nullptr ? static_cast<QWidget*>(parentRecord->Widget) : nullptr;
    // The records of buttons, labels and grids get no Widget below, so they are refused as
    // parents.
    if (parentRecord != nullptr && parentWidget == nullptr)
        throw EInvalidOperation("qt: CreateControlHandle: the parent cannot hold controls");
    auto record = std::make_unique<TQtWindowRecord>();
    record->Parent = parentRecord;
    record->Kind = kind;
    switch (kind) {
    case ckForm: {
        record->Native = NewFormDialog(client);
        record->Widget = new TQtWindow(client, record->Native);
        break;
    }
    case ckButton: {
        auto* button = new QPushButton(parentWidget);
        // In a QDialog a push button is auto-default unless told otherwise, and Enter could then
        // press it without the client having asked for that.
        button->setAutoDefault(false);
        // The lambda holds the bare client pointer, so the client has to live as long as its
        // button can be clicked. The connection itself ends with the button.
        QObject::connect(button, &QPushButton::clicked, button, [client] { client->ControlClicked(); });
        record->Native = button;
        break;
    }
    case ckSpeedButton: {
        auto* button = new QToolButton(parentWidget);
        // A click leaves the keyboard focus where it was, and the Tab key passes the button by.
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
        record->Native = NewGridView(client, parentWidget);
        break;
    }
    // The table owns the record from here on, and its address is the handle given back below.
    TQtWindowRecord& made = FWindows.Add(std::move(record));
    if (kind == ckForm) {
        made.Outer()->setGeometry(left, top, WindowSide(width, true), WindowSide(height, false));
        FormBoundsChanged(made);
    } else {
        PlaceControl(made, left, top, width, height);
    }
    return &made;
}

// With a desktop 1920 wide, 5000 becomes 4096; with one 7680 wide it stays 5000. A negative side
// becomes 0, and without a screen the limit is 4096.
int TQtWidgetset::WindowSide(int side, bool horizontal)
{
    int largest = 4096;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QSize screens = screen->virtualSize();
        largest = std::max(largest, horizontal ? screens.width() : screens.height());
    }
    return std::clamp(side, 0, largest);
}

void TQtWidgetset::PlaceControl(TQtWindowRecord& record, int left, int top, int width, int height)
{
    QRect bounds(left, top, WindowSide(width, true), WindowSide(height, false));
    // A label must get its bounds through SetBounds: a geometry set directly would be lost at the
    // next Fit.
    if (auto* label = dynamic_cast<TQtLabel*>(record.Native))
        label->SetBounds(bounds);
    else
        record.Outer()->setGeometry(bounds);
}

void TQtWidgetset::InvalidateControl(TQtWindowRecord& record)
{
    // An item view paints its cells on its viewport, so an update of the view itself would not
    // redraw them.
    if (auto* view = dynamic_cast<QAbstractItemView*>(record.Native))
        view->viewport()->update();
    else
        record.Outer()->update();
    if (record.Widget != nullptr)
        record.Widget->ClientInvalidated();
}

// Unlike InvalidateControl, which leaves the painting to the event loop, this paints before it
// returns.
void TQtWidgetset::UpdateControl(TQtWindowRecord& record)
{
    if (auto* view = dynamic_cast<QAbstractItemView*>(record.Native))
        view->viewport()->repaint();
    else
        record.Outer()->repaint();
}

TQtWindowRecord& TQtWidgetset::Control(
    TQtWindowRecord& record, const char* operation, std::optional<TControlKind> kind)
{
    // A window made by CreateWindowHandle has no Kind and is refused here, whatever kind was asked
    // for.
    if (!record.Kind || (kind && record.Kind != kind))
        throw EInvalidOperation(std::string("qt: ") + operation + ": not a control of that kind");
    return record;
}

// Push and speed buttons share the QAbstractButton branch. A grid matches none of the branches,
// and its text is dropped without an error.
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

// The bitmap holds numGlyphs pictures side by side: one of 32 by 16 with two glyphs gives two
// pictures 16 wide, the second read from x = 16. The first is the normal look and the second the
// disabled one; further ones are not used. With a single picture Qt derives the disabled look
// itself.
void TQtWidgetset::SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs)
{
    auto* button = static_cast<QToolButton*>(
        Control(FWindows.Get(control, "SetControlGlyph"), "SetControlGlyph", ckSpeedButton).Native);
    // Such a glyph takes the icon away. The test also keeps a count of 0 from reaching the
    // division below.
    if (glyph == nullptr || glyph->Empty() || numGlyphs < 1) {
        button->setIcon(QIcon());
        return;
    }
    int width = glyph->Width() / numGlyphs, height = glyph->Height();
    // The bottom left pixel of the first picture names the transparent colour, for the second
    // picture too.
    uint32_t transparent = glyph->Pixel(0, height - 1);
    QIcon icon;
    for (int image = 0; image < std::min(numGlyphs, 2); ++image) {
        QImage picture(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = glyph->Pixel(image * width + x, y);
                picture.setPixel(x, y, pixel == transparent ? 0u : pixel);
            }
        icon.addPixmap(QPixmap::fromImage(picture), image == 0 ? QIcon::Normal : QIcon::Disabled);
    }
    button->setIcon(icon);
    // Replaces the 16 by 16 set when the button was made, at which a larger picture would be
    // scaled down.
    button->setIconSize(QSize(width, height));
}

void TQtWidgetset::SetTabOrder(const std::vector<HWND>& windows)
{
    // Links neighbours in list order, as Qt builds its chain: A, B, C gives A to B, then B to C. A
    // list of fewer than two windows changes nothing.
    for (size_t i = 1; i < windows.size(); ++i)
        QWidget::setTabOrder(FWindows.Get(windows[i - 1], "SetTabOrder").Outer(),
            FWindows.Get(windows[i], "SetTabOrder").Outer());
}

void TQtWidgetset::SetFocus(HWND window)
{
    FWindows.Get(window, "SetFocus").Outer()->setFocus(Qt::OtherFocusReason);
}

void TQtWidgetset::CaptureWindow(HWND window, TBitmap& picture)
{
    QWidget* widget = FWindows.Get(window, "CaptureWindow").Outer();
    // The grab renders the widget with its children, so the window need not be visible on the
    // screen.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The size comes from the image and not from the widget, since on a scaled screen a grab has
    // more pixels than the widget has units.
    picture.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::transform(
            from, from + image.width(), picture.ScanLine(y), [](uint32_t p) { return p | 0xFF000000u; });
    }
}

// The call runs later, from the event loop, even when posted from the same thread. Calls still
// waiting when FTimerOwner is destroyed are dropped with it.
void TQtWidgetset::PostCall(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        FTimerOwner.get(), [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

void TQtWidgetset::SimulateClick(HWND control)
{
    QWidget* widget = FWindows.Get(control, "SimulateClick").Outer();
    if (widget == nullptr)
        throw EInvalidOperation("qt: SimulateClick: the window has no widget");
    // click() goes through the button's own clicked signal and does nothing on a disabled button.
    // Other widgets get a click in their middle, (50, 20) for one of 101 by 40.
    if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        button->click();
    else
        SimulateClickAt(control, widget->width() / 2, widget->height() / 2);
}

// The point counts from the window's own corner. The events go straight to the target without a
// search for a child under the point.
void TQtWidgetset::SimulateClickAt(HWND window, int x, int y)
{
    QWidget* widget = FWindows.Get(window, "SimulateClickAt").Outer();
    if (widget == nullptr)
        throw EInvalidOperation("qt: SimulateClickAt: the window has no widget");
    QWidget* target = widget;
    if (auto* view = dynamic_cast<QAbstractScrollArea*>(widget))
        target = view->viewport();
    // A viewport lies inside the frame and headers of its view: if it starts at (1, 21), the point
    // (10, 30) becomes (9, 9).
    QPointF local = target->mapFrom(widget, QPoint(x, y));
    QPointF global = target->mapToGlobal(local);
    QMouseEvent press(
        QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The buttons still held are none by now, as Qt reports a real release.
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void TQtWidgetset::SimulateKey(HWND window, int key)
{
    QWidget* widget = FWindows.Get(window, "SimulateKey").Outer();
    // KeyFor runs before the first event is sent, so an unknown key throws without leaving a press
    // that has no release.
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
    // close() asks the widget through a close event, which may be refused, so the window can still
    // be open afterwards.
    record.Outer()->close();
}

TTextMetric TQtWidgetset::TextMetric(const TFontDescription& font)
{
    // Measured with the same FontFor that DrawLine uses, so that measured and drawn text agree.
    QFontMetrics metrics(FontFor(font));
    return { metrics.height(), metrics.ascent() };
}

int TQtWidgetset::TextWidth(const TFontDescription& font, const std::string& text)
{
    return QFontMetrics(FontFor(font)).horizontalAdvance(AnsiToQString(text));
}

void TQtWidgetset::TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color,
    const std::string& text, int clipLeft, int clipTop, int clipRight, int clipBottom)
{
    // Right and bottom are exclusive: 10 to 50 is 40 wide. A reversed range becomes empty.
    QRect clip(clipLeft, clipTop, std::max(clipRight - clipLeft, 0), std::max(clipBottom - clipTop, 0));
    // A part of another context: draw on that one, moved and clipped to the part.
    while (auto* part = dynamic_cast<TClippedDC*>(dc)) {
        // Parts may be nested, so this repeats until a real target is found. For a part at left 20
        // and 50 wide, x = 5 becomes 25, and a clip from 0 to 100 becomes 20 to 120, then 20 to
        // 70.
        x += part->Left();
        y += part->Top();
        clip = clip.translated(part->Left(), part->Top())
            & QRect(part->Left(), part->Top(), part->Width(), part->Height());
        dc = part->Target();
    }
    if (auto* paint = dynamic_cast<TQtPaintDC*>(dc)) {
        QPainter* painter = paint->Painter();
        // The client's painting goes on with this painter, so its font, pen and clip must come
        // back.
        painter->save();
        DrawLine(*painter, x, y, font, color, text, clip);
        painter->restore();
        return;
    }
    if (auto* bitmapDC = dynamic_cast<TBitmapDC*>(dc)) {
        TBitmap* bitmap = bitmapDC->Bitmap();
        if (bitmap->Empty())
            return;
        // The image wraps the bitmap's own memory without a copy, so the text lands in the bitmap.
        // This relies on its rows following one another at four bytes a pixel.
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
        // Reports the whole clip within the overlay, not the smaller area that the text covers.
        overlay->Drawn(clip & image.rect());
        return;
    }
    // A null context ends here as well, since each cast above yields null for it.
    throw EInvalidOperation("qt: TextOut: text cannot be drawn on this device context");
}

} // namespace vcl
