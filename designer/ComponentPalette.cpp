/*
 * Builds a tab per registered palette page and keeps all its buttons in one flat list, through
 * which they act as a single group across the pages. A click leaves at most one button pressed and
 * reports its class, or null when the click released it.
 */
#include "designer/ComponentPalette.h"

#include "designer/ComponentBitmap.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/qt/QtAnsi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace designer {

TComponentPalette::TComponentPalette(QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("ComponentPalette"));
    setDocumentMode(true);
    Rebuild();
}

void TComponentPalette::Rebuild()
{
    // removeTab only detaches a page, so it is deleted here, and its child buttons with it.
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
    // The pointers in the list went with the pages.
    FButtons.clear();
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(2);
        for (const vcl::TPaletteEntry& entry : page.Components) {
            auto* button = new QToolButton(holder);
            QString name = vcl::AnsiToQString(entry.Class->ClassName());
            button->setObjectName(name);
            button->setToolTip(name);
            button->setIcon(QIcon(ComponentBitmap(entry.Module, entry.Class->ClassName())));
            button->setIconSize(QSize(24, 24));
            button->setFixedSize(30, 30);
            button->setCheckable(true);
            button->setAutoRaise(true);
            // The lambda outlives the loop's entry, so it captures a copy of the class pointer.
            const vcl::TClassInfo* componentClass = entry.Class;
            connect(button, &QToolButton::clicked, this, [this, button, componentClass](bool checked) {
                // setChecked does not emit clicked, so releasing the others sends no further
                // ClassArmed.
                for (QToolButton* other : FButtons)
                    if (other != button)
                        other->setChecked(false);
                emit ClassArmed(checked ? componentClass : nullptr);
            });
            layout->addWidget(button);
            FButtons.push_back(button);
        }
        layout->addStretch();
        addTab(holder, vcl::AnsiToQString(page.Name));
    }
    if (count() == 0) {
        auto* empty = new QLabel(QStringLiteral("  No packages installed: Component > Install Packages..."));
        addTab(empty, QStringLiteral("(no components)"));
    }
}

// Button names are class names; a class on two pages gives the button added first.
QToolButton* TComponentPalette::ButtonOf(const QString& className) const
{
    for (QToolButton* button : FButtons)
        if (button->objectName() == className)
            return button;
    return nullptr;
}

// Emits no ClassArmed, since only clicks do; whoever holds the armed class must clear it
// separately.
void TComponentPalette::Disarm()
{
    for (QToolButton* button : FButtons)
        button->setChecked(false);
}

} // namespace designer
