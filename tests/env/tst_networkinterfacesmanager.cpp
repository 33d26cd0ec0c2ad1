// The adapter watch against a scripted list of adapters: cables pulled and plugged, adapters
// appearing and vanishing, one step per watch round.
#include "networkinterfacesmanager.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace norvex::regist;

namespace {

using Flags = QNetworkInterface::InterfaceFlags;
// Every flag a qualifying adapter needs, plus CanBroadcast. parseScene starts each adapter from
// these; each mark clears one flag or adds the loopback flag.
const Flags usable = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast
    | QNetworkInterface::CanBroadcast;

// What the test script says the system reports; shared with the source it hands the manager.
struct Scene
{
    // The test replaces this list between rounds; the manager sees the new list the next time it
    // asks its source.
    QList<NetworkInterfaceSource::Adapter> adapters;
};

// The adapter source handed to the manager; it reads the shared scene on every call instead of
// keeping a copy.
class ScriptedSource : public NetworkInterfaceSource
{
public:
    explicit ScriptedSource(std::shared_ptr<Scene> scene)
        : m_scene(std::move(scene))
    {
    }
    // Returns the scene's list as it stands at the time of the call, so edits made after
    // construction reach the next round.
    QList<Adapter> adapters() const override { return m_scene->adapters; }

private:
    // Shared with the test, which keeps its own pointer after the source has been moved into the
    // manager.
    std::shared_ptr<Scene> m_scene;
};

// Scene notation: "A B- C~ D!" — adapter with that hardware address; "-" not running,
// "~" no multicast, "!" loopback, "?" up flag missing (still running).
QList<NetworkInterfaceSource::Adapter> parseScene(const QString &text)
{
    QList<NetworkInterfaceSource::Adapter> result;
    // Items are separated by spaces; an empty text gives an empty list, that is, no adapters at
    // all.
    const QStringList items = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString item : items) {
        Flags flags = usable;
        // Marks are stripped from the end one at a time, in any order. For example, "0E~-" drops
        // '-' (not running), then '~' (no multicast), leaving the address 0E.
        while (!item.isEmpty() && QStringLiteral("-~!?").contains(item.back())) {
            const QChar mark = item.back();
            item.chop(1);
            if (mark == QLatin1Char('-'))
                flags &= ~Flags(QNetworkInterface::IsRunning);
            else if (mark == QLatin1Char('~'))
                flags &= ~Flags(QNetworkInterface::CanMulticast);
            else if (mark == QLatin1Char('!'))
                flags |= QNetworkInterface::IsLoopBack;
            else
                flags &= ~Flags(QNetworkInterface::IsUp);
        }
        // "_" gives an adapter with an empty hardware address; "0A" becomes "02:00:00:00:00:0A".
        const QString mac = item == QLatin1String("_") ? QString() : QStringLiteral("02:00:00:00:00:") + item;
        // Each parsed adapter carries an invalid QNetworkInterface; only timerDrivesTheWatch gives
        // an adapter a real one.
        result.append({ mac, flags, QNetworkInterface() });
    }
    return result;
}

QString macOf(const QString &name)
{
    // Maps an expectation to the address the manager should report. "" (no current adapter) and
    // "_" (an adapter without an address) both give an empty string; the hasCurrentInterface check
    // tells the two apart.
    return name.isEmpty() || name == QLatin1String("_") ? QString()
                                                        : QStringLiteral("02:00:00:00:00:") + name;
}

} // namespace

class TestNetworkInterfacesManager : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void timerDrivesTheWatch();
    void countsOnlyQualifyingAdapters();
};

void TestNetworkInterfacesManager::transitions_data()
{
    // start: the scene at construction; steps: scenes for the following rounds, "|"-separated;
    // expected: after each round, the current adapter ("" = none) and, if it changed, "*".
    QTest::addColumn<QString>("start");
    // The current adapter and the qualifying count right after construction.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("initialCount");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two at start, first kept") << "0A 0B"
                                              << "0A" << 2 << "0A 0B|0B 0A|0A 0B 0C"
                                              << "0A|0A|0A";
    // There is no switching back: once 0B has taken over, 0A running again changes nothing.
    QTest::newRow("current unplugged, second takes over") << "0A 0B"
                                                          << "0A" << 2 << "0A- 0B|0A 0B"
                                                          << "0B*|0B";
    // The empty third step means no adapters at all. Having none again sends no signal, while 0A's
    // return is announced.
    QTest::newRow("only adapter unplugged and back") << "0A"
                                                     << "0A" << 1 << "0A-|0A-||0A"
                                                     << "*|||0A*";
    QTest::newRow("adapter vanishes from the list") << "0A 0B"
                                                    << "0A" << 2 << "0B|0C"
                                                    << "0B*|0C*";
    QTest::newRow("none at start, one plugged in") << "0A-"
                                                   << "" << 0 << "0A-|0A"
                                                   << "|0A*";
    // The loopback is left out of the count; when only the loopback remains, there is no current
    // adapter.
    QTest::newRow("loopback never qualifies") << "01! 0A"
                                              << "0A" << 1 << "01!|01! 0B"
                                              << "*|0B*";
    // The last round ends with nothing qualifying and, since there was already no current adapter,
    // with no signal.
    QTest::newRow("no multicast never qualifies") << "0A~ 0B"
                                                  << "0B" << 1 << "0A~|0A~ 0B-"
                                                  << "*|";
    QTest::newRow("up flag is not looked at") << "0A?"
                                              << "0A" << 1 << "0A?|0A?-"
                                              << "0A|*";
    // When the current 0B stops running, the first qualifying adapter in list order, 0A, takes
    // over rather than the next one, 0C.
    QTest::newRow("first qualifying, not first reported") << "0A- 0B 0C"
                                                          << "0B" << 2 << "0A 0B- 0C"
                                                          << "0A*";
    // An adapter without an address still becomes current ("_*"), and it stays current in round
    // three although 0A qualifies as well.
    QTest::newRow("adapter without hardware address") << ""
                                                      << "" << 0 << "_|_|0A _"
                                                      << "_*|_|_";
}

void TestNetworkInterfacesManager::transitions()
{
    QFETCH(QString, start);
    QFETCH(QString, initial);
    QFETCH(int, initialCount);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    // The scene is filled before the manager is built, because the constructor already picks the
    // initial adapter.
    auto scene = std::make_shared<Scene>();
    scene->adapters = parseScene(start);
    NetworkInterfacesManager manager(std::make_unique<ScriptedSource>(scene));
    QSignalSpy changed(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    QCOMPARE(manager.hasCurrentInterface(), !initial.isEmpty());
    QCOMPARE(manager.currentHardwareAddress(), macOf(initial));
    QCOMPARE(manager.interfaceCount(), initialCount);
    QCOMPARE(changed.size(), 0); // nothing is announced at construction

    // split keeps empty parts, so "0A-|0A-||0A" makes four rounds, the third with an empty scene.
    const QStringList sceneSteps = steps.split(QLatin1Char('|'));
    const QStringList expectations = expected.split(QLatin1Char('|'));
    // Fails a data row whose steps and expectations differ in number.
    QCOMPARE(sceneSteps.size(), expectations.size());
    for (int i = 0; i < sceneSteps.size(); ++i) {
        scene->adapters = parseScene(sceneSteps.at(i));
        changed.clear();
        // Called directly, so each round is exactly one check, independent of the poll timer.
        manager.checkInterfaces();

        QString want = expectations.at(i);
        const bool announced = want.endsWith(QLatin1Char('*'));
        if (announced)
            want.chop(1);
        const QByteArray where = QByteArray("round ") + QByteArray::number(i + 1);
        QVERIFY2(changed.size() == (announced ? 1 : 0), where.constData());
        QVERIFY2(manager.hasCurrentInterface() == !want.isEmpty(), where.constData());
        QVERIFY2(manager.currentHardwareAddress() == macOf(want), where.constData());
        // When a round announces the loss of the current adapter, the signal must carry an invalid
        // interface.
        if (announced && want.isEmpty())
            QVERIFY2(!changed.first().first().value<QNetworkInterface>().isValid(), where.constData());
    }
}

// There are no checkInterfaces calls here; the manager's own poll timer must notice each scene
// change within five poll intervals.
void TestNetworkInterfacesManager::timerDrivesTheWatch()
{
    // The signal carries the adapter's QNetworkInterface; any real one (the loopback) stands
    // in for it here.
    const QNetworkInterface real = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    auto scene = std::make_shared<Scene>();
    scene->adapters = { { QStringLiteral("02:00:00:00:00:0A"), usable, QNetworkInterface() } };
    NetworkInterfacesManager manager(std::make_unique<ScriptedSource>(scene));
    QSignalSpy changed(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    // A changed address counts as a different adapter. Comparing names checks that the signal
    // carries that adapter's own QNetworkInterface.
    scene->adapters = { { QStringLiteral("02:00:00:00:00:0B"), usable, real } };
    QVERIFY(changed.wait(5 * NetworkInterfacesManager::pollIntervalMs));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QNetworkInterface>().name(), real.name());
    QCOMPARE(manager.currentInterface().name(), real.name());

    scene->adapters.clear();
    QVERIFY(changed.wait(5 * NetworkInterfacesManager::pollIntervalMs));
    QVERIFY(!changed.last().first().value<QNetworkInterface>().isValid());
    QVERIFY(!manager.currentInterface().isValid());
    // Nothing further while nothing changes.
    QVERIFY(!changed.wait(static_cast<int>(2.5 * NetworkInterfacesManager::pollIntervalMs)));
    // Two signals in total: one for the new adapter and one for losing it.
    QCOMPARE(changed.size(), 2);
}

void TestNetworkInterfacesManager::countsOnlyQualifyingAdapters()
{
    // Running and multicast-capable, not a loopback; the up flag is not looked at. (The
    // system's own list, on adapters made for the purpose, is env_networkinterfaces_live's.)
    auto scene = std::make_shared<Scene>();
    // 0C (up flag missing) and 0D qualify; 01 is a loopback, 0A is not running, and 0B and 0E lack
    // multicast.
    scene->adapters = parseScene(QStringLiteral("01! 0A- 0B~ 0C? 0D 0E~-"));
    NetworkInterfacesManager manager(std::make_unique<ScriptedSource>(scene));
    QCOMPARE(manager.interfaceCount(), 2);
    // 0C is current because it is the first qualifying adapter in the list.
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("02:00:00:00:00:0C"));
    scene->adapters = parseScene(QStringLiteral("01! 0D"));
    // No checkInterfaces call happens between these scene changes, so interfaceCount must read the
    // source each time it is called.
    QCOMPARE(manager.interfaceCount(), 1);
    scene->adapters = parseScene(QStringLiteral("01!"));
    QCOMPARE(manager.interfaceCount(), 0);
}

QTEST_GUILESS_MAIN(TestNetworkInterfacesManager)
#include "tst_networkinterfacesmanager.moc"
