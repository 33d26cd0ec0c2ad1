// Catalogue timings over a prepared application folder (<app>/webserver/routes/build_firmwares):
//   bench_firmware <app folder> [rounds]
// Prints, one "name: value" per line:
//   md5sum_ms          best wall time of `md5sum` over the same files
//   first_refresh_ms   best wall time of refresh() on a new FirmwareManager (every file hashed)
//   hash_first_vs_md5sum   first_refresh_ms / md5sum_ms
//   refresh_unchanged_ms   median refresh() on a manager that has seen the folder before
// The two first measurements alternate so that both meet the same page cache.
#include "firmwaremanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace norvex::regist;

namespace {

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_firmware <app folder> [rounds]\n");
        return 2;
    }
    const QString appDir = args.at(1);
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;

    FirmwareManager probe;
    probe.setApplicationDir(appDir);
    const QDir dir = probe.firmwareDir();
    QStringList files;
    for (const QFileInfo &fi : dir.entryInfoList({ QStringLiteral("*.web") }, QDir::Files))
        files << fi.absoluteFilePath();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no *.web files in %s\n", qPrintable(dir.path()));
        return 2;
    }

    QHash<QString, QString> md5sumSays;
    std::vector<double> md5sumMs;
    std::vector<double> firstMs;
    for (int r = 0; r < rounds; ++r) {
        QProcess md5sum;
        QElapsedTimer t;
        t.start();
        md5sum.start(QStringLiteral("md5sum"), files);
        if (!md5sum.waitForFinished(-1) || md5sum.exitCode() != 0) {
            std::fprintf(stderr, "md5sum failed\n");
            return 1;
        }
        md5sumMs.push_back(msSince(t));
        for (const QByteArray &line : md5sum.readAllStandardOutput().split('\n')) {
            const int space = line.indexOf(' ');
            if (space > 0)
                md5sumSays.insert(QFileInfo(QString::fromLocal8Bit(line.mid(space + 2))).fileName(),
                    QString::fromLatin1(line.left(space)));
        }

        FirmwareManager manager;
        manager.setApplicationDir(appDir);
        t.start();
        manager.refresh();
        firstMs.push_back(msSince(t));

        // The figures only count if both agree on every sum.
        int catalogued = 0;
        const auto catalogue = manager.firmwares();
        for (const QList<FirmwareInfo> &list : catalogue) {
            for (const FirmwareInfo &info : list) {
                ++catalogued;
                if (md5sumSays.value(info.fileName) != info.md5) {
                    std::fprintf(stderr, "sum mismatch for %s\n", qPrintable(info.fileName));
                    return 1;
                }
            }
        }
        if (catalogued != files.size()) {
            std::fprintf(stderr, "catalogued %d of %d files\n", catalogued, int(files.size()));
            return 1;
        }
    }

    FirmwareManager manager;
    manager.setApplicationDir(appDir);
    manager.refresh();
    std::vector<double> unchangedMs;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        manager.refresh();
        unchangedMs.push_back(msSince(t));
    }

    const double md5Best = *std::min_element(md5sumMs.begin(), md5sumMs.end());
    const double firstBest = *std::min_element(firstMs.begin(), firstMs.end());
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "files: " << files.size() << "\n";
    out << "md5sum_ms: " << md5Best << "\n";
    out << "first_refresh_ms: " << firstBest << "\n";
    out << "hash_first_vs_md5sum: " << firstBest / md5Best << "\n";
    out.setRealNumberPrecision(3);
    out << "refresh_unchanged_ms: " << median(unchangedMs) << "\n";
    return 0;
}
