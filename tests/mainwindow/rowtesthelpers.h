#pragma once

#include "ap.h"
#include "apinfo.h"
#include "mac.h"
#include "metatypes.h"
#include "rowattribute.h"

#include <QSharedPointer>
#include <QTableWidget>

#include <memory>

namespace rowtest {

using namespace norvex::regist;

// A JSON device that answers actions (type 23), with both radios on a fixed channel.
inline APInfo deviceInfo(MAC mac, const QString &ip = QStringLiteral("192.168.1.10"))
{
    APInfo info(ip, mac, true);
    info.protocolType = 23;
    info.name = QStringLiteral("hall");
    info.ssid2g = QStringLiteral("net");
    info.channel2g = 6;
    info.softModel = QStringLiteral("X1");
    info.fmVersion = QStringLiteral("V1.0.3 build 5");
    info.svn = 1148;
    info.csid = QStringLiteral("C7");
    return info;
}

inline APInfo version1Info(MAC mac, const QString &ip = QStringLiteral("192.168.1.20"))
{
    APInfo info(ip, mac, false);
    info.name = QStringLiteral("old");
    info.ssid2g = QStringLiteral("net");
    info.channel2g = 1;
    return info;
}

// One listed device: its AP and its row in table.
struct Row
{
    Row(QTableWidget *table, const APInfo &info, bool latestFirmware)
        : ap(QSharedPointer<AP>::create(info))
        , row(std::make_unique<RowAttribute>(table, ap, table->rowCount(), latestFirmware))
    {
    }

    QSharedPointer<AP> ap;
    std::unique_ptr<RowAttribute> row;
};

} // namespace rowtest
