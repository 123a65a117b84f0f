#pragma once

// The form being designed, drawn: the form's client area with its grid, and every component on it
// (all non-visual here) as a tile with its palette picture at its design position, with its name
// below. The user drops the armed palette class with a click, selects, drags, deletes with the
// Delete key, opens the editor with a double-click and its verbs from the context menu.

#include <QPoint>
#include <QWidget>

namespace vcl {
class TClassInfo;
class TComponent;
} // namespace vcl

class QMenu;

namespace designer {

class TFormDesigner;

class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr int TileSize = 28;
    static constexpr int GridStep = 8;

    TDesignSurface(TFormDesigner* designer, QWidget* parent = nullptr);

    // The class that the next click on the form drops; null for none.
    void SetArmedClass(const vcl::TClassInfo* componentClass) { FArmed = componentClass; }
    const vcl::TClassInfo* ArmedClass() const { return FArmed; }

    // The component whose tile is under the point, or null.
    vcl::TComponent* ComponentAt(QPoint point) const;
    // The middle of a component's tile, where a user clicks it.
    QPoint TileCentre(vcl::TComponent* component) const;
    // The context menu of a component: its editor's verbs, then Delete. The caller owns it.
    QMenu* ContextMenuFor(vcl::TComponent* component);

signals:
    // The armed class was dropped (the palette then disarms).
    void ComponentDropped(vcl::TComponent* component);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap BitmapOf(vcl::TComponent* component) const;
    static QPoint Snapped(QPoint point);
    void Edit(vcl::TComponent* component);
    void ExecuteVerb(vcl::TComponent* component, int index);

    TFormDesigner* FDesigner;
    const vcl::TClassInfo* FArmed = nullptr;
    vcl::TComponent* FDragged = nullptr;
    QPoint FDragOffset;
    QPoint FDragPosition;
    bool FDragging = false;
};

} // namespace designer
