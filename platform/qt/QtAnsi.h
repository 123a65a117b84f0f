#pragma once

#include <QString>

#include <string>

namespace vcl {

// Our texts are Windows-1252; Qt's are Unicode. Both go through SysUtils' AnsiToUtf8 and
// Utf8ToAnsi: characters that Windows-1252 cannot hold become '?'.
QString AnsiToQString(const std::string& text);
std::string QStringToAnsi(const QString& text);

} // namespace vcl
