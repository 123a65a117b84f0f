/*
 * Shows the selected component, or the form when nothing is selected, in two tables, and writes
 * cell edits back to it. Refresh rebuilds the rows from the class's registered properties; Apply
 * carries a changed cell the other way. Both involve the tables' itemChanged signal, so three
 * flags keep them apart: FFilling makes Apply ignore rows being filled, FApplying postpones a
 * rebuild asked for during an edit, and FRefreshPending merges postponed rebuilds into one.
 */
#include "designer/ObjectInspector.h"

#include "designer/ErrorReport.h"
#include "designer/FormDesigner.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/qt/QtAnsi.h"

#include <QHeaderView>
#include <QTableWidget>

namespace designer {

namespace {

QTableWidget* MakeTable(const QString& name)
{
    auto* table = new QTableWidget(0, 2);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels({ QStringLiteral("Property"), QStringLiteral("Value") });
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    return table;
}

// An enumeration value indexes Names, and one outside the list is shown as its number: with two
// names, 1 gives the second name and 5 gives "5". Kinds not listed here show an empty cell.
QString ValueText(vcl::TComponent* component, const vcl::TPropInfo& info)
{
    switch (info.Kind) {
    case vcl::tkString:
        return vcl::AnsiToQString(info.GetStr(component));
    case vcl::tkBool:
        return info.GetOrd(component) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case vcl::tkEnumeration: {
        int64_t value = info.GetOrd(component);
        return value >= 0 && value < static_cast<int64_t>(info.Names.size())
            ? vcl::AnsiToQString(info.Names[value])
            : QString::number(value);
    }
    case vcl::tkInteger:
    case vcl::tkInt64:
        return QString::number(info.GetOrd(component));
    default:
        return QString();
    }
}

} // namespace

TObjectInspector::TObjectInspector(TFormDesigner* designer, QWidget* parent)
    : QTabWidget(parent)
    , FDesigner(designer)
    , FProperties(MakeTable(QStringLiteral("Properties")))
    , FEvents(MakeTable(QStringLiteral("Events")))
{
    setObjectName(QStringLiteral("ObjectInspector"));
    FEvents->setHorizontalHeaderLabels({ QStringLiteral("Event"), QStringLiteral("Method") });
    addTab(FProperties, QStringLiteral("Properties"));
    addTab(FEvents, QStringLiteral("Events"));
    connect(FProperties, &QTableWidget::itemChanged, this,
        [this](QTableWidgetItem* item) { Apply(item, false); });
    connect(FEvents, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Apply(item, true); });
    connect(designer, &TFormDesigner::SelectionChanged, this, &TObjectInspector::RefreshSoon);
    connect(designer, &TFormDesigner::FormChanged, this, &TObjectInspector::RefreshSoon);
    Refresh();
}

vcl::TComponent* TObjectInspector::Inspected() const
{
    return FDesigner->Selected() != nullptr ? FDesigner->Selected() : FDesigner->Form();
}

// Exact, case-sensitive match on the first column; -1 when no row has the name.
int TObjectInspector::RowOf(QTableWidget* table, const QString& name) const
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == name)
            return row;
    return -1;
}

void TObjectInspector::RefreshSoon()
{
    // A change made from a cell arrives while the table is still inside that cell's signal: the
    // rows are rebuilt once it has returned.
    if (FApplying)
        RefreshLater();
    else
        Refresh();
}

// One edit can ask several times: SetTag emits FormChanged itself and again through Modified, and
// Apply asks once more at its end. The flag queues a single rebuild for them. Refresh is called by
// its name as a string, so it must stay known to Qt's meta-object system, and the compiler would
// not catch a rename.
void TObjectInspector::RefreshLater()
{
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(this, "Refresh", Qt::QueuedConnection);
}

void TObjectInspector::Refresh()
{
    FRefreshPending = false;
    // Setting items emits itemChanged, which would otherwise send each new row into Apply as if
    // the user had typed it.
    FFilling = true;
    vcl::TComponent* component = Inspected();
    // A class that is not registered gives null here, and both tables are left empty.
    const vcl::TClassInfo* info = vcl::GetClass(component->ClassName());
    FProperties->setRowCount(0);
    FEvents->setRowCount(0);
    if (info != nullptr) {
        bool isForm = component == FDesigner->Form();
        for (const vcl::TPropInfo* property : info->Properties()) {
            bool event = property->Kind == vcl::tkMethod;
            // Class-typed properties get no row; method-typed ones go to the Events table.
            if (!event && property->Kind == vcl::tkClass)
                continue;
            QTableWidget* table = event ? FEvents : FProperties;
            int row = table->rowCount();
            table->insertRow(row);
            auto* name = new QTableWidgetItem(vcl::AnsiToQString(property->Name));
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, 0, name);
            QString text = event ? vcl::AnsiToQString(component->MethodName(property->Name))
                                 : ValueText(component, *property);
            auto* value = new QTableWidgetItem(text);
            // The form itself is not edited here.
            if (isForm)
                value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, 1, value);
        }
    }
    FFilling = false;
}

void TObjectInspector::Apply(QTableWidgetItem* item, bool event)
{
    // Column 0 holds the property name, which serves as the key below; column 1 holds the value.
    if (FFilling || item->column() != 1)
        return;
    vcl::TComponent* component = Inspected();
    QTableWidget* table = event ? FEvents : FProperties;
    std::string name = vcl::QStringToAnsi(table->item(item->row(), 0)->text());
    std::string text = vcl::QStringToAnsi(item->text().trimmed());
    FApplying = true;
    try {
        // Events, Name and Tag go through the designer, which skips unchanged values and calls
        // Modified itself. Other properties are set directly on the component, hence the explicit
        // Modified call after them.
        if (event) {
            FDesigner->SetEventMethod(component, name, text);
        } else if (name == "Name") {
            FDesigner->RenameComponent(component, text);
        } else if (name == "Tag") {
            bool ok = false;
            // toInt also fails on overflow: " 12 " becomes 12, while "12a" and "3000000000" are
            // refused.
            int tag = item->text().trimmed().toInt(&ok);
            if (!ok)
                throw vcl::EConvertError("'" + text + "' is not a valid integer value");
            FDesigner->SetTag(component, tag);
        } else {
            const vcl::TPropInfo* info = vcl::FindClass(component->ClassName()).FindProperty(name);
            if (info == nullptr)
                return;
            if (info->Kind == vcl::tkString) {
                info->SetStr(component, text);
            } else {
                bool ok = false;
                qlonglong value = item->text().trimmed().toLongLong(&ok);
                if (!ok)
                    throw vcl::EConvertError("'" + text + "' is not a valid integer value");
                info->SetOrd(component, value);
            }
            FDesigner->Modified();
        }
    } catch (const std::exception& error) {
        ReportError(this, vcl::AnsiToQString(error.what()));
    }
    FApplying = false;
    // A refused value goes back to the component's own.
    RefreshLater();
}

} // namespace designer
