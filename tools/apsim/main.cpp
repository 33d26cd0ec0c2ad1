// apsim: simulated access points for both device protocols. See README.md beside this file.
#include "eventlog.h"
#include "hostguard.h"
#include "simconfig.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QTextStream>

#include <QTimer>

#include <atomic>
#include <csignal>

using namespace norvex::regist::apsim;

namespace {

std::atomic<bool> g_stop { false };
std::atomic<bool> g_quiet { false };

void stopOnSignal(int)
{
    g_stop = true; // only this in the handler; the event loop polls it
}

#ifdef SIGUSR1
void quietOnSignal(int)
{
    g_quiet = true;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("apsim"));
    QTextStream err(stderr);

    SimConfig config;
    QString error;
    if (!config.parse(QCoreApplication::arguments(), &error)) {
        err << error << '\n';
        return 2;
    }
    QString reason;
    if (!HostGuard::inPrivateNetworkNamespace(&reason)) {
        err << "apsim: refusing to start: " << reason << '\n';
        return 3;
    }
    EventLog log;
    if (!log.open(config.logPath, &error)) {
        err << "apsim: " << error << '\n';
        return 2;
    }
    Simulator simulator(config, &log);
    if (!simulator.start(&error)) {
        err << "apsim: " << error << '\n';
        log.write(
            { { QStringLiteral("event"), QStringLiteral("failed") }, { QStringLiteral("error"), error } });
        return 1;
    }
    // Ends cleanly on TERM/INT so that the log is complete.
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
#ifdef SIGUSR1
    // Devices marked quietOnSignal leave the network.
    std::signal(SIGUSR1, quietOnSignal);
#endif
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&simulator] {
        if (g_quiet.exchange(false))
            simulator.quieten();
        if (g_stop)
            QCoreApplication::quit();
    });
    stopPoll.start(20);
    QTextStream(stdout) << "apsim: ready, " << config.devices.size() << " devices\n" << Qt::flush;
    const int rc = QCoreApplication::exec();
    log.write({ { QStringLiteral("event"), QStringLiteral("stopped") } });
    return rc;
}
