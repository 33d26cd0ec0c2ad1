#pragma once

// Runs a test binary inside a network namespace of its own, so that what it binds (port 9001,
// adapters it creates) is private to it: tests running side by side cannot collide and nothing
// reaches the host's interfaces.
//
//   int main(int argc, char **argv)
//   {
//       QCoreApplication app(argc, argv);
//       int exitCode = 0;
//       if (norvex::regist::testing::runInPrivateNetwork(&exitCode))
//           return exitCode;   // the copy in the namespace has run the tests
//       ... run the tests; privateNetworkSkipReason() tells why there is no namespace ...
//   }
//
// Linux only (unshare -n, ip); elsewhere the tests run as they are and the namespace-bound
// cases skip.

#include <QCoreApplication>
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

inline bool runInPrivateNetwork(int *exitCode)
{
    if (qEnvironmentVariableIsSet(privateNetworkVariable())) {
        if (qgetenv(privateNetworkVariable()) == "1") {
            // Inside the namespace: only a loopback, and it starts down.
            if (QProcess::execute(QStringLiteral("ip"),
                    { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                        QStringLiteral("up") })
                != 0)
                qputenv(privateNetworkVariable(), "no:cannot bring the namespace's loopback up");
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
