/*
 * Draws the form and turns mouse and keyboard input into calls on the form designer, which owns
 * the component list and the selection. A press either drops the armed class or selects a tile and
 * prepares a drag. Moves change only a preview position, and the release hands that position to
 * the designer. The designer's change signals schedule the repaints, and errors from adding a
 * component or running its editor are reported here.
 */
#include "designer/DesignSurface.h"

#include "designer/ComponentBitmap.h"
#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/qt/QtAnsi.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace designer {

namespace {

QString ErrorText(const std::exception& error)
{
    return vcl::AnsiToQString(error.what());
}

} // namespace

TDesignSurface::TDesignSurface(TFormDesigner* designer, QWidget* parent)
    : QWidget(parent)
    , FDesigner(designer)
{
    setObjectName(QStringLiteral("DesignSurface"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 360);
    setAutoFillBackground(false);
    connect(designer, &TFormDesigner::FormChanged, this, qOverload<>(&QWidget::update));
    connect(designer, &TFormDesigner::SelectionChanged, this, qOverload<>(&QWidget::update));
}

// The component does not know its module, so the palette entry with the same class name supplies
// it. A class no longer on the palette is looked up with a null module.
QPixmap TDesignSurface::BitmapOf(vcl::TComponent* component) const
{
    for (const vcl::TPalettePage& page : vcl::PalettePages())
        for (const vcl::TPaletteEntry& entry : page.Components)
            if (entry.Class->ClassName() == component->ClassName())
                return ComponentBitmap(entry.Module, entry.Class->ClassName());
    return ComponentBitmap(nullptr, component->ClassName());
}

QPoint TDesignSurface::Snapped(QPoint point)
{
    // Rounds down to the grid and stops at the form's edge: 29 becomes 24, and -13 becomes 0.
    auto snap = [](int v) { return std::max(0, (v / GridStep) * GridStep); };
    return { snap(point.x()), snap(point.y()) };
}

// Tests the tile only, at its design position; the name below it does not count as a hit.
vcl::TComponent* TDesignSurface::ComponentAt(QPoint point) const
{
    std::vector<vcl::TComponent*> components = FDesigner->Components();
    // The last drawn lies on top.
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        if (QRect((*it)->DesignLeft(), (*it)->DesignTop(), TileSize, TileSize).contains(point))
            return *it;
    return nullptr;
}

QPoint TDesignSurface::TileCentre(vcl::TComponent* component) const
{
    return { component->DesignLeft() + TileSize / 2, component->DesignTop() + TileSize / 2 };
}

void TDesignSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    for (int y = 0; y < height(); y += GridStep)
        for (int x = 0; x < width(); x += GridStep)
            painter.drawPoint(x, y);
    QFontMetrics metrics(font());
    for (vcl::TComponent* component : FDesigner->Components()) {
        QPoint at(component->DesignLeft(), component->DesignTop());
        // The component keeps its old position until the release, so the dragged tile is drawn at
        // the preview position instead.
        if (FDragging && component == FDragged)
            at = FDragPosition;
        QRect tile(at, QSize(TileSize, TileSize));
        painter.fillRect(tile, QColor(0xC0, 0xC0, 0xC0));
        painter.setPen(Qt::white);
        painter.drawLine(tile.topLeft(), tile.topRight());
        painter.drawLine(tile.topLeft(), tile.bottomLeft());
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawLine(tile.bottomLeft(), tile.bottomRight());
        painter.drawLine(tile.topRight(), tile.bottomRight());
        painter.drawPixmap(at + QPoint(2, 2), BitmapOf(component));
        QString name = vcl::AnsiToQString(component->Name());
        int textWidth = metrics.horizontalAdvance(name);
        // Kept inside the form where the tile sits at its left edge.
        QRect label(std::max(0, at.x() + TileSize / 2 - textWidth / 2 - 2), at.y() + TileSize + 2,
            textWidth + 4, metrics.height());
        painter.fillRect(label, QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignCenter, name);
        if (component == FDesigner->Selected()) {
            painter.setPen(QPen(QColor(0x00, 0x00, 0x80), 1, Qt::DashLine));
            painter.drawRect(tile.adjusted(-2, -2, 2, 2));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x00, 0x00, 0x80));
            for (QPoint corner : { tile.topLeft(), tile.topRight(), tile.bottomLeft(), tile.bottomRight() })
                painter.drawRect(QRect(corner - QPoint(3, 3), QSize(5, 5)));
            painter.setBrush(Qt::NoBrush);
        }
    }
}

void TDesignSurface::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (FArmed != nullptr) {
        const vcl::TClassInfo* armed = FArmed;
        // Cleared before the attempt, so one arming gives one drop, even when AddComponent throws.
        FArmed = nullptr;
        try {
            // Half a tile is taken off so that the tile lands around the pointer: a click at (50,
            // 50) gives (36, 36), snapped to (32, 32).
            vcl::TComponent* component
                = FDesigner->AddComponent(*armed, Snapped(point - QPoint(TileSize / 2, TileSize / 2)));
            emit ComponentDropped(component);
        } catch (const std::exception& error) {
            ReportError(this, ErrorText(error));
            // Null tells listeners that the drop failed but the class is no longer armed.
            emit ComponentDropped(nullptr);
        }
        return;
    }
    vcl::TComponent* component = ComponentAt(point);
    FDesigner->Select(component);
    // A press on empty space selects null and leaves nothing to drag.
    FDragged = component;
    if (component != nullptr) {
        // Where in the tile it was grabbed; moves subtract this, so the tile does not jump to the
        // pointer.
        FDragOffset = point - QPoint(component->DesignLeft(), component->DesignTop());
        FDragPosition = QPoint(component->DesignLeft(), component->DesignTop());
    }
    FDragging = false;
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragged == nullptr || !(event->buttons() & Qt::LeftButton))
        return;
    QPoint position = Snapped(event->position().toPoint() - FDragOffset);
    // A drag starts only once the snapped position differs from the component's. A tile at (32,
    // 32) grabbed at offset (10, 10) stays put with the pointer at (45, 45), since (35, 35) snaps
    // back, and starts at (50, 50). Once started, it also follows the pointer back to the origin.
    if (!FDragging && position == QPoint(FDragged->DesignLeft(), FDragged->DesignTop()))
        return;
    FDragging = true;
    FDragPosition = position;
    update();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drag state is copied and cleared first, so whatever MoveComponent sets off already sees
    // no drag. A plain click never set FDragging and so moves nothing.
    vcl::TComponent* dragged = FDragged;
    bool dragging = FDragging;
    FDragged = nullptr;
    FDragging = false;
    if (dragged != nullptr && dragging)
        FDesigner->MoveComponent(dragged, FDragPosition);
    update();
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers the second press as this event, with another release after it; clearing the drag
    // keeps that release from moving the component.
    FDragged = nullptr;
    FDragging = false;
    if (vcl::TComponent* component = ComponentAt(event->position().toPoint()))
        Edit(component);
}

void TDesignSurface::Edit(vcl::TComponent* component)
{
    // Exceptions must not pass through Qt's event dispatch, so they end here as a report.
    try {
        FDesigner->EditorFor(component)->Edit();
    } catch (const std::exception& error) {
        ReportError(this, ErrorText(error));
    }
    update();
}

// Asks for an editor anew, so the index must still mean the verb that the menu showed for it.
void TDesignSurface::ExecuteVerb(vcl::TComponent* component, int index)
{
    try {
        FDesigner->EditorFor(component)->ExecuteVerb(index);
    } catch (const std::exception& error) {
        ReportError(this, ErrorText(error));
    }
    update();
}

QMenu* TDesignSurface::ContextMenuFor(vcl::TComponent* component)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ComponentMenu"));
    // This editor only supplies the captions and is gone when the menu is returned; the actions
    // therefore keep the component and the verb's index. The component must outlive the menu.
    std::unique_ptr<vcl::TComponentEditor> editor = FDesigner->EditorFor(component);
    int verbs = editor->GetVerbCount();
    for (int i = 0; i < verbs; ++i) {
        QAction* action = menu->addAction(vcl::AnsiToQString(editor->GetVerb(i)));
        connect(action, &QAction::triggered, this, [this, component, i] { ExecuteVerb(component, i); });
    }
    if (verbs > 0)
        menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, [this, component] { FDesigner->DeleteComponent(component); });
    return menu;
}

void TDesignSurface::contextMenuEvent(QContextMenuEvent* event)
{
    vcl::TComponent* component = ComponentAt(event->pos());
    if (component == nullptr)
        return;
    // mousePressEvent ignores the right button, so the selection is made here.
    FDesigner->Select(component);
    // exec blocks until the menu closes, after which the pointer deletes it.
    std::unique_ptr<QMenu> menu(ContextMenuFor(component));
    menu->exec(event->globalPos());
}

// Keys arrive only with the focus, which a mouse press takes. Delete without a selection goes to
// the base class like other keys.
void TDesignSurface::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && FDesigner->Selected() != nullptr) {
        FDesigner->DeleteComponent(FDesigner->Selected());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace designer
