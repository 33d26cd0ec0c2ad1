#pragma once

#include "aptypes.h"

#include <QByteArray>
#include <QString>

namespace norvex::regist {

// Six bytes, most significant first, as two hex digits each, joined by separator.
QString macToString(MAC mac, const QString &separator = QStringLiteral(":"), bool upper = true);
// Accepts ":" or "-" separators, or none. Anything but six hex byte runs gives InvalidMac.
MAC macFromString(const QString &text, bool *ok = nullptr);
// bytes must hold at least six bytes; only the first six are read.
MAC macFromBytes(const QByteArray &bytes);
MAC macFromBytes(const unsigned char *bytes);
QByteArray macToBytes(MAC mac);

} // namespace norvex::regist
