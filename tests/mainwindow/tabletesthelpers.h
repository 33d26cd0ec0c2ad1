/*
 * Builds the fixtures the device-table tests share. Two factories make APInfo records with fixed
 * values that tests compare cells against: one for a JSON type-23 device and one for a version-1
 * device. Table ties a DeviceTableModel to a DeviceTableView. Each add appends an entry and hands
 * the whole accumulated list to the model again, so rows follow the order of the adds. data, text
 * and rows read back through the view's model, so the tests see what the view is given.
 */
#pragma once

#include "ap.h"
#include "apinfo.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "mac.h"
#include "metatypes.h"

#include <QSharedPointer>

namespace tabletest {

using namespace norvex::regist;

// A JSON device that answers actions (type 23), with both radios on a fixed channel.
inline APInfo deviceInfo(MAC mac, const QString &ip = QStringLiteral("192.168.1.10"))
{
    APInfo info(ip, mac, true);
    info.protocolType = 23;
    info.name = QStringLiteral("hall");
    info.ssid2g = QStringLiteral("net");
    info.channel2g = 6;
    info.softModel = QStringLiteral("X1");
    info.fmVersion = QStringLiteral("V1.0.3 build 5");
    info.svn = 1148;
    info.csid = QStringLiteral("C7");
    return info;
}

inline APInfo version1Info(MAC mac, const QString &ip = QStringLiteral("192.168.1.20"))
{
    APInfo info(ip, mac, false);
    info.name = QStringLiteral("old");
    info.ssid2g = QStringLiteral("net");
    info.channel2g = 1;
    return info;
}

// Devices listed by a model and shown by a view, in the order they were added.
struct Table
{
    // Attaches the model to the view before any read, since data and rows go through view.model().
    Table() { view.setDeviceModel(&model); }

    QSharedPointer<AP> add(const APInfo &info, bool latestFirmware)
    {
        return add(QSharedPointer<AP>::create(info), latestFirmware);
    }

    QSharedPointer<AP> add(const QSharedPointer<AP> &ap, bool latestFirmware)
    {
        // Entries only accumulate. setEntries always receives the full list, not just the new
        // device.
        entries.append({ ap->info().mac, ap, latestFirmware });
        model.setEntries(entries);
        return ap;
    }

    QVariant data(int row, int column, int role = Qt::DisplayRole) const
    {
        return view.model()->index(row, column).data(role);
    }
    QString text(int row, int column) const { return data(row, column).toString(); }
    int rows() const { return view.model()->rowCount(); }

    DeviceTableModel model { nullptr };
    DeviceTableView view;
    QVector<DeviceList::Entry> entries;
};

} // namespace tabletest
