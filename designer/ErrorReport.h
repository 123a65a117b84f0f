#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace designer {

// Shows an error to the user: in a message box, unless a reporter was installed (the tests
// record them).
void ReportError(QWidget* parent, const QString& text);
using TErrorReporter = std::function<void(const QString&)>;
// Installs a reporter, returning the one it replaces (empty for the message box).
TErrorReporter SetErrorReporter(TErrorReporter reporter);

} // namespace designer
