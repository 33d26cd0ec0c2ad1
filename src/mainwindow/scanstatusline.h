#pragma once

#include <QLabel>

namespace norvex::regist {

class CommunicationCenter;
class DeviceList;

// One line under the device table for the admin whose device is missing: what the last scan
// sent and heard per protocol, the datagrams dropped as malformed and the adapter used. Its
// tooltip names the devices listed before that did not answer, with the time each last
// answered. Follows the list: refreshed whenever it is rebuilt or an identity arrives.
class ScanStatusLine : public QLabel
{
    Q_OBJECT

public:
    // center and devices are not owned and must outlive the line.
    ScanStatusLine(CommunicationCenter *center, DeviceList *devices, QWidget *parent = nullptr);
    ~ScanStatusLine() override;

public slots:
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    CommunicationCenter *m_center;
    DeviceList *m_devices;
};

} // namespace norvex::regist
