#include "scanstatusline.h"

#include "communicationcenter.h"
#include "devicelist.h"
#include "mac.h"

#include <QEvent>

namespace norvex::regist {

ScanStatusLine::ScanStatusLine(CommunicationCenter *center, DeviceList *devices, QWidget *parent)
    : QLabel(parent)
    , m_center(center)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("label_scanStatus"));
    setTextFormat(Qt::PlainText);
    connect(m_devices, &DeviceList::listRebuilt, this, &ScanStatusLine::refresh);
    connect(m_devices, &DeviceList::firmwareIdentityChanged, this, &ScanStatusLine::refresh);
    refresh();
}

ScanStatusLine::~ScanStatusLine() = default;

void ScanStatusLine::refresh()
{
    const ScanDiagnostics d = m_center->scanDiagnostics();
    if (!d.startedAt.isValid()) {
        clear();
        setToolTip(QString());
        return;
    }
    const QString adapter = d.adapter.isEmpty() ? QObject::tr("chosen by the system") : d.adapter;
    setText(QObject::tr("Last scan %1, adapter %2: JSON %3 sent, %4 received; version-1 %5 sent, %6 "
                        "received; %7 malformed dropped")
                .arg(d.startedAt.toString(QStringLiteral("HH:mm:ss")), adapter,
                    QString::number(d.jsonProbesSent), QString::number(d.jsonDatagramsReceived),
                    QString::number(d.version1DiscoversSent + d.version1CsidQueriesSent),
                    QString::number(d.version1DatagramsReceived), QString::number(d.malformedDropped)));

    QStringList lines;
    const QList<MAC> missing = m_devices->missingDevices();
    for (const MAC mac : missing) {
        const QDateTime seen = m_devices->lastSeen(mac);
        lines << QObject::tr("%1 did not answer; last answer %2")
                     .arg(macToString(mac),
                         seen.isValid() ? seen.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QObject::tr("never"));
    }
    setToolTip(lines.join(QLatin1Char('\n')));
}

void ScanStatusLine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QLabel::changeEvent(event);
}

} // namespace norvex::regist
