/*
 * Lets a test or benchmark move itself into network namespaces made by scripts/netns and, once
 * inside, read the run's layout from TAVRINEL_NETNS_* environment variables. reexecInNamespaces()
 * runs outside: it starts the script with this program's path and arguments and waits for the copy
 * to finish. The copy inside finds those variables set, so it skips the re-run and instead uses
 * skipReason(), misplaced() and the namespace and address accessors. enterForBenchmark() chains
 * these steps for a benchmark's main.
 */
#include "netnsharness.h"

#include "hostguard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace norvex::regist::apsim {

namespace {

QString harnessScript()
{
    const QString fromEnv = qEnvironmentVariable("TAVRINEL_SOURCE_DIR");
    // A non-empty TAVRINEL_SOURCE_DIR replaces the source root compiled in as APSIM_SOURCE_ROOT.
    const QString root = fromEnv.isEmpty() ? QStringLiteral(APSIM_SOURCE_ROOT) : fromEnv;
    return root + QStringLiteral("/scripts/netns");
}

} // namespace

bool NetnsHarness::reexecInNamespaces(int v1Addresses, int *exitCode, int segments)
{
    // Inside a harness run (whatever it passed on) the program never starts another one.
    if (qEnvironmentVariableIsSet("TAVRINEL_NETNS_TOOL") || qEnvironmentVariableIsSet("TAVRINEL_NETNS_SKIP")
        || qEnvironmentVariableIsSet("TAVRINEL_NETNS_HARNESS"))
        return false;
    const QString script = harnessScript();
    if (!QFileInfo(script).isExecutable()) {
        // Recording the reason in TAVRINEL_NETNS_SKIP makes skipReason() in this same process
        // report the missing script instead of the generic reason. It also stops later calls from
        // trying again.
        qputenv("TAVRINEL_NETNS_SKIP", QByteArray("harness script not found: ") + script.toUtf8());
        return false;
    }
    QProcess child;
    // Forwarded channels pass the copy's output and input straight through this process.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    QStringList arguments { QStringLiteral("run"), QStringLiteral("--v1-addrs"), QString::number(v1Addresses) };
    if (segments > 0)
        arguments << QStringLiteral("--segments") << QString::number(segments);
    arguments << QStringLiteral("--") << QCoreApplication::applicationFilePath();
    // The copy gets this program's absolute path and the original arguments, placed after the
    // harness's own options and "--".
    arguments += QCoreApplication::arguments().mid(1);
    child.start(script, arguments);
    // A copy that cannot start still returns true, with exit code 1, so the caller fails instead
    // of going on outside the namespaces.
    if (!child.waitForStarted(-1)) {
        *exitCode = 1;
        return true;
    }
    child.waitForFinished(-1);
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    return true;
}

QString NetnsHarness::skipReason()
{
    const QString skip = qEnvironmentVariable("TAVRINEL_NETNS_SKIP");
    if (!skip.isEmpty())
        return skip;
    if (!qEnvironmentVariableIsSet("TAVRINEL_NETNS_TOOL"))
        return QStringLiteral("not started through scripts/netns");
    return QString();
}

bool NetnsHarness::misplaced(QString *why)
{
    // Outside a harness run there are no namespaces to be misplaced from, so this is never a fault
    // there.
    if (!qEnvironmentVariableIsSet("TAVRINEL_NETNS_TOOL"))
        return false;
    return !HostGuard::inPrivateNetworkNamespace(why);
}

QString NetnsHarness::deviceNamespace()
{
    return qEnvironmentVariable("TAVRINEL_NETNS_DEVICE");
}

QString NetnsHarness::toolAddress()
{
    // Falls back to a fixed address when the variable is unset.
    return qEnvironmentVariable("TAVRINEL_NETNS_TOOL_ADDR", QStringLiteral("10.77.0.1"));
}

int NetnsHarness::segmentCount()
{
    // Gives 0, meaning no extra segments, when the variable is unset or not a number.
    return qEnvironmentVariableIntValue("TAVRINEL_NETNS_SEGMENTS");
}

QString NetnsHarness::segmentNamespace(int k)
{
    if (k == 0)
        return deviceNamespace();
    // An unset TAVRINEL_NETNS_SEGMENT_k gives an empty name.
    return qEnvironmentVariable(QStringLiteral("TAVRINEL_NETNS_SEGMENT_%1").arg(k).toLatin1().constData());
}

QString NetnsHarness::segmentToolAddress(int k)
{
    // Segment k uses 77 + k as its second octet, so segment 0 shares the device network's
    // numbering.
    return QStringLiteral("10.%1.0.1").arg(77 + k);
}

QString NetnsHarness::segmentAddress(int k, int i)
{
    // The last two octets count from 1, with 250 addresses per third octet: i = 260 gives third
    // octet 2 and last octet 11.
    return QStringLiteral("10.%1.%2.%3").arg(77 + k).arg(1 + i / 250).arg(1 + i % 250);
}

int NetnsHarness::version1Addresses()
{
    return qEnvironmentVariableIntValue("TAVRINEL_NETNS_V1_ADDRS");
}

QString NetnsHarness::version1Address(int i)
{
    return QStringLiteral("10.77.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

int NetnsHarness::enterForBenchmark(const char *name, int v1Addresses)
{
    int exitCode = 0;
    // Outside the harness, this returns the copy's exit code as main's own.
    if (reexecInNamespaces(v1Addresses, &exitCode))
        return exitCode;
    QTextStream out(stdout);
    QString why;
    if (misplaced(&why)) {
        out << name << ": not in a private network namespace: " << why << '\n';
        return 1;
    }
    const QString skip = skipReason();
    if (!skip.isEmpty()) {
        out << name << ": SKIPPED: " << skip << '\n';
        // 77 is the exit code that test runners conventionally read as "skipped".
        return 77;
    }
    // -1 tells the caller that this process is in the tool namespace and the benchmark may
    // proceed.
    return -1;
}

} // namespace norvex::regist::apsim
