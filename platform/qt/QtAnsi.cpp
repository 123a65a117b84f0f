#include "platform/qt/QtAnsi.h"

#include "platform/Classes/SysUtils.h"

namespace vcl {

QString AnsiToQString(const std::string& text)
{
    return QString::fromStdString(AnsiToUtf8(text));
}

std::string QStringToAnsi(const QString& text)
{
    // A lone surrogate has no UTF-8 form; Qt writes U+FFFD for it, which becomes '?'.
    return Utf8ToAnsi(text.toStdString());
}

} // namespace vcl
