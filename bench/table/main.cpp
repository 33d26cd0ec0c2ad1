// Creating and sorting the rows of the device table at 1000 devices. The table is shown
// (offscreen) so that the view's own work on every change counts; each round ends by letting
// the table paint.
#include "metatypes.h"
#include "rowattribute.h"
#include "tablewidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QSharedPointer>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <memory>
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
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("rows per table"),
        QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds per figure"),
        QStringLiteral("N"), QStringLiteral("15"));
    parser.addOption(rowsOption);
    parser.addOption(roundsOption);
    parser.process(app);
    const int count = qMax(1, parser.value(rowsOption).toInt());
    const int rounds = qMax(1, parser.value(roundsOption).toInt());

    TableWidget table;
    table.resize(1000, 700);
    table.show();
    QApplication::processEvents();

    const QList<QSharedPointer<AP>> aps = makeDevices(count);
    std::vector<std::unique_ptr<RowAttribute>> rows;
    QHash<QString, RowAttribute *> byMac;
    std::vector<double> createMs;
    std::vector<double> createCpuMs;
    std::vector<double> paintMs;
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        const std::clock_t cpu = std::clock();
        clock.start();
        // What the window does on every rebuild: empty the table, drop the rows, make new ones.
        table.clearContents();
        table.setRowCount(0);
        rows.clear();
        byMac.clear();
        for (int i = 0; i < aps.size(); ++i) {
            rows.push_back(std::make_unique<RowAttribute>(&table, aps.at(i), table.rowCount(), i % 3 == 0));
            byMac.insert(table.item(i, TableWidget::MacColumn)->text(), rows.back().get());
        }
        createMs.push_back(clock.nsecsElapsed() / 1e6);
        createCpuMs.push_back(cpuMsSince(cpu));
        clock.start();
        table.viewport()->repaint();
        paintMs.push_back(clock.nsecsElapsed() / 1e6);
    }

    // Sorting as the window does it: header click, then every row learns its new index.
    QObject::connect(&table, &TableWidget::sort, &table, [&] {
        for (int r = 0; r < table.rowCount(); ++r)
            byMac.value(table.item(r, TableWidget::MacColumn)->text())->setRow(r);
    });
    std::vector<double> sortMs;
    std::vector<double> sortCpuMs;
    const int columns[] = { TableWidget::IpColumn, TableWidget::ChannelColumn, TableWidget::NameColumn,
        TableWidget::MacColumn, TableWidget::InfoColumn, TableWidget::ClientColumn };
    for (int round = 0; round < rounds; ++round) {
        const int column = columns[round % std::size(columns)];
        const std::clock_t cpu = std::clock();
        clock.start();
        emit table.horizontalHeader()->sectionClicked(column);
        sortMs.push_back(clock.nsecsElapsed() / 1e6);
        sortCpuMs.push_back(cpuMsSince(cpu));
    }
    // The rows must still be numbered 1..n from the top and find their own cells.
    for (int r = 0; r < table.rowCount(); ++r) {
        RowAttribute *row = byMac.value(table.item(r, TableWidget::MacColumn)->text());
        if (!row || row->row() != r
            || table.item(r, TableWidget::IdColumn)->text() != QString::number(r + 1)) {
            QTextStream(stderr) << "bench: row " << r << " is numbered wrongly after sorting\n";
            return 1;
        }
    }

    QTextStream out(stdout);
    out.setRealNumberPrecision(2);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    const QString suffix = QString::number(count);
    out << "rows_create_ms_" << suffix << ": " << median(createMs) << '\n';
    out << "rows_create_max_ms_" << suffix << ": " << *std::max_element(createMs.begin(), createMs.end())
        << '\n';
    out << "rows_create_cpu_ms_" << suffix << ": " << median(createCpuMs) << '\n';
    out << "paint_ms_" << suffix << ": " << median(paintMs) << '\n';
    out << "table_sort_ms_" << suffix << ": " << median(sortMs) << '\n';
    out << "table_sort_cpu_ms_" << suffix << ": " << median(sortCpuMs) << '\n';
    out << "table_sort_max_ms_" << suffix << ": " << *std::max_element(sortMs.begin(), sortMs.end()) << '\n';
    return 0;
}
