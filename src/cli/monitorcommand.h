#pragma once

#include "cliarguments.h"
#include "fleetmetrics.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace prometheus {
class Exposer;
}

namespace norvex::regist {

class CommunicationCenter;
class DeviceList;
class FirmwareManager;
class MetricsExposition;
class ScanCycle;

// tavrinel-cli monitor: the scan cycle without a window, one scan every interval, and after
// each one the fleet's figures (FleetMetrics) served on /metrics by the Prometheus client
// library's exposer, or written to a file for node_exporter's textfile collector.
//
//   start ─> [listen] ─> scan ─> collect ─> publish ─> ... interval ... ─> scan ─> ...
//                                   └─ version-1 identities arriving later publish again
//
// The exposer's threads read only the published snapshot; everything else runs on the event
// loop. The command runs until it is interrupted.
class MonitorCommand : public QObject
{
    Q_OBJECT

public:
    // center is set up (adapter chosen, sockets open) and outlives the command.
    MonitorCommand(const CliArguments &arguments, CommunicationCenter *center, const QString &adapterName,
        QObject *parent = nullptr);
    ~MonitorCommand() override;

    void setApplicationDir(const QString &path) { m_applicationDir = path; }
    // Opens the listening socket (or checks nothing for --textfile) and starts the first scan.
    // False with a message when the address cannot be served.
    bool start(QString *error);

    // The collect period and the interval in milliseconds, from the command line.
    int collectMs() const;
    int intervalMs() const { return m_args.intervalSeconds() * 1000; }

private:
    void onPeriod();
    void onCollected();
    void takeDatagramFigures();
    void publish();
    void note(const QString &text);

    CliArguments m_args;
    CommunicationCenter *m_center;
    QString m_adapterName;
    QString m_applicationDir;
    QTextStream m_err;

    FirmwareManager *m_firmware = nullptr;
    DeviceList *m_devices = nullptr;
    ScanCycle *m_scan = nullptr;
    FleetMetrics m_metrics;
    std::shared_ptr<MetricsExposition> m_exposition;
    std::unique_ptr<prometheus::Exposer> m_exposer;
    QTimer m_period;
    QTimer m_republish; // coalesces the identity replies of version-1 devices
    QElapsedTimer m_scanClock;
    // Datagrams received by the scans before the current one.
    quint64 m_jsonDatagramsBefore = 0;
    quint64 m_version1DatagramsBefore = 0;
    bool m_textFileFailing = false;
};

} // namespace norvex::regist
