#pragma once

// The object inspector: the published properties and events of the selected component (of the
// form when none is selected), each editable in place. An event's value is the name of the form's
// method it is bound to.

#include <QTabWidget>

class QTableWidget;
class QTableWidgetItem;

namespace vcl {
class TComponent;
struct TPropInfo;
} // namespace vcl

namespace designer {

class TFormDesigner;

class TObjectInspector : public QTabWidget {
    Q_OBJECT
public:
    explicit TObjectInspector(TFormDesigner* designer, QWidget* parent = nullptr);

    QTableWidget* PropertiesTable() const { return FProperties; }
    QTableWidget* EventsTable() const { return FEvents; }
    // The row of a property or event by name, or -1.
    int RowOf(QTableWidget* table, const QString& name) const;

public slots:
    void Refresh();

private:
    void RefreshSoon();
    void RefreshLater();
    void Apply(QTableWidgetItem* item, bool event);
    vcl::TComponent* Inspected() const;

    TFormDesigner* FDesigner;
    QTableWidget* FProperties;
    QTableWidget* FEvents;
    bool FFilling = false;
    bool FApplying = false;
    bool FRefreshPending = false;
};

} // namespace designer
