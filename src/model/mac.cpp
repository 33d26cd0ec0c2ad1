/*
 * Converts a MAC between its 48-bit number, six raw bytes and hex text. The byte order is the same
 * in every form: the first address byte is the most significant.
 */
#include "mac.h"

#include <QRegularExpression>
#include <QStringList>

namespace norvex::regist {

QString macToString(MAC mac, const QString &separator, bool upper)
{
    QString text;
    // 17 is six pairs plus five one-character separators. A longer separator simply grows the
    // string.
    text.reserve(17);
    for (int i = 5; i >= 0; --i) {
        const auto byte = static_cast<uint>((mac >> (8 * i)) & 0xFF);
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
        if (i != 0)
            text += separator;
    }
    // Upper-casing covers the whole text, so letters in the separator change as well.
    return upper ? text.toUpper() : text;
}

MAC macFromString(const QString &text, bool *ok)
{
    static const QRegularExpression separators(QStringLiteral("[-:]"));
    QStringList runs;
    const QStringList pieces = text.split(separators);
    for (const QString &piece : pieces) {
        // Each piece is cut into two-character runs, so "AABBCCDDEEFF" and "AA-BB-CC-DD-EE-FF"
        // both yield six runs. An odd-length piece leaves a one-digit run, which is read as a byte
        // on its own.
        for (int i = 0; i < piece.size(); i += 2)
            runs << piece.mid(i, 2);
    }
    if (ok)
        *ok = false;
    if (runs.size() != 6)
        return InvalidMac;
    MAC mac = 0;
    for (const QString &run : qAsConst(runs)) {
        uint byte = 0;
        for (const QChar c : run) {
            const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return InvalidMac; // toUInt would also take signs and spaces
            byte = byte * 16 + static_cast<uint>(digit);
        }
        // Example: "00:11:22:33:44:55" shifts in to 0x001122334455.
        mac = (mac << 8) | byte;
    }
    if (ok)
        *ok = true;
    return mac;
}

MAC macFromBytes(const unsigned char *bytes)
{
    MAC mac = 0;
    // Reads exactly six bytes with no length check. The QByteArray overload checks the size first.
    for (int i = 0; i < 6; ++i)
        mac = (mac << 8) | bytes[i];
    return mac;
}

MAC macFromBytes(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return InvalidMac;
    return macFromBytes(reinterpret_cast<const unsigned char *>(bytes.constData()));
}

QByteArray macToBytes(MAC mac)
{
    QByteArray bytes(6, '\0');
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<char>((mac >> (8 * (5 - i))) & 0xFF);
    return bytes;
}

} // namespace norvex::regist
