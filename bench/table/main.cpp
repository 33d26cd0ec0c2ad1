// Emptying and filling the device table from N devices and sorting it by a header click, at the
// device table's limit of 10,000 devices by default. The table is shown (offscreen) so that the
// view's own work on every change counts; painting is timed on its own.
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "metatypes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSet>
#include <QSharedPointer>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace norvex::regist;

namespace {
// A mix of the three kinds of rows: JSON on the newest firmware, JSON on older firmware,
// version 1; IPs and channels spread so that sorting moves rows around.
QList<QSharedPointer<AP>> makeDevices(int count)
{
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < count; ++i) {
        const int kind = i % 3;
        const QString ip
            = QStringLiteral("10.%1.%2.%3").arg((i * 7) % 256).arg((i * 13) % 256).arg(i % 250 + 1);
        APInfo info(ip, 0x020000000000ULL + MAC((i * 7919) % 100003), kind != 2);
        info.protocolType = kind == 2 ? 16 : 23;
        info.name = QStringLiteral("ap-%1").arg(i);
        info.ssid2g = QStringLiteral("net");
        info.channel2g = i % 14;
        if (i % 4 == 0) {
            info.ssid5g = QStringLiteral("fast");
            info.channel5g = 36 + (i % 8) * 4;
        }
        info.staNum2g = quint32(i % 9);
        info.softModel = QStringLiteral("X1");
        info.fmVersion = QStringLiteral("V1.0.%1 build 2").arg(i % 5);
        info.svn = quint32(1000 + i);
        aps << QSharedPointer<AP>::create(info);
    }
    return aps;
}

// Processor time of this process: on a busy machine it shows the work itself, the wall
// clock figures include the waits for a core.
double cpuMsSince(std::clock_t start)
{
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerModelMetaTypes();
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("devices in the table"),
        QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds per figure"),
        QStringLiteral("N"), QStringLiteral("15"));
    parser.addOption(rowsOption);
    parser.addOption(roundsOption);
    parser.process(app);
    const int count = qMax(1, parser.value(rowsOption).toInt());
    const int rounds = qMax(1, parser.value(roundsOption).toInt());

    DeviceTableModel model(nullptr);
    DeviceTableView table;
    table.setDeviceModel(&model);
    table.resize(1000, 700);
    table.show();
    QApplication::processEvents();

    // The list as the device list hands it over: JSON devices on the newest firmware (every
    // third), the others with the update button.
    const QList<QSharedPointer<AP>> aps = makeDevices(count);
    QVector<DeviceList::Entry> entries;
    for (int i = 0; i < aps.size(); ++i)
        entries.append({ aps.at(i)->info().mac, aps.at(i), i % 3 == 0 });

    std::vector<double> rebuildMs;
    std::vector<double> rebuildCpuMs;
    std::vector<double> paintMs;
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        const std::clock_t cpu = std::clock();
        clock.start();
        // What the window does on every rebuild: empty the table, then list the new devices.
        model.clear();
        model.setEntries(entries);
        rebuildMs.push_back(clock.nsecsElapsed() / 1e6);
        rebuildCpuMs.push_back(cpuMsSince(cpu));
        clock.start();
        table.viewport()->repaint();
        paintMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    // The same from devices the table has never shown (their signals are connected anew).
    // The device list keeps every device it has listed: none is destroyed while timed.
    std::vector<double> newDevicesMs;
    std::vector<double> newDevicesCpuMs;
    QList<QList<QSharedPointer<AP>>> kept;
    for (int round = 0; round < 3; ++round) {
        kept << makeDevices(count);
        const QList<QSharedPointer<AP>> &fresh = kept.last();
        QVector<DeviceList::Entry> freshEntries;
        for (int i = 0; i < fresh.size(); ++i)
            freshEntries.append({ fresh.at(i)->info().mac, fresh.at(i), i % 3 == 0 });
        const std::clock_t cpu = std::clock();
        clock.start();
        model.clear();
        model.setEntries(freshEntries);
        newDevicesMs.push_back(clock.nsecsElapsed() / 1e6);
        newDevicesCpuMs.push_back(cpuMsSince(cpu));
    }
    model.setEntries(entries);
    if (table.model()->rowCount() != count) {
        QTextStream(stderr) << "bench: " << table.model()->rowCount() << " rows for " << count
                            << " devices\n";
        return 1;
    }

    std::vector<double> sortMs;
    std::vector<double> sortCpuMs;
    const int columns[]
        = { DeviceTableModel::IpColumn, DeviceTableModel::ChannelColumn, DeviceTableModel::NameColumn,
              DeviceTableModel::MacColumn, DeviceTableModel::InfoColumn, DeviceTableModel::ClientColumn };
    for (int round = 0; round < rounds; ++round) {
        const int column = columns[round % std::size(columns)];
        const std::clock_t cpu = std::clock();
        clock.start();
        emit table.horizontalHeader()->sectionClicked(column);
        sortMs.push_back(clock.nsecsElapsed() / 1e6);
        sortCpuMs.push_back(cpuMsSince(cpu));
    }
    // The rows must be numbered 1..n from the top, each device shown once.
    const QAbstractItemModel *rows = table.model();
    QSet<MAC> shown;
    for (int r = 0; r < rows->rowCount(); ++r) {
        shown.insert(table.macAt(r));
        if (rows->index(r, DeviceTableModel::IdColumn).data().toString() != QString::number(r + 1)) {
            QTextStream(stderr) << "bench: row " << r << " is numbered wrongly after sorting\n";
            return 1;
        }
    }
    if (shown.size() != count) {
        QTextStream(stderr) << "bench: " << shown.size() << " devices shown after sorting\n";
        return 1;
    }

    QTextStream out(stdout);
    out.setRealNumberPrecision(2);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    const QString suffix = QString::number(count);
    out << "rebuild_ms_" << suffix << ": " << median(rebuildMs) << '\n';
    out << "rebuild_max_ms_" << suffix << ": " << *std::max_element(rebuildMs.begin(), rebuildMs.end())
        << '\n';
    out << "rebuild_cpu_ms_" << suffix << ": " << median(rebuildCpuMs) << '\n';
    out << "rebuild_new_devices_ms_" << suffix << ": " << median(newDevicesMs) << '\n';
    out << "rebuild_new_devices_cpu_ms_" << suffix << ": " << median(newDevicesCpuMs) << '\n';
    out << "paint_ms_" << suffix << ": " << median(paintMs) << '\n';
    out << "sort_ms_" << suffix << ": " << median(sortMs) << '\n';
    out << "sort_cpu_ms_" << suffix << ": " << median(sortCpuMs) << '\n';
    out << "sort_max_ms_" << suffix << ": " << *std::max_element(sortMs.begin(), sortMs.end()) << '\n';
    return 0;
}
