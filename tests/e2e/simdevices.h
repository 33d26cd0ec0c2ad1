#pragma once

// What the end-to-end tests tell apsim about its devices, and how apsim writes them back.

#include "aptypes.h"
#include "mac.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QString>

namespace norvex::regist::e2e {

// A MAC as apsim's configuration and the tool's table write it: "02:10:00:00:00:01".
inline QString text(MAC mac)
{
    return macToString(mac, QStringLiteral(":"), true);
}

// One simulated device of kind ("json", "announce", "v1") at ip; extra adds apsim's device keys.
inline QJsonObject device(const QString &kind, MAC mac, const QString &ip, const QJsonObject &extra = {})
{
    QJsonObject d = extra;
    d.insert(QStringLiteral("kind"), kind);
    d.insert(QStringLiteral("mac"), text(mac));
    d.insert(QStringLiteral("ip"), ip);
    return d;
}

// A secret as apsim's log writes it.
inline QString hashed(const QString &secret)
{
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace norvex::regist::e2e
