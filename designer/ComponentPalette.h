#pragma once

// The component palette: one page per registered palette page, a button per component with its
// palette picture. Pressing a button arms its class: the next click on the form drops it.

#include <QTabWidget>

class QToolButton;

namespace vcl {
class TClassInfo;
}

namespace designer {

class TComponentPalette : public QTabWidget {
    Q_OBJECT
public:
    explicit TComponentPalette(QWidget* parent = nullptr);

    // Rebuilds the pages from the platform's palette (after packages came or went).
    void Rebuild();
    // The button of a component class, or null.
    QToolButton* ButtonOf(const QString& className) const;
    // Releases the pressed button.
    void Disarm();

signals:
    void ClassArmed(const vcl::TClassInfo* componentClass);

private:
    std::vector<QToolButton*> FButtons;
};

} // namespace designer
