/*
 * Keeps a single reporter in a function-local static that starts out empty; ReportError passes it
 * the text alone, and SetErrorReporter hands back the old one for reinstating.
 */
#include "designer/ErrorReport.h"

#include <QMessageBox>

namespace designer {

namespace {

TErrorReporter& Reporter()
{
    static TErrorReporter reporter;
    return reporter;
}

} // namespace

void ReportError(QWidget* parent, const QString& text)
{
    if (Reporter())
        Reporter()(text);
    else
        QMessageBox::critical(parent, QStringLiteral("Designer"), text);
}

TErrorReporter SetErrorReporter(TErrorReporter reporter)
{
    TErrorReporter previous = std::move(Reporter());
    Reporter() = std::move(reporter);
    return previous;
}

} // namespace designer
