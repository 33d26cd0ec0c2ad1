#pragma once

// A small fleet for the operation tests: a firmware catalogue in a scratch folder and a device
// list built from two result tables, without any socket.
//
//   CSID     files                                    devices
//   RQT201A  B_... Stable 1148                        J1 on 1148 (latest), J2 on 1100, J3 on 1000,
//                                                     V1, V5 (version-1) on 1000, V2 on 1148
//   RQT203A  A_... Transition 1 (200), 2 (201),       J4 on 200 (gets step 2)
//            Stable 300
//   RQT207A  C_... Stable 1148                        J6, announcement only (type 22): latest
//   RQT999A  none                                     J5
//   unknown                                           V3 (no identity), V4 on RQT201A 1000
//
// The version-1 addresses are chosen so that their text order differs from their MAC order.

#include "devicelist.h"
#include "firmwaremanager.h"
#include "metatypes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace norvex::regist::testing {

constexpr MAC J1 = 0x0A0000000001ULL;
constexpr MAC J2 = 0x0A0000000002ULL;
constexpr MAC J3 = 0x0A0000000003ULL;
constexpr MAC J4 = 0x0A0000000004ULL;
constexpr MAC J5 = 0x0A0000000005ULL;
constexpr MAC J6 = 0x0A0000000006ULL;
constexpr MAC V1 = 0x0B0000000011ULL;
constexpr MAC V2 = 0x0B0000000012ULL;
constexpr MAC V3 = 0x0B0000000013ULL;
constexpr MAC V4 = 0x0B0000000014ULL;
constexpr MAC V5 = 0x0B0000000015ULL;
constexpr MAC Unlisted = 0x0C0000000099ULL;

inline QString stableFile()
{
    return QStringLiteral("B_RQT201A_1_2_3_4_5_V1.0.1148_6_7_Stable.web");
}
inline QString transition2File()
{
    return QStringLiteral("A_RQT203A_1_2_3_4_5_V1.0.201_6_7_Transition_2.web");
}

inline APInfo jsonDevice(MAC mac, const QString &csid, quint32 svn, qint32 type = 23)
{
    APInfo info(QStringLiteral("127.0.0.%1").arg(mac & 0xFF), mac, true);
    info.protocolType = type;
    info.csid = csid;
    info.svn = svn;
    info.mask = QStringLiteral("255.255.255.0");
    info.ssid2g = QStringLiteral("hall");
    info.channel2g = 6;
    info.has2g = true;
    info.staNum2g = 3;
    return info;
}

inline APInfo version1Device(MAC mac, const QString &ip)
{
    return APInfo(ip, mac, false);
}

struct Fleet
{
    Fleet()
        : catalogue()
        , devices(nullptr, &catalogue)
    {
        registerModelMetaTypes();
        const QString folder = dir.path() + QStringLiteral("/webserver/routes/build_firmwares");
        QDir().mkpath(folder);
        addFile(folder, stableFile(), "stable 1148 of RQT201A");
        addFile(folder, QStringLiteral("A_RQT203A_1_2_3_4_5_V1.0.200_6_7_Transition_1.web"), "step 1");
        addFile(folder, transition2File(), "step 2 of RQT203A");
        addFile(folder, QStringLiteral("A_RQT203A_1_2_3_4_5_V1.0.300_6_7_Stable.web"), "stable 300");
        addFile(
            folder, QStringLiteral("C_RQT207A_1_2_3_4_5_V1.0.1148_6_7_Stable.web"), "stable 1148 of RQT207A");
        catalogue.setApplicationDir(dir.path());
        catalogue.refresh();

        QMap<MAC, APInfo> json;
        json.insert(J1, jsonDevice(J1, QStringLiteral("RQT201A"), 1148));
        json.insert(J2, jsonDevice(J2, QStringLiteral("RQT201A"), 1100));
        json.insert(J3, jsonDevice(J3, QStringLiteral("RQT201A"), 1000));
        json.insert(J4, jsonDevice(J4, QStringLiteral("RQT203A"), 200));
        json.insert(J5, jsonDevice(J5, QStringLiteral("RQT999A"), 5));
        json.insert(J6, jsonDevice(J6, QStringLiteral("RQT207A"), 1148, 22));
        QMap<MAC, APInfo> version1;
        version1.insert(V1, version1Device(V1, QStringLiteral("127.0.0.12")));
        version1.insert(V2, version1Device(V2, QStringLiteral("127.0.0.13")));
        version1.insert(V3, version1Device(V3, QStringLiteral("127.0.0.14")));
        version1.insert(V4, version1Device(V4, QStringLiteral("127.0.0.9")));
        version1.insert(V5, version1Device(V5, QStringLiteral("127.0.0.12")));
        devices.rebuildFrom(json, version1);
        // The QueryCsid answers of the version-1 devices.
        devices.onUpdateCSIDSvn(V1, QStringLiteral("RQT201A"), 1000);
        devices.onUpdateCSIDSvn(V2, QStringLiteral("RQT201A"), 1148);
        devices.onUpdateCSIDSvn(V4, QStringLiteral("RQT201A"), 1000);
        devices.onUpdateCSIDSvn(V5, QStringLiteral("RQT201A"), 1000);
    }

    void addFile(const QString &folder, const QString &name, const QByteArray &content)
    {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        md5s.insert(
            name, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    }

    QString password(MAC mac) const { return devices.ap(mac)->info().password; }

    QTemporaryDir dir;
    FirmwareManager catalogue;
    DeviceList devices;
    QMap<QString, QString> md5s; // by file name
};

} // namespace norvex::regist::testing
