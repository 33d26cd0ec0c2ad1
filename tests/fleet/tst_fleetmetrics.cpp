// The fleet's monitoring figures, without any socket or exposition format: the fixture's fleet,
// and scans played by rebuilding its list.

#include "fleetfixture.h"
#include "fleetmetrics.h"

#include <QtTest>

using namespace norvex::regist;
using namespace norvex::regist::testing;

namespace {

using Family = FleetMetrics::Family;

// Linear search by name that returns nullptr when there is no match; the pointer points into
// families, so that vector must outlive it.
const Family *family(const QVector<Family> &families, const QString &name)
{
    for (const Family &f : families) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// Returns the first label with that name; a missing label and an empty one both come back as an
// empty string, so V3's csid and firmware compare equal to QString() either way.
QString label(const FleetMetrics::Labels &labels, const QString &name)
{
    for (const auto &l : labels) {
        if (l.first == name)
            return l.second;
    }
    return QString();
}

// The samples of a family by their "mac" label (and band, when there is one).
QMap<QString, double> byMac(const QVector<Family> &families, const QString &name)
{
    QMap<QString, double> values;
    // A missing family gives an empty map, so value() falls back to its default and contains() is
    // false.
    const Family *f = family(families, name);
    if (!f)
        return values;
    for (const FleetMetrics::Sample &s : f->samples) {
        QString key = label(s.labels, QStringLiteral("mac"));
        // A sample with a band label is keyed as mac/band, e.g. "0A:00:00:00:00:01/2.4GHz"; a
        // later sample under the same key replaces the earlier one.
        const QString band = label(s.labels, QStringLiteral("band"));
        if (!band.isEmpty())
            key += QLatin1Char('/') + band;
        values.insert(key, s.value);
    }
    return values;
}

FleetMetrics::Labels infoOf(const QVector<Family> &families, MAC mac)
{
    // Does not check for null, so the info family has to exist; a MAC with no info sample gives
    // empty labels.
    const Family *f = family(families, QStringLiteral("tavrinel_device_info"));
    for (const FleetMetrics::Sample &s : f->samples) {
        if (label(s.labels, QStringLiteral("mac")) == FleetMetrics::macLabel(mac))
            return s.labels;
    }
    return {};
}

// Shorthand for the label form of a MAC, so keys match what the metrics write.
QString m(MAC mac)
{
    return FleetMetrics::macLabel(mac);
}

// The fixture's list again, without the devices in gone.
void rescanWithout(Fleet &fleet, const QList<MAC> &gone)
{
    QMap<MAC, APInfo> json;
    QMap<MAC, APInfo> version1;
    // Rebuilds the list from its own current records, each sent back to the table its jsonProtocol
    // flag names, and calls prepareRebuild first as a real scan does.
    for (const DeviceList::Entry &entry : fleet.devices.entries()) {
        if (!gone.contains(entry.mac))
            (entry.ap->info().jsonProtocol ? json : version1).insert(entry.mac, entry.ap->info());
    }
    fleet.devices.prepareRebuild();
    fleet.devices.rebuildFrom(json, version1);
}

} // namespace

class TestFleetMetrics : public QObject
{
    Q_OBJECT

private slots:
    void everyFamilyIsNamedAndTyped()
    {
        FleetMetrics metrics;
        const QVector<Family> families = metrics.families();
        QStringList names;
        for (const Family &f : families) {
            names << f.name;
            QVERIFY2(!f.help.isEmpty(), qPrintable(f.name));
            // A family is a counter exactly when its name ends in _total; the names must also come
            // in this order.
            QCOMPARE(f.type == FleetMetrics::Counter, f.name.endsWith(QLatin1String("_total")));
        }
        QCOMPARE(names,
            QStringList({ "tavrinel_device_up", "tavrinel_device_info", "tavrinel_device_clients",
                "tavrinel_device_firmware_latest", "tavrinel_device_last_seen_timestamp_seconds",
                "tavrinel_devices", "tavrinel_scan_duration_seconds",
                "tavrinel_scan_datagrams_received_total", "tavrinel_scans_total" }));
        // Before the first scan: counters at zero, every protocol counted as 0, no duration.
        QCOMPARE(family(families, "tavrinel_scans_total")->samples.at(0).value, 0.0);
        // Before any scan the devices family already has one sample for each of its three
        // protocols.
        QCOMPARE(family(families, "tavrinel_devices")->samples.size(), 3);
        // No duration until a scan is recorded, and no per-device samples until updateDevices
        // runs.
        QVERIFY(family(families, "tavrinel_scan_duration_seconds")->samples.isEmpty());
        QVERIFY(family(families, "tavrinel_device_up")->samples.isEmpty());
    }

    void listedDevices()
    {
        Fleet fleet;
        FleetMetrics metrics;
        metrics.setAdapter(QStringLiteral("eth7"));
        // A fixed time makes the last-seen samples exactly comparable.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1765600000);
        metrics.updateDevices(fleet.devices, now);
        const QVector<Family> families = metrics.families();

        const QMap<QString, double> up = byMac(families, "tavrinel_device_up");
        // 11 is the fixture's 6 JSON and 5 version-1 devices, all listed and therefore all up.
        QCOMPARE(up.size(), 11);
        for (double value : up)
            QCOMPARE(value, 1.0);
        // MACs in upper case with colons, in MAC order.
        QCOMPARE(up.firstKey(), QStringLiteral("0A:00:00:00:00:01"));

        const FleetMetrics::Labels j1 = infoOf(families, J1);
        QCOMPARE(label(j1, "ip"), QStringLiteral("127.0.0.1"));
        QCOMPARE(label(j1, "adapter"), QStringLiteral("eth7"));
        QCOMPARE(label(j1, "protocol"), QStringLiteral("json"));
        QCOMPARE(label(j1, "csid"), QStringLiteral("RQT201A"));
        QCOMPARE(label(j1, "firmware"), QStringLiteral("1148"));
        QCOMPARE(label(infoOf(families, J6), "protocol"), QStringLiteral("announce"));
        // A version-1 device with the identity it told when asked, and one that told none.
        QCOMPARE(label(infoOf(families, V2), "protocol"), QStringLiteral("v1"));
        QCOMPARE(label(infoOf(families, V2), "csid"), QStringLiteral("RQT201A"));
        QCOMPARE(label(infoOf(families, V2), "firmware"), QStringLiteral("1148"));
        QCOMPARE(label(infoOf(families, V3), "csid"), QString());
        QCOMPARE(label(infoOf(families, V3), "firmware"), QString());

        // Against the catalogue; no sample for a device of unknown identity, nor for a model the
        // catalogue has no file for.
        const QMap<QString, double> latest = byMac(families, "tavrinel_device_firmware_latest");
        // J1 and V2 at 1148 match RQT201A's stable file, and J6 matches RQT207A's. J2 at 1100, J3
        // and V1 at 1000, and J4 on transition step 200 of RQT203A all give 0. J5, whose RQT999A
        // has no file, and V3, which gave no identity, get no sample at all.
        QCOMPARE(latest.value(m(J1), -1), 1.0);
        QCOMPARE(latest.value(m(J2), -1), 0.0);
        QCOMPARE(latest.value(m(J4), -1), 0.0); // on a transition step
        QCOMPARE(latest.value(m(J3), -1), 0.0);
        QVERIFY(!latest.contains(m(J5)));
        QCOMPARE(latest.value(m(J6), -1), 1.0);
        QCOMPARE(latest.value(m(V1), -1), 0.0);
        QCOMPARE(latest.value(m(V2), -1), 1.0);
        QVERIFY(!latest.contains(m(V3)));

        // Clients per band, only from devices that report them.
        const QMap<QString, double> clients = byMac(families, "tavrinel_device_clients");
        // J1 reports 3 clients on 2.4GHz and gets a 5GHz sample of 0; J6 (type 22) and version-1
        // devices get no client samples.
        QCOMPARE(clients.value(m(J1) + "/2.4GHz", -1), 3.0);
        QCOMPARE(clients.value(m(J1) + "/5GHz", -1), 0.0);
        QVERIFY(!clients.contains(m(J6) + "/2.4GHz"));
        QVERIFY(!clients.contains(m(V1) + "/2.4GHz"));

        const QMap<QString, double> seen = byMac(families, "tavrinel_device_last_seen_timestamp_seconds");
        // A listed device is last seen at the time passed to updateDevices.
        QCOMPARE(seen.value(m(J3)), 1765600000.0);

        QMap<QString, double> perProtocol;
        for (const FleetMetrics::Sample &s : family(families, "tavrinel_devices")->samples)
            perProtocol.insert(label(s.labels, "protocol"), s.value);
        // json counts J1 to J5, announce counts J6 alone, and v1 counts the five version-1
        // devices.
        QCOMPARE(
            perProtocol, (QMap<QString, double> { { "json", 5.0 }, { "announce", 1.0 }, { "v1", 5.0 } }));
    }

    void missingDevicesAreRemembered()
    {
        Fleet fleet;
        FleetMetrics metrics;
        const QDateTime first = QDateTime::fromSecsSinceEpoch(1765600000);
        metrics.updateDevices(fleet.devices, first);
        rescanWithout(fleet, { J2, V2 });
        metrics.updateDevices(fleet.devices, first.addSecs(60));
        const QVector<Family> families = metrics.families();

        const QMap<QString, double> up = byMac(families, "tavrinel_device_up");
        // Missing devices keep their up sample, now 0, so the count stays 11.
        QCOMPARE(up.size(), 11);
        QCOMPARE(up.value(m(J2)), 0.0);
        QCOMPARE(up.value(m(V2)), 0.0);
        QCOMPARE(up.value(m(J1)), 1.0);
        // Its identity and firmware as of its last answer; no client figures while away.
        QCOMPARE(label(infoOf(families, J2), "firmware"), QStringLiteral("1100"));
        QCOMPARE(byMac(families, "tavrinel_device_firmware_latest").value(m(V2), -1), 1.0);
        QVERIFY(!byMac(families, "tavrinel_device_clients").contains(m(J2) + "/2.4GHz"));
        const QMap<QString, double> seen = byMac(families, "tavrinel_device_last_seen_timestamp_seconds");
        QCOMPARE(seen.value(m(J2)), 1765600000.0);
        QCOMPARE(seen.value(m(J1)), 1765600060.0);
        // json falls to 4 because J2 is no longer listed.
        QCOMPARE(family(families, "tavrinel_devices")->samples.at(0).value, 4.0); // json

        // Back again: up, with its new answer.
        QMap<MAC, APInfo> json;
        QMap<MAC, APInfo> version1;
        for (const DeviceList::Entry &entry : fleet.devices.entries())
            (entry.ap->info().jsonProtocol ? json : version1).insert(entry.mac, entry.ap->info());
        // J2 returns at 1148, so once listed again it is up, on the latest firmware and seen at
        // the third pass.
        APInfo j2 = jsonDevice(J2, QStringLiteral("RQT201A"), 1148);
        json.insert(J2, j2);
        fleet.devices.prepareRebuild();
        fleet.devices.rebuildFrom(json, version1);
        metrics.updateDevices(fleet.devices, first.addSecs(120));
        const QVector<Family> again = metrics.families();
        QCOMPARE(byMac(again, "tavrinel_device_up").value(m(J2)), 1.0);
        QCOMPARE(byMac(again, "tavrinel_device_firmware_latest").value(m(J2)), 1.0);
        QCOMPARE(byMac(again, "tavrinel_device_last_seen_timestamp_seconds").value(m(J2)), 1765600120.0);
    }

    void forgetsTheLongestMissingBeyondTheLimit()
    {
        Fleet fleet;
        FleetMetrics metrics(9);
        const QDateTime first = QDateTime::fromSecsSinceEpoch(1765600000);
        metrics.updateDevices(fleet.devices, first);
        // All 11 are listed, so none is dropped even though 11 is over the limit of 9.
        QCOMPARE(metrics.deviceCount(), 11); // all listed: none is forgotten
        rescanWithout(fleet, { J2 });
        metrics.updateDevices(fleet.devices, first.addSecs(60));
        // With J2, J3 and J4 away there are 11 devices against a limit of 9. J2 was last seen at
        // the first pass, while J3 and J4 were both last seen at the second, so J2 goes, and of
        // the tied pair the lower MAC, J3, goes too.
        rescanWithout(fleet, { J2, J3, J4 });
        metrics.updateDevices(fleet.devices, first.addSecs(120));
        // J2 (gone since the first pass) and J3 (tie broken by MAC) go; J4 stays, missing.
        const QMap<QString, double> up = byMac(metrics.families(), "tavrinel_device_up");
        QCOMPARE(up.size(), 9);
        QVERIFY(!up.contains(m(J2)));
        QVERIFY(!up.contains(m(J3)));
        QCOMPARE(up.value(m(J4), -1), 0.0);
    }

    void labelText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // Control characters, the escape character, bidi overrides, isolates, marks and the line
        // separator each become one '?', while quotes, backslashes and wide characters stay; text
        // longer than MaxLabelLength, e.g. 300 characters, is cut to that length.
        QTest::newRow("plain") << "Lobby 2.4"
                               << "Lobby 2.4";
        QTest::newRow("quote and backslash stay (the format escapes them)") << "a\"b\\c"
                                                                            << "a\"b\\c";
        QTest::newRow("line break") << "lobby\nfake 1"
                                    << "lobby?fake 1";
        QTest::newRow("escape sequence") << "\x1b[31mred"
                                         << "?[31mred";
        QTest::newRow("bidi override") << QString::fromUtf8("abc\u202Efdp.exe") << "abc?fdp.exe";
        QTest::newRow("isolate and mark") << QString::fromUtf8("x\u2067y\u200Fz") << "x?y?z";
        QTest::newRow("line separator") << QString::fromUtf8("x\u2028y") << "x?y";
        QTest::newRow("wide characters kept") << QString::fromUtf8("大厅 😀") << QString::fromUtf8("大厅 😀");
        QTest::newRow("cut") << QString(300, QLatin1Char('n')) << QString(FleetMetrics::MaxLabelLength, 'n');
    }

    void labelText()
    {
        QFETCH(QString, text);
        QTEST(FleetMetrics::labelText(text), "label");
    }

    void networkTextsAndNoSecrets()
    {
        Fleet fleet;
        QMap<MAC, APInfo> json;
        APInfo hostile = jsonDevice(J1, QStringLiteral("RQT201A\n"), 1148);
        hostile.name = QStringLiteral("hall\n\x1b]0;owned\x07 \"x\"");
        hostile.softModel = QString::fromUtf8("M\u202E1");
        hostile.password = QStringLiteral("manage-pw-8812");
        hostile.key2g = QStringLiteral("wlan-key-2g-5521");
        hostile.key5g = QStringLiteral("wlan-key-5g-7730");
        hostile.ssid5g = QStringLiteral("guest");
        json.insert(J1, hostile);
        fleet.devices.prepareRebuild();
        fleet.devices.rebuildFrom(json, {});
        // The password is set on the object as well as in the record, so the check below covers
        // both places it can be held.
        fleet.devices.ap(J1)->setPassword(QStringLiteral("manage-pw-8812"));

        FleetMetrics metrics;
        metrics.updateDevices(fleet.devices);
        const QVector<Family> families = metrics.families();
        const FleetMetrics::Labels info = infoOf(families, J1);
        QCOMPARE(label(info, "name"), QStringLiteral("hall??]0;owned? \"x\""));
        QCOMPARE(label(info, "csid"), QStringLiteral("RQT201A?"));
        QCOMPARE(label(info, "model"), QStringLiteral("M?1"));

        QStringList labelNames;
        for (const Family &f : families) {
            for (const FleetMetrics::Sample &s : f.samples) {
                for (const auto &l : s.labels) {
                    labelNames << l.first;
                    // No label value of any family may contain the password or either WLAN key,
                    // nor any character of category Other_Control.
                    for (const char *secret : { "manage-pw-8812", "wlan-key-2g-5521", "wlan-key-5g-7730" })
                        QVERIFY2(
                            !l.second.contains(QLatin1String(secret)), qPrintable(f.name + ' ' + l.first));
                    for (const QChar c : l.second)
                        QVERIFY2(c.category() != QChar::Other_Control, qPrintable(f.name + ' ' + l.first));
                }
            }
        }
        labelNames.removeDuplicates();
        labelNames.sort();
        // All families together use exactly these nine label names.
        QCOMPARE(labelNames,
            QStringList({ "adapter", "band", "csid", "firmware", "ip", "mac", "model", "name", "protocol" }));
    }

    void scanFigures()
    {
        FleetMetrics metrics;
        metrics.recordScan(5.25);
        // scans_total counts both calls, giving 2, while the duration reports only the last scan,
        // 5.5, not their sum.
        metrics.recordScan(5.5);
        metrics.setDatagramsReceived(40, 7);
        // A counter never goes back, whatever it is told.
        metrics.setDatagramsReceived(30, 9);
        const QVector<Family> families = metrics.families();
        QCOMPARE(family(families, "tavrinel_scans_total")->samples.at(0).value, 2.0);
        QCOMPARE(family(families, "tavrinel_scan_duration_seconds")->samples.at(0).value, 5.5);
        const Family *datagrams = family(families, "tavrinel_scan_datagrams_received_total");
        QCOMPARE(datagrams->samples.size(), 2);
        // The json sample comes first and the v1 sample second.
        QCOMPARE(label(datagrams->samples.at(0).labels, "protocol"), QStringLiteral("json"));
        QCOMPARE(datagrams->samples.at(0).value, 40.0);
        QCOMPARE(label(datagrams->samples.at(1).labels, "protocol"), QStringLiteral("v1"));
        QCOMPARE(datagrams->samples.at(1).value, 9.0);
    }
};

// Unlike the device-list test, this one opens no socket and needs no private network, so the stock
// main is enough.
QTEST_GUILESS_MAIN(TestFleetMetrics)
#include "tst_fleetmetrics.moc"
