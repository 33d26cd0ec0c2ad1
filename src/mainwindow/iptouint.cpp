/*
 * Turns dotted IP text into a 32-bit number for sorting, reading each all-digit part in a loop and
 * handing any other part to QString::toUInt.
 */
#include "iptouint.h"

#include <QStringRef>

namespace norvex::regist {

quint32 ipToUInt(const QString &ip)
{
    // Parts made of digits only are read here; anything else as QString::toUInt reads it.
    quint32 value = 0;
    const int length = ip.size();
    int start = 0;
    // start <= length counts a trailing dot as one more empty part: "1.2." gives (1 * 256 + 2) *
    // 256 = 66048.
    while (start <= length) {
        int end = ip.indexOf(QLatin1Char('.'), start);
        if (end < 0)
            end = length;
        quint64 number = 0;
        bool ok = end > start && end - start <= 10;
        for (int i = start; ok && i < end; ++i) {
            const ushort c = ip.at(i).unicode();
            ok = c >= '0' && c <= '9';
            number = number * 10 + (c - '0');
        }
        ok = ok && number <= 0xFFFFFFFFu;
        if (!ok && end > start)
            number = QStringRef(&ip, start, end - start).toUInt(&ok);
        value = value * 256u + (ok ? quint32(number) : 0u);
        start = end + 1;
    }
    return value;
}

} // namespace norvex::regist
