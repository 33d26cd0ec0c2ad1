#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace norvex::regist::apsim {

// Everything apsim is told on its command line and in its JSON configuration file.
class SimConfig
{
public:
    enum class Kind { Json, Announce, V1 };

    // Misbehaviour of the replies a device sends.
    struct Faults
    {
        int delayMs = 0;
        int jitterMs = 0;
        double drop = 0.0; // probability that a reply is not sent
        double duplicate = 0.0; // probability that a reply is sent twice
        double corrupt = 0.0; // probability that a reply is damaged
        QString corruptMode = QStringLiteral("length"); // length | truncate | header | garbage
    };

    // How long a device stays silent after each action.
    struct Silence
    {
        int rebootMs = 3000;
        int restoreMs = 3000;
        int upgradeMs = 3000;
    };

    struct Device
    {
        Kind kind = Kind::Json;
        quint64 mac = 0;
        quint32 ip = 0; // header address (JSON) or own source address (version 1)
        bool hasPassword = false;
        QString password;
        QString factoryPassword;
        QJsonObject fields; // Scan reply keys of a JSON device
        QString csid;
        QString middle;
        uint svn = 0;
        qint64 upgradeSvn = -1; // svn after an upgrade; -1: read it from the firmware file name
        // What a successful upgrade leaves: "new" (back on the new svn), "old" (back on the svn
        // it had), "away" (never answers again).
        QString afterUpgrade = QStringLiteral("new");
        // SIGUSR1 makes the device stop answering for good (a device that left the network).
        bool quietOnSignal = false;
        Silence silence;
        Faults faults;
        QString v1NotifyFormat = QStringLiteral("any"); // any | port-first | colon-first
        quint8 v1FirstByte = 0x11;
    };

    QString logPath;
    QString replyTo = QStringLiteral("group"); // group | sender
    int spreadMs = 0;
    quint32 seed = 1;
    int httpTimeoutMs = 5000;
    int receiveBufferBytes = 4 * 1024 * 1024;
    QVector<Device> devices;

    // Reads the command line (and the file named by --config). On failure returns false with a message.
    bool parse(const QStringList &arguments, QString *error);

    static QString kindName(Kind kind);
    static QJsonObject defaultFields(quint64 mac, const QString &csid, uint svn);

private:
    bool readDevice(const QJsonObject &object, const Device &defaults, Device *device, QString *error) const;
    static bool readFaults(const QJsonObject &object, Faults *faults, QString *error);
    static bool readSilence(const QJsonValue &value, Silence *silence, QString *error);
};

} // namespace norvex::regist::apsim
