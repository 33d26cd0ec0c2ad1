/*
 * Keeps a one-line scan status label in step with the device list and the scan cycle. The
 * constructor ties refresh to list rebuilds and firmware identity changes, and followScans adds
 * the cycle's start and collected signals. A user-started scan starts an elapsed clock and a 250
 * ms timer; while that clock is valid, refresh shows only the countdown. When answers are
 * collected, both stop, ScanDiagnosis names causes against the count taken when the scan started,
 * and refresh builds the summary. Painting elides the text to the label's width, while text()
 * keeps the whole line.
 */
#include "scanstatusline.h"

#include "communicationcenter.h"
#include "devicelist.h"
#include "mac.h"
#include "scancycle.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTimerEvent>

namespace norvex::regist {

namespace {
constexpr int kCountdownTickMs = 250;
} // namespace

ScanStatusLine::ScanStatusLine(CommunicationCenter *center, DeviceList *devices, QWidget *parent)
    : QLabel(parent)
    , m_center(center)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("label_scanStatus"));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(m_devices, &DeviceList::listRebuilt, this, &ScanStatusLine::refresh);
    connect(m_devices, &DeviceList::firmwareIdentityChanged, this, &ScanStatusLine::refresh);
    refresh();
}

ScanStatusLine::~ScanStatusLine() = default;

void ScanStatusLine::followScans(ScanCycle *cycle)
{
    m_cycle = cycle;
    connect(cycle, &ScanCycle::scanStarted, this, &ScanStatusLine::onScanStarted);
    // The causes are computed before refresh, so the summary built there already carries them.
    connect(cycle, &ScanCycle::collected, this, [this] {
        stopCountdown();
        m_causes = ScanDiagnosis::afterPass(m_center, *m_devices, m_listedBefore);
        refresh();
    });
}

// An automatic rescan keeps the list usable and says nothing until its answers are in.
void ScanStatusLine::onScanStarted(bool automatic)
{
    // Taken for every scan, automatic or not, so afterPass compares against the list size at this
    // scan's start.
    m_listedBefore = m_devices->count();
    if (automatic)
        return;
    m_scanClock.start();
    // A second user scan before collected reuses the running timer and only restarts the clock.
    if (m_countdownTimerId == -1)
        m_countdownTimerId = startTimer(kCountdownTickMs);
    showCountdown();
}

void ScanStatusLine::stopCountdown()
{
    if (m_countdownTimerId != -1)
        killTimer(m_countdownTimerId);
    m_countdownTimerId = -1;
    m_scanClock.invalidate();
}

void ScanStatusLine::showCountdown()
{
    // Time left rounds up to whole seconds: with a 3000 ms interval and 2001 ms elapsed, 999 ms
    // are left and the line shows 1 s. Past the interval it shows 0 s until collection ends.
    const qint64 leftMs = qMax<qint64>(0, m_cycle->collectIntervalMs() - m_scanClock.elapsed());
    const qint64 seconds = (leftMs + 999) / 1000;
    setText(QObject::tr("Scanning… %1 s left").arg(seconds));
    setToolTip(text());
}

void ScanStatusLine::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_countdownTimerId) {
        // The countdown also stops once the cycle no longer collects, so the timer does not
        // outlive the scan.
        if (m_cycle && m_cycle->isCollecting() && m_scanClock.isValid())
            showCountdown();
        else
            stopCountdown();
        return;
    }
    QLabel::timerEvent(event);
}

void ScanStatusLine::refresh()
{
    // While a user scan counts down, list changes keep the countdown instead of the summary.
    if (m_scanClock.isValid()) {
        showCountdown();
        return;
    }
    const ScanDiagnostics d = m_center->scanDiagnostics();
    // No scan has run yet, so the line and its tooltip stay empty.
    if (!d.startedAt.isValid()) {
        clear();
        setToolTip(QString());
        return;
    }
    const QString adapter = d.adapter.isEmpty() ? QObject::tr("chosen by the system") : d.adapter;
    const QString found = QObject::tr("Devices found: %1").arg(m_devices->count());
    // The version-1 sent count adds discover and CSID-query datagrams together.
    setText(found + QStringLiteral("; ")
        + QObject::tr("Last scan %1, adapter %2: JSON %3 sent, %4 received; version-1 %5 sent, %6 "
                      "received; %7 malformed dropped")
              .arg(d.startedAt.toString(QStringLiteral("HH:mm:ss")), adapter,
                  QString::number(d.jsonProbesSent), QString::number(d.jsonDatagramsReceived),
                  QString::number(d.version1DiscoversSent + d.version1CsidQueriesSent),
                  QString::number(d.version1DatagramsReceived), QString::number(d.malformedDropped)));

    if (!m_causes.isEmpty()) {
        QStringList causes;
        for (const ScanDiagnosis::Cause &cause : qAsConst(m_causes))
            causes << cause.text;
        setText(text() + QStringLiteral("; ") + causes.join(QLatin1Char(' ')));
    }

    // The whole line first: the window may show only part of it.
    QStringList lines { text() };
    const QList<MAC> missing = m_devices->missingDevices();
    // Each device the list reports missing adds one tooltip line, with its last answer time or
    // "never" when none is recorded.
    for (const MAC mac : missing) {
        const QDateTime seen = m_devices->lastSeen(mac);
        lines << QObject::tr("%1 did not answer; last answer %2")
                     .arg(macToString(mac),
                         seen.isValid() ? seen.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QObject::tr("never"));
    }
    setToolTip(lines.join(QLatin1Char('\n')));
}

// As wide as the layout gives it: the text adapts, not the window.
QSize ScanStatusLine::sizeHint() const
{
    return { 0, QLabel::sizeHint().height() };
}

QSize ScanStatusLine::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void ScanStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The text area is the contents rectangle less the margin on every side, and elision is
    // measured against that width.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
        isEnabled(), shown, foregroundRole());
}

void ScanStatusLine::changeEvent(QEvent *event)
{
    // The texts are rebuilt in the new language; a running countdown is redrawn through refresh's
    // first branch.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QLabel::changeEvent(event);
}

} // namespace norvex::regist
