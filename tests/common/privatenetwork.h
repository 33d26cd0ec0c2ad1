#pragma once

// Runs a test binary inside a network namespace of its own, so that what it binds (port 9001,
// adapters it creates) is private to it: tests running side by side cannot collide and nothing
// reaches the host's interfaces.
//
//   int main(int argc, char **argv)
//   {
//       QCoreApplication app(argc, argv);
//       int exitCode = 0;
//       if (norvex::regist::testing::runInPrivateNetwork(&exitCode))  // (&exitCode, Multicast)
//           return exitCode;   // the copy in the namespace has run the tests
//       ... run the tests; privateNetworkSkipReason() tells why there is no namespace ...
//   }
//
// Linux only (unshare -n, ip); elsewhere the tests run as they are and the namespace-bound
// cases skip.

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace norvex::regist::testing {

inline const char *privateNetworkVariable()
{
    return "TAVRINEL_PRIVATE_NETNS";
}

// Empty inside the private namespace; otherwise why there is none.
inline QString privateNetworkSkipReason()
{
    const QByteArray state = qgetenv(privateNetworkVariable());
    if (state == "1")
        return QString();
    if (state.startsWith("no:"))
        return QString::fromUtf8(state.mid(3));
    return QStringLiteral("not running in a private network namespace");
}

enum class PrivateNetworkLoopback {
    Plain,
    // Multicast on the loopback, with the multicast route through it: the test plays
    // devices that answer groups on loopback.
    Multicast,
};

inline bool runInPrivateNetwork(
    int *exitCode, PrivateNetworkLoopback loopback = PrivateNetworkLoopback::Plain)
{
    if (qEnvironmentVariableIsSet(privateNetworkVariable())) {
        if (qgetenv(privateNetworkVariable()) == "1") {
            // Inside the namespace: only a loopback, and it starts down.
            QList<QStringList> steps { { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                QStringLiteral("up") } };
            if (loopback == PrivateNetworkLoopback::Multicast) {
                steps.append({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                    QStringLiteral("multicast"), QStringLiteral("on") });
                steps.append({ QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("224.0.0.0/4"),
                    QStringLiteral("dev"), QStringLiteral("lo") });
            }
            for (const QStringList &step : steps) {
                if (QProcess::execute(QStringLiteral("ip"), step) != 0) {
                    qputenv(privateNetworkVariable(),
                        "no:cannot set up the namespace's loopback: ip "
                            + step.join(QLatin1Char(' ')).toUtf8());
                    break;
                }
            }
        }
        return false;
    }
#ifdef Q_OS_LINUX
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    QString reason;
    if (unshare.isEmpty() || ip.isEmpty())
        reason = QStringLiteral("unshare or ip (util-linux, iproute2) missing");
    else if (QProcess::execute(unshare, { QStringLiteral("-n"), QStringLiteral("true") }) != 0)
        reason = QStringLiteral("cannot create a network namespace here (unshare -n needs root)");
    if (!reason.isEmpty()) {
        qputenv(privateNetworkVariable(), "no:" + reason.toUtf8());
        return false;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(privateNetworkVariable()), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    QStringList arguments { QStringLiteral("-n"), QStringLiteral("--"),
        QCoreApplication::applicationFilePath() };
    arguments += QCoreApplication::arguments().mid(1);
    child.start(unshare, arguments);
    if (!child.waitForStarted(-1)) {
        *exitCode = 1;
        return true;
    }
    child.waitForFinished(-1);
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    return true;
#else
    qputenv(privateNetworkVariable(), "no:network namespaces exist on Linux only");
    return false;
#endif
}

// Inside the private namespace: lets multicast run over the loopback (flag and route), so a
// communication center can join its groups there. False when that fails.
inline bool enableLoopbackMulticast()
{
    if (!privateNetworkSkipReason().isEmpty())
        return false;
    const QString ip = QStringLiteral("ip");
    if (QProcess::execute(ip, { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                                  QStringLiteral("multicast"), QStringLiteral("on") })
        != 0)
        return false;
    // Already present after an earlier call: that is fine.
    QProcess::execute(ip, { QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("224.0.0.0/4"),
                              QStringLiteral("dev"), QStringLiteral("lo") });
    return true;
}

} // namespace norvex::regist::testing
