#pragma once

#include "aptypes.h"

#include <QMetaType>
#include <QString>

namespace norvex::regist {

// Plain device record: what a scan reported and what the user set. Copied freely.
struct APInfo
{
    // schdReboot of a device that did not report its schedule: the settings form shows it as
    // "Default" and sends no schedule (the same value the form keeps for "Default").
    static constexpr quint32 ScheduleNotReported = 0xFFFFFFFFu;

    APInfo();
    // Defaults with ip, mac and the protocol flag set; protocolType 22 for JSON, 16 otherwise.
    APInfo(const QString &ip, MAC mac, bool jsonProtocol);

    QString name;
    QString ip;
    MAC mac = 0;
    QString password; // defaultManagePassword() at construction
    QString mask;
    QString gateway;
    QString dns1;
    QString dns2;
    QString ssid2g;
    qint32 security2g = 0; // 0 not reported, 1 open, 2 key set
    QString key2g;
    bool has2g = false;
    qint32 channel2g = -1;
    quint32 staNum2g = 0;
    quint32 txPower2g = 0;
    QString ssid5g;
    qint32 security5g = 0;
    QString key5g;
    bool has5g = false;
    qint32 channel5g = -1;
    quint32 staNum5g = 0;
    quint32 txPower5g = 0;
    quint32 schdReboot = ScheduleNotReported; // days; 0 switched off
    bool jsonProtocol = true;
    qint32 protocolType = 22; // 16 version-1, 22 announces only, 23 answers actions
    QString csid;
    quint32 svn = 0;
    QString softModel;
    QString hardwareVersion;
    QString fmVersion;
    // The PC's network adapter the device answered on, by its system name ("eth0", as
    // `ip link` shows it); empty when not known. Requests to the device leave by it.
    QString adapter;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::APInfo)
