// The device list: what a rescan keeps and takes, version-1 rows and their CSID queries, and
// the firmware identity kept per device. Runs in a private network namespace because the list
// sends QueryCsid through a real communication center; the "devices" are loopback sockets.
#include "communicationcenter.h"
#include "devicelist.h"
#include "firmwaremanager.h"
#include "privatenetwork.h"
#include "version1codec.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace norvex::regist;

namespace {

// Port that init hands to the communication center as the version-1 device port;
// version1DevicesAreAskedForCsid binds a loopback socket on this same port, so the QueryCsid the
// list sends lands in the test.
constexpr quint16 kDevicePort = 41989;
// The J MACs go into the JSON table and the V MACs into the version-1 table; their low byte also
// gives the last address octet of a JSON device, e.g. J2 becomes 10.1.0.2.
const MAC J1 = 0x0A0000000001, J2 = 0x0A0000000002, V1 = 0x0B0000000001, V2 = 0x0B0000000002;

// The SSID is "net-" plus the name, so a rescan that takes the new settings shows up in ssid2g: a
// new name "renamed" gives "net-renamed", and an empty one gives plain "net-".
APInfo jsonDevice(MAC mac, const QString &name, int protocolType = 23)
{
    APInfo info(QStringLiteral("10.1.0.%1").arg(mac & 0xFF), mac, true);
    info.name = name;
    info.protocolType = protocolType;
    info.ssid2g = QStringLiteral("net-") + name;
    info.channel2g = 6;
    // Every JSON device reports RQT201A at 1100, so a test that needs a device on a catalogue file
    // must set svn itself, as latestFirmwareFromCatalogue does with 1200.
    info.csid = QStringLiteral("RQT201A");
    info.svn = 1100;
    info.softModel = QStringLiteral("X1");
    info.fmVersion = QStringLiteral("V1.0.3 build 5");
    return info;
}

// A version-1 record carries only address and MAC; its CSID and svn arrive later through
// onUpdateCSIDSvn. The loopback address lets the QueryCsid reach a socket the test binds there,
// e.g. octet 11 for V1.
APInfo version1Device(MAC mac, int lastOctet)
{
    APInfo info(QStringLiteral("127.0.0.%1").arg(lastOctet), mac, false);
    return info;
}

// Writes a catalogue file named X_<csid>_a_b_c_d_e_<version>_f_g_Stable.web, e.g. RQT201A and
// V1.0.1200 give X_RQT201A_a_b_c_d_e_V1.0.1200_f_g_Stable.web; the QVERIFY on open returns from
// this helper only, not from the calling test.
void writeFirmware(const QString &folder, const QString &csid, const QString &version)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/X_") + csid + QStringLiteral("_a_b_c_d_e_") + version
        + QStringLiteral("_f_g_Stable.web"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("firmware " + version.toUtf8());
}

} // namespace

class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::enableLoopbackMulticast(); }
    void init();
    void cleanup();

    void listsJsonThenVersion1InMacOrder();
    void rediscoveredDeviceKeepsItsObject_data();
    void rediscoveredDeviceKeepsItsObject();
    void runningActionSurvivesRescan();
    void vanishedDeviceComesBackWithSameObject();
    void rememberedDevicesAreBounded();
    void version1DevicesAreAskedForCsid();
    void macInBothTablesListedOnce();
    void latestFirmwareFromCatalogue();
    void identityOnlyForListedDevices();
    void firmwareIdentityFallsBackToRemembered();
    void passwordOfAll();

private:
    // Created in init and deleted in cleanup, so every test function starts with a fresh center,
    // catalogue and list.
    QTemporaryDir *m_appDir = nullptr;
    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmware = nullptr;
    DeviceList *m_list = nullptr;
};

void TestDeviceList::init()
{
    // Skipping here skips the test function before anything is created, leaving every pointer null
    // for cleanup.
    if (!testing::privateNetworkSkipReason().isEmpty())
        QSKIP(qPrintable(testing::privateNetworkSkipReason()));
    m_appDir = new QTemporaryDir;
    m_center = new CommunicationCenter;
    CommunicationCenter::Endpoints endpoints;
    endpoints.version1DevicePort = kDevicePort;
    m_center->setEndpoints(endpoints);
    // The center must be up before the list is built on it, since version-1 rows make the list
    // send queries through it.
    QVERIFY(m_center->init());
    m_firmware = new FirmwareManager;
    // The catalogue reads firmware from under this scratch folder; latestFirmwareFromCatalogue
    // writes its file into webserver/routes/build_firmwares below it.
    m_firmware->setApplicationDir(m_appDir->path());
    m_list = new DeviceList(m_center, m_firmware);
}

void TestDeviceList::cleanup()
{
    // The list goes first because it was built on the catalogue and the center; deleting those
    // before it would leave it holding dangling pointers.
    delete m_list;
    delete m_firmware;
    delete m_center;
    delete m_appDir;
    // Reset so that the pointers never point at deleted objects once a test has finished.
    m_list = nullptr;
    m_firmware = nullptr;
    m_center = nullptr;
    m_appDir = nullptr;
}

void TestDeviceList::listsJsonThenVersion1InMacOrder()
{
    // One rebuildFrom call must emit listRebuilt exactly once.
    QSignalSpy rebuilt(m_list, &DeviceList::listRebuilt);
    m_list->rebuildFrom(
        { { J2, jsonDevice(J2, QStringLiteral("b")) }, { J1, jsonDevice(J1, QStringLiteral("a")) } },
        { { V2, version1Device(V2, 12) }, { V1, version1Device(V1, 11) } });
    QCOMPARE(rebuilt.count(), 1);
    const QVector<DeviceList::Entry> entries = m_list->entries();
    QCOMPARE(entries.size(), 4);
    // JSON rows come before version-1 rows, each in ascending MAC order, whatever order the tables
    // were written in.
    const MAC expected[] = { J1, J2, V1, V2 };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(entries.at(i).mac, expected[i]);
        QCOMPARE(entries.at(i).ap->info().mac, expected[i]);
    }
    QCOMPARE(m_list->count(), 4);
}

void TestDeviceList::rediscoveredDeviceKeepsItsObject_data()
{
    QTest::addColumn<int>("protocolType");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedSsid");

    // Type 23 takes the new settings; the others only their address.
    QTest::addRow("answers actions, named") << 23 << "renamed"
                                            << "renamed"
                                            << "net-renamed";
    // With an empty new name the old name "first" stays, while the SSID is still replaced and
    // becomes "net-".
    QTest::addRow("answers actions, no name") << 23 << ""
                                              << "first"
                                              << "net-";
    // Type 22 takes the new name but keeps the SSID "net-first" from the first scan.
    QTest::addRow("announces only") << 22 << "renamed"
                                    << "renamed"
                                    << "net-first";
}

void TestDeviceList::rediscoveredDeviceKeepsItsObject()
{
    QFETCH(int, protocolType);
    QFETCH(QString, newName);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedSsid);

    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("first"), protocolType) } }, {});
    const QSharedPointer<AP> first = m_list->ap(J1);
    // The password is set on the object, not in any scanned record, so finding it after the rescan
    // shows the object was reused.
    first->setPassword(QStringLiteral("kept-secret"));

    APInfo again = jsonDevice(J1, newName, protocolType);
    again.ip = QStringLiteral("10.1.9.9");
    again.svn = 1200;
    again.fmVersion = QStringLiteral("V2.0.0 build 1");
    // Each rescan in these tests calls prepareRebuild before rebuildFrom.
    m_list->prepareRebuild();
    m_list->rebuildFrom({ { J1, again } }, {});

    const QSharedPointer<AP> second = m_list->ap(J1);
    QCOMPARE(second.data(), first.data());
    const APInfo info = second->info();
    QCOMPARE(info.name, expectedName);
    QCOMPARE(info.ssid2g, expectedSsid);
    // Address, svn, firmware version and protocol type come from the new scan in every row, while
    // the password stays from the object.
    QCOMPARE(info.ip, QStringLiteral("10.1.9.9"));
    QCOMPARE(info.password, QStringLiteral("kept-secret"));
    QCOMPARE(info.svn, 1200u);
    QCOMPARE(info.fmVersion, QStringLiteral("V2.0.0 build 1"));
    QCOMPARE(info.protocolType, protocolType);
}

void TestDeviceList::runningActionSurvivesRescan()
{
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, {});
    const QSharedPointer<AP> ap = m_list->ap(J1);
    ap->startAction(RebootSystem);
    // A successful reply to the reboot leaves the device in Rebooting, which a rescan that lists
    // it again must not reset.
    ap->onAPReturnAction(RebootSystem, Success);
    QCOMPARE(ap->status(), Rebooting);
    m_list->prepareRebuild();
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, {});
    QCOMPARE(m_list->ap(J1).data(), ap.data());
    QCOMPARE(m_list->ap(J1)->status(), Rebooting);
    QVERIFY(!m_list->ap(J1)->isStable());
}

void TestDeviceList::vanishedDeviceComesBackWithSameObject()
{
    m_list->rebuildFrom(
        { { J1, jsonDevice(J1, QStringLiteral("a")) }, { J2, jsonDevice(J2, QStringLiteral("b")) } },
        { { V1, version1Device(V1, 11) } });
    // Held so the objects seen after the device returns can be compared with these by address.
    const QSharedPointer<AP> j2 = m_list->ap(J2);
    const QSharedPointer<AP> v1 = m_list->ap(V1);

    // J2 and V1 stay away for two passes, then answer again.
    m_list->prepareRebuild();
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, {});
    QVERIFY(!m_list->contains(J2));
    QVERIFY(!m_list->contains(V1));
    m_list->prepareRebuild();
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, {});
    m_list->prepareRebuild();
    m_list->rebuildFrom(
        { { J1, jsonDevice(J1, QStringLiteral("a")) }, { J2, jsonDevice(J2, QStringLiteral("b")) } },
        { { V1, version1Device(V1, 11) } });
    // After two passes away, J2 and V1 get back the same objects they had before.
    QCOMPARE(m_list->ap(J2).data(), j2.data());
    QCOMPARE(m_list->ap(V1).data(), v1.data());
    // Remembered devices grow only with distinct devices, however many passes run.
    QCOMPARE(m_list->rememberedCount(), 3);
}

// Forged replies with ever new MACs cannot grow the remembered devices without end: beyond the
// bound the idle devices that are not listed are forgotten; busy ones keep their object.
void TestDeviceList::rememberedDevicesAreBounded()
{
    const MAC J3 = 0x0A0000000003, J4 = 0x0A0000000004, J5 = 0x0A0000000005;
    // With a bound of 3, after the first rescan the remembered devices are J1, J2 and J3; the
    // later rescan that lists J4 and J5 pushes the idle, unlisted J2 and J3 out, while the busy J1
    // is kept, so the count stays at 3 throughout.
    m_list->setMaxRemembered(3);
    m_list->rebuildFrom(
        { { J1, jsonDevice(J1, QStringLiteral("a")) }, { J2, jsonDevice(J2, QStringLiteral("b")) },
            { J3, jsonDevice(J3, QStringLiteral("c")) } },
        {});
    const QSharedPointer<AP> busy = m_list->ap(J1);
    const QSharedPointer<AP> idle = m_list->ap(J2);
    busy->startAction(RebootSystem);
    busy->onAPReturnAction(RebootSystem, Success);
    QVERIFY(!busy->isStable());

    m_list->prepareRebuild();
    m_list->rebuildFrom(
        { { J4, jsonDevice(J4, QStringLiteral("d")) }, { J5, jsonDevice(J5, QStringLiteral("e")) } }, {});
    QCOMPARE(m_list->rememberedCount(), 3);
    // The next pass remembers the listed J4 and J5 too: the idle J2 and J3 make room.
    m_list->prepareRebuild();
    QCOMPARE(m_list->rememberedCount(), 3);
    m_list->rebuildFrom(
        { { J1, jsonDevice(J1, QStringLiteral("a")) }, { J2, jsonDevice(J2, QStringLiteral("b")) } }, {});
    QCOMPARE(m_list->ap(J1).data(), busy.data());
    // J2 was forgotten, so listing it again builds a new object instead of reusing the old one.
    QVERIFY(m_list->ap(J2).data() != idle.data());
}

void TestDeviceList::version1DevicesAreAskedForCsid()
{
    QUdpSocket device;
    // Bound on V1's address and the configured port, so this socket plays V1 and receives what the
    // list sends to it.
    QVERIFY(device.bind(QHostAddress(QStringLiteral("127.0.0.11")), kDevicePort));
    QSignalSpy identity(m_list, &DeviceList::firmwareIdentityChanged);

    // A version-1 device that was seen before keeps its object, but its identity is asked again.
    m_list->rebuildFrom({}, { { V1, version1Device(V1, 11) } });
    m_list->ap(V1)->setCsidSvn(QStringLiteral("OLD"), 5);
    // The first listing already sends a query; draining it here makes the datagram read below come
    // from the rescan.
    QTRY_VERIFY(device.hasPendingDatagrams());
    device.receiveDatagram();
    m_list->prepareRebuild();
    m_list->rebuildFrom({}, { { V1, version1Device(V1, 11) } });
    // The rescan clears the identity set on the object, so the row is not marked latest until the
    // device answers again.
    QCOMPARE(m_list->ap(V1)->info().csid, QString());
    QCOMPARE(m_list->ap(V1)->info().svn, 0u);
    QVERIFY(!m_list->entries().first().latestFirmware);

    QTRY_VERIFY(device.hasPendingDatagrams());
    const QByteArray query = device.receiveDatagram().data();
    // The query must match, byte for byte, the codec's QueryCsid command built with an empty
    // argument.
    QCOMPARE(query, Version1Codec::buildCommand(Version1Codec::QueryCsid, QVariant()));

    m_list->onUpdateCSIDSvn(V1, QStringLiteral("RQT203A"), 901);
    // The spy sees just this answer: neither setCsidSvn on the object nor the rescan emitted
    // firmwareIdentityChanged.
    QCOMPARE(identity.count(), 1);
    QCOMPARE(m_list->ap(V1)->info().csid, QStringLiteral("RQT203A"));
    QCOMPARE(m_list->knownIdentity(V1), qMakePair(QStringLiteral("RQT203A"), 901u));
}

void TestDeviceList::macInBothTablesListedOnce()
{
    APInfo v1 = version1Device(J1, 11);
    // The MAC is in both tables, yet the list keeps a single row, and that row is the JSON record.
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, { { J1, v1 } });
    QCOMPARE(m_list->entries().size(), 1);
    QVERIFY(m_list->ap(J1)->info().jsonProtocol);
}

void TestDeviceList::latestFirmwareFromCatalogue()
{
    writeFirmware(m_appDir->path() + QStringLiteral("/webserver/routes/build_firmwares"),
        QStringLiteral("RQT201A"), QStringLiteral("V1.0.1200"));
    APInfo onLatest = jsonDevice(J1, QStringLiteral("a"));
    onLatest.svn = 1200;
    m_list->prepareRebuild(); // refreshes the catalogue
    // J1 at svn 1200 matches the newly written V1.0.1200 file and counts as latest; J2 at 1100
    // does not, and V1, which is not listed, is not latest either.
    m_list->rebuildFrom({ { J1, onLatest }, { J2, jsonDevice(J2, QStringLiteral("b")) } }, {});
    QVERIFY(m_list->entries().at(0).latestFirmware);
    QVERIFY(!m_list->entries().at(1).latestFirmware);
    QVERIFY(m_list->isLatest(J1));
    QVERIFY(!m_list->isLatest(J2));
    QVERIFY(!m_list->isLatest(V1));
}

void TestDeviceList::identityOnlyForListedDevices()
{
    QSignalSpy identity(m_list, &DeviceList::firmwareIdentityChanged);
    // Updates for a MAC that is not listed are dropped: no signal, no remembered identity and no
    // row.
    m_list->onUpdateCSIDSvn(V2, QStringLiteral("RQT203A"), 7);
    m_list->onApNameChanged(V2, QStringLiteral("ghost"));
    QCOMPARE(identity.count(), 0);
    QCOMPARE(m_list->knownIdentity(V2), qMakePair(QString(), 0u));
    QVERIFY(!m_list->contains(V2));

    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, {});
    m_list->onApNameChanged(J1, QStringLiteral("hall"));
    QCOMPARE(m_list->ap(J1)->info().name, QStringLiteral("hall"));
}

void TestDeviceList::firmwareIdentityFallsBackToRemembered()
{
    m_list->rebuildFrom({}, { { V1, version1Device(V1, 11) } });
    QString csid;
    // Starts at 1 so the check below shows that a failed lookup writes svn to 0.
    quint32 svn = 1;
    QVERIFY(!m_list->firmwareIdentity(V1, &csid, &svn));
    QCOMPARE(svn, 0u);
    m_list->onUpdateCSIDSvn(V1, QStringLiteral("RQT203A"), 901);
    // A rescan forgets the record's identity, but the last one known still picks the file.
    m_list->prepareRebuild();
    m_list->rebuildFrom({}, { { V1, version1Device(V1, 11) } });
    // The record lost its identity in the rescan, yet firmwareIdentity still returns true with the
    // last answer, RQT203A at 901.
    QVERIFY(m_list->firmwareIdentity(V1, &csid, &svn));
    QCOMPARE(csid, QStringLiteral("RQT203A"));
    QCOMPARE(svn, 901u);
}

void TestDeviceList::passwordOfAll()
{
    m_list->rebuildFrom({ { J1, jsonDevice(J1, QStringLiteral("a")) } }, { { V1, version1Device(V1, 11) } });
    // The new password reaches devices of both protocols.
    m_list->setPasswordOfAll(QStringLiteral("new-pass"));
    QCOMPARE(m_list->ap(J1)->info().password, QStringLiteral("new-pass"));
    QCOMPARE(m_list->ap(V1)->info().password, QStringLiteral("new-pass"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    // When this returns true, exitCode holds the result and this process returns it without
    // running any test; otherwise the tests run in this process.
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestDeviceList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelist.moc"
