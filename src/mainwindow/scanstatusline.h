#pragma once

#include "scandiagnosis.h"

#include <QElapsedTimer>
#include <QLabel>

namespace norvex::regist {

class CommunicationCenter;
class DeviceList;
class ScanCycle;

// One line under the device table. While a scan asked for by the user collects answers it says
// so, with the time left; afterwards it gives the number of devices found and, for the admin
// whose device is missing, what the last scan sent and heard per protocol, the datagrams dropped
// as malformed and the adapter used. Its tooltip names the devices listed before that did not
// answer, with the time each last answered. After a pass that lists no device or fewer than
// the one before, the line ends with the causes the tool can name (ScanDiagnosis). A text wider than the
// window is elided (the whole text stays the label's text, for screen readers and the tooltip): the line
// never widens the window.
class ScanStatusLine : public QLabel
{
    Q_OBJECT

public:
    // center and devices are not owned and must outlive the line.
    ScanStatusLine(CommunicationCenter *center, DeviceList *devices, QWidget *parent = nullptr);
    ~ScanStatusLine() override;

    // Shows the scans of cycle as they run; cycle must outlive the line.
    void followScans(ScanCycle *cycle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void onScanStarted(bool automatic);
    void stopCountdown();
    void showCountdown();

    CommunicationCenter *m_center;
    DeviceList *m_devices;
    ScanCycle *m_cycle = nullptr;
    QElapsedTimer m_scanClock;
    int m_countdownTimerId = -1;
    // Devices listed when the pending scan started, and the causes named after its pass.
    int m_listedBefore = 0;
    QList<ScanDiagnosis::Cause> m_causes;
};

} // namespace norvex::regist
