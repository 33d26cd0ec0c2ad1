// The adapter watch on the system's own adapter list, inside a network namespace of this
// test's own: veth pairs stand for network cards, and taking a pair's far end down pulls the
// near end's cable (it stops running while it stays up).
#include "networkinterfacesmanager.h"
#include "privatenetwork.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace norvex::regist;

namespace {

bool ip(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

bool setFarEnd(const QString &card, bool up)
{
    return ip({ "link", "set", card + "p", up ? "up" : "down" });
}

} // namespace

class TestNetworkInterfacesLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cablesPulledAndPluggedIn();
};

void TestNetworkInterfacesLive::initTestCase()
{
    const QString reason = testing::privateNetworkSkipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a private network namespace to make adapters in: ") + reason));

    // No IPv6 chatter on the new links (it would stay in this namespace anyway).
    QFile v6(QStringLiteral("/proc/sys/net/ipv6/conf/default/disable_ipv6"));
    if (v6.open(QIODevice::WriteOnly))
        v6.write("1");

    // Two cards, "tva" and "tvb", each cabled to a far end ("tvap", "tvbp") that cannot
    // multicast and so never qualifies itself.
    for (const QString &card : { QStringLiteral("tva"), QStringLiteral("tvb") }) {
        const QString mac = card == QLatin1String("tva") ? "02:00:00:00:00:0a" : "02:00:00:00:00:0b";
        if (!ip({ "link", "add", card, "type", "veth", "peer", "name", card + "p" }))
            QSKIP("cannot create veth links in this namespace");
        QVERIFY(ip({ "link", "set", card, "address", mac, "multicast", "on" }));
        QVERIFY(ip({ "link", "set", card + "p", "multicast", "off" }));
        QVERIFY(ip({ "link", "set", card, "up" }));
        QVERIFY(setFarEnd(card, true));
    }
}

void TestNetworkInterfacesLive::cablesPulledAndPluggedIn()
{
    const int wait = 4 * NetworkInterfacesManager::pollIntervalMs;
    QTRY_COMPARE(NetworkInterfacesManager().interfaceCount(), 2); // links need a moment to run

    NetworkInterfacesManager manager;
    QSignalSpy changed(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);
    QCOMPARE(manager.currentInterface().name(), QStringLiteral("tva"));
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("02:00:00:00:00:0A"));
    QCOMPARE(manager.interfaceCount(), 2); // the loopback does not count
    // Every qualifying card for a scan on all of them, in the system's order; names narrow it.
    const auto names = [](const QList<QNetworkInterface> &list) {
        QStringList result;
        for (const QNetworkInterface &adapter : list)
            result << adapter.name();
        return result;
    };
    QCOMPARE(names(manager.qualifyingInterfaces()), QStringList({ "tva", "tvb" }));
    QCOMPARE(names(manager.qualifyingInterfaces({ "tvb", "lo", "tvap" })), QStringList({ "tvb" }));
    QVERIFY(!changed.wait(static_cast<int>(1.5 * NetworkInterfacesManager::pollIntervalMs)));

    // Cable of the current card pulled: the other one takes over.
    QVERIFY(setFarEnd("tva", false));
    QVERIFY(changed.wait(wait));
    QCOMPARE(changed.last().first().value<QNetworkInterface>().name(), QStringLiteral("tvb"));
    QCOMPARE(manager.interfaceCount(), 1);
    QCOMPARE(names(manager.qualifyingInterfaces()), QStringList({ "tvb" }));

    // Plugging the first one back in changes nothing: the current card still qualifies.
    QVERIFY(setFarEnd("tva", true));
    QVERIFY(!changed.wait(static_cast<int>(2.5 * NetworkInterfacesManager::pollIntervalMs)));
    QCOMPARE(manager.currentInterface().name(), QStringLiteral("tvb"));

    // Both cables out: the signal carries no interface, once.
    QVERIFY(setFarEnd("tva", false));
    QVERIFY(setFarEnd("tvb", false));
    QVERIFY(changed.wait(wait));
    QVERIFY(!changed.last().first().value<QNetworkInterface>().isValid());
    QVERIFY(!manager.hasCurrentInterface());
    QVERIFY(!changed.wait(static_cast<int>(1.5 * NetworkInterfacesManager::pollIntervalMs)));
    QCOMPARE(changed.size(), 2);

    // One plugged back in: it becomes current again.
    QVERIFY(setFarEnd("tvb", true));
    QVERIFY(changed.wait(wait));
    QCOMPARE(changed.last().first().value<QNetworkInterface>().name(), QStringLiteral("tvb"));
    QCOMPARE(manager.currentInterface().hardwareAddress(), QStringLiteral("02:00:00:00:00:0B"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestNetworkInterfacesLive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkinterfaces_live.moc"
