#pragma once

#include "eventlog.h"
#include "simconfig.h"
#include "simdevice.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

class QUdpSocket;
class QNetworkDatagram;

namespace norvex::regist::apsim {

// Owns the sockets of the device side of both protocols and every simulated device.
class Simulator : public QObject
{
    Q_OBJECT
public:
    Simulator(const SimConfig &config, EventLog *log, QObject *parent = nullptr);
    ~Simulator() override;

    bool start(QString *error);
    // The devices marked quietOnSignal stop answering for good (each logs "away", why "signal").
    void quieten();

private slots:
    void onJsonReadyRead();
    void onV1GroupReadyRead();
    void onSendTimer();

private:
    struct Outgoing
    {
        QUdpSocket *socket = nullptr;
        QByteArray bytes;
        QHostAddress to;
        quint16 port = 0;
        int burst = -1;
    };

    struct Burst
    {
        QString trigger;
        double receivedMs = 0;
        int planned = 0;
        int pending = 0;
        int sent = 0;
        int dropped = 0;
        int duplicated = 0;
        int corrupted = 0;
        int retries = 0;
        int failed = 0;
        double firstMs = -1;
        double lastMs = -1;
    };

    void handleJsonDatagram(const QNetworkDatagram &datagram);
    void handleRequest(const QNetworkDatagram &datagram, const QJsonObject &request, QJsonObject *line);
    void handleV1Group(const QNetworkDatagram &datagram);
    void handleV1Unicast(SimDevice *device, const QNetworkDatagram &datagram);
    void actOnRequest(
        SimDevice *device, const QJsonObject &request, const QHostAddress &requester, QJsonObject *outcome);

    // Sends a reply of a device at atMs (log clock), after the device's own faults and delays.
    void queueReply(SimDevice *device, QUdpSocket *socket, const QByteArray &bytes, const QHostAddress &to,
        quint16 port, double atMs, int burst);
    void sendJsonReply(
        SimDevice *device, const QString &action, const QString &result, const QHostAddress &requester);
    void sendV1Reply(SimDevice *device, quint16 code, const QByteArray &data, const QHostAddress &requester);
    QByteArray corrupted(const QByteArray &bytes, const QString &mode, bool v1);
    void armSendTimer();

    // Downloads http://server:port/path; calls done(ok, reason, svn-from-name, body md5).
    void fetchFirmware(SimDevice *device, const QHostAddress &server, quint16 port, const QString &path,
        std::function<void(bool, const QString &, const QString &)> done);
    // The device goes silent; a pending firmware takes effect when it comes back.
    void goSilent(SimDevice *device, int ms, const QString &why);
    void scheduleBack(SimDevice *device, int generation);
    static qint64 svnFromFileName(const QString &path);
    bool roll(double probability);

    SimConfig m_config;
    EventLog *m_log;
    std::vector<std::unique_ptr<SimDevice>> m_devices;
    QHash<quint64, SimDevice *> m_jsonByMac;
    QHash<quint32, SimDevice *> m_v1ByIp;
    std::vector<SimDevice *> m_jsonDevices;
    std::vector<SimDevice *> m_v1Devices;
    QUdpSocket *m_jsonSocket = nullptr;
    QUdpSocket *m_v1GroupSocket = nullptr;
    QHash<SimDevice *, QUdpSocket *> m_v1Sockets; // each version-1 device on its own address, port 41986
    std::multimap<qint64, Outgoing> m_queue; // due time in ns of the log clock
    QTimer m_sendTimer;
    QHash<int, Burst> m_bursts;
    int m_nextBurst = 0;
    std::mt19937 m_rng;
    QNetworkAccessManager m_http;
};

} // namespace norvex::regist::apsim
