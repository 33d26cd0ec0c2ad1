#include "monitorcommand.h"

#include "clilog.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "metricsexposition.h"
#include "scancycle.h"
#include "scandiagnostics.h"

#include <prometheus/exposer.h>

#include <QHostAddress>

#include <climits>
#include <exception>

namespace norvex::regist {

namespace {

// After an identity reply, how long to wait for more before publishing again: the queries leave
// 110 ms apart, so the replies of one scan come in one burst and are published once.
constexpr int RepublishDelayMs = 300;

QString listenUrl(const QString &host, int port)
{
    const bool v6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(host).arg(port);
}

} // namespace

MonitorCommand::MonitorCommand(
    const CliArguments &arguments, CommunicationCenter *center, const QString &adapterName, QObject *parent)
    : QObject(parent)
    , m_args(arguments)
    , m_center(center)
    , m_adapterName(adapterName)
    , m_err(stderr)
    , m_exposition(std::make_shared<MetricsExposition>())
{
    m_metrics.setAdapter(FleetMetrics::labelText(adapterName));
    m_period.setTimerType(Qt::PreciseTimer);
    connect(&m_period, &QTimer::timeout, this, &MonitorCommand::onPeriod);
    m_republish.setSingleShot(true);
    connect(&m_republish, &QTimer::timeout, this, &MonitorCommand::publish);
}

MonitorCommand::~MonitorCommand()
{
    // The exposer's threads stop before the snapshot they read goes.
    m_exposer.reset();
}

int MonitorCommand::collectMs() const
{
    if (m_args.secondsGiven())
        return m_args.seconds() * 1000;
    return qMin(CliArguments::DefaultSeconds * 1000, intervalMs() / 2);
}

bool MonitorCommand::start(QString *error)
{
    if (m_args.textFile().isEmpty()) {
        const QString address = listenUrl(m_args.listenHost(), m_args.listenPort());
        try {
            // The client library's own HTTP server (civetweb); a request that stalls is cut off.
            m_exposer = std::make_unique<prometheus::Exposer>(std::vector<std::string> { "listening_ports",
                address.toStdString(), "num_threads", "2", "request_timeout_ms", "10000" });
        } catch (const std::exception &e) {
            *error = QStringLiteral("cannot listen on %1: %2").arg(address, QString::fromLocal8Bit(e.what()));
            return false;
        }
        m_exposer->RegisterCollectable(m_exposition);
        note(QStringLiteral("Serving metrics on http://%1/metrics").arg(address));
    } else {
        note(QStringLiteral("Writing metrics to %1 after every scan").arg(m_args.textFile()));
    }
    // Until the first scan is over, /metrics already tells that nothing was scanned yet.
    publish();

    m_firmware = new FirmwareManager(this);
    if (!m_applicationDir.isEmpty())
        m_firmware->setApplicationDir(m_applicationDir);
    m_devices = new DeviceList(m_center, m_firmware, this);
    connect(m_center, &CommunicationCenter::updateCSIDSvn, m_devices, &DeviceList::onUpdateCSIDSvn);
    connect(m_devices, &DeviceList::firmwareIdentityChanged, this,
        [this]() { m_republish.start(RepublishDelayMs); });
    m_scan = new ScanCycle(m_center, m_devices, this);
    m_scan->setCollectIntervalMs(collectMs());
    // The command times the scans itself, from one scan's start to the next.
    m_scan->setRescanIntervalMs(INT_MAX);
    connect(m_scan, &ScanCycle::collected, this, &MonitorCommand::onCollected);
    if (m_args.verbose())
        note(QStringLiteral("Scanning on %1 every %2 s, collecting %3 ms")
                 .arg(m_adapterName)
                 .arg(m_args.intervalSeconds())
                 .arg(collectMs()));
    m_scanClock.start();
    m_scan->startScan();
    m_period.start(intervalMs());
    return true;
}

void MonitorCommand::onPeriod()
{
    if (m_scan->isCollecting()) {
        qCWarning(lcCli) << "the previous scan is still collecting; this one is skipped";
        return;
    }
    // The figures of the scan that ends here; the next scan starts counting from zero.
    takeDatagramFigures();
    const ScanDiagnostics last = m_center->scanDiagnostics();
    m_jsonDatagramsBefore += quint64(qMax(0, last.jsonDatagramsReceived));
    m_version1DatagramsBefore += quint64(qMax(0, last.version1DatagramsReceived));
    m_scanClock.restart();
    m_scan->rescanNow();
}

void MonitorCommand::takeDatagramFigures()
{
    const ScanDiagnostics current = m_center->scanDiagnostics();
    m_metrics.setDatagramsReceived(m_jsonDatagramsBefore + quint64(qMax(0, current.jsonDatagramsReceived)),
        m_version1DatagramsBefore + quint64(qMax(0, current.version1DatagramsReceived)));
}

void MonitorCommand::onCollected()
{
    const double seconds = double(m_scanClock.nsecsElapsed()) / 1e9;
    m_metrics.recordScan(seconds);
    publish();
    if (m_args.verbose()) {
        const int listed = m_devices->count();
        note(QStringLiteral("scan %1: %2 devices listed, %3 missing, %4 s")
                 .arg(m_metrics.scans())
                 .arg(listed)
                 .arg(m_metrics.deviceCount() - listed)
                 .arg(seconds, 0, 'f', 3));
    }
}

void MonitorCommand::publish()
{
    m_republish.stop();
    if (m_devices) {
        takeDatagramFigures();
        m_metrics.updateDevices(*m_devices);
    }
    const QVector<FleetMetrics::Family> families = m_metrics.families();
    m_exposition->publish(families);
    if (m_args.textFile().isEmpty())
        return;
    QString error;
    if (!MetricsExposition::writeAtomically(m_args.textFile(), m_exposition->text(), &error)) {
        // Said once until it works again: the folder may come back (a mount, a permission).
        if (!m_textFileFailing)
            note(QStringLiteral("cannot write %1: %2").arg(m_args.textFile(), error));
        m_textFileFailing = true;
    } else {
        if (m_textFileFailing)
            note(QStringLiteral("%1 written again").arg(m_args.textFile()));
        m_textFileFailing = false;
    }
}

void MonitorCommand::note(const QString &text)
{
    m_err << text << Qt::endl;
}

} // namespace norvex::regist
