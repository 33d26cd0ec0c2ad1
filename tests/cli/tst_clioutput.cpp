// What tavrinel-cli prints: the device list with the window's texts, the firmware catalogue
// and the result lines, in the table, JSON and CSV formats.
#include "clioutput.h"
#include "csvwriter.h"
#include "devicetexts.h"
#include "plaintext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace norvex::regist;

// Lets QTest data columns carry formats and whole DeviceResult values.
Q_DECLARE_METATYPE(CliArguments::Format)
Q_DECLARE_METATYPE(CliOutput::DeviceResult)

namespace {

// A dual-band device used as the base of most cases. The rows expect protocolType 23 to show as
// "json", 3 + 4 stations to give 7 clients, and channel2g 0 to show as "Auto". The device info
// joins softModel, the part of fmVersion before the space and the svn, giving "X1 V1.0.3.1148".
APInfo jsonDevice()
{
    APInfo info(QStringLiteral("10.0.0.7"), 0x02AA17000001, true);
    info.protocolType = 23;
    info.name = QStringLiteral("lobby");
    info.ssid2g = QStringLiteral("Guest");
    info.channel2g = 0;
    info.ssid5g = QStringLiteral("Guest5");
    info.channel5g = 44;
    info.staNum2g = 3;
    info.staNum5g = 4;
    info.softModel = QStringLiteral("X1");
    info.fmVersion = QStringLiteral("V1.0.3 build 5");
    info.csid = QStringLiteral("RQT201A");
    info.svn = 1148;
    return info;
}

} // namespace

class TestCliOutput : public QObject
{
    Q_OBJECT

private slots:
    void deviceRow_data();
    void deviceRow();
    void deviceListFormats();
    void firmwareFormats();
    void resultLines_data();
    void resultLines();
    void resultLinesLineUp();
    void tableKeepsNetworkTextsHarmless();
    void everyFormatKeepsNetworkTextsHarmless_data();
    void everyFormatKeepsNetworkTextsHarmless();
};

// Optional fields (clients, svn) are compared as strings, where an empty string means the value is
// absent.
void TestCliOutput::deviceRow_data()
{
    QTest::addColumn<APInfo>("info");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("clients");
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("svn");

    const APInfo dual = jsonDevice();
    QTest::newRow("dual band, auto") << dual << "Auto/44"
                                     << "7"
                                     << "X1 V1.0.3.1148"
                                     << "json"
                                     << "1148";

    // With channel2g -1 and no 2.4 GHz SSID, the channel column shows the 5 GHz channel alone, and
    // 0 there also reads "Auto".
    APInfo only5g = dual;
    only5g.ssid2g.clear();
    only5g.key2g.clear();
    only5g.channel2g = -1;
    only5g.channel5g = 0;
    QTest::newRow("2.4 GHz absent shows 5 GHz") << only5g << "Auto"
                                                << "7"
                                                << "X1 V1.0.3.1148"
                                                << "json"
                                                << "1148";

    // With no radio the channel is empty. An empty fmVersion still leaves the separator, giving
    // "X1 .1148".
    APInfo noRadio = only5g;
    noRadio.ssid5g.clear();
    noRadio.channel5g = -1;
    noRadio.fmVersion.clear();
    QTest::newRow("no radio, empty version") << noRadio << ""
                                             << "7"
                                             << "X1 .1148"
                                             << "json"
                                             << "1148";

    // The rows expect protocolType 22 to show as "announce" with no client count. With softModel
    // cleared the device info is empty, while the svn is still shown.
    APInfo announce = dual;
    announce.protocolType = 22;
    announce.softModel.clear();
    QTest::newRow("announcing device: no clients") << announce << "Auto/44"
                                                   << ""
                                                   << ""
                                                   << "announce"
                                                   << "1148";

    // Built with false as the third constructor argument, the device is reported as "v1" with no
    // clients and no svn. Only after csid and svn are assigned (at 392) does 900 appear.
    APInfo v1(QStringLiteral("10.77.1.1"), 0x02AA10000001, false);
    QTest::newRow("version-1 before its identity") << v1 << ""
                                                   << ""
                                                   << ""
                                                   << "v1"
                                                   << "";
    v1.csid = QStringLiteral("RQT203A");
    v1.svn = 900;
    QTest::newRow("version-1 with identity") << v1 << ""
                                             << ""
                                             << ""
                                             << "v1"
                                             << "900";
}

// The true argument must come back as latestFirmware. The 17-character MAC is the six byte pairs
// joined by colons.
void TestCliOutput::deviceRow()
{
    QFETCH(APInfo, info);
    const CliOutput::DeviceRow row = CliOutput::deviceRow(info, true);
    QTEST(row.channel, "channel");
    QTEST(row.clients ? QString::number(*row.clients) : QString(), "clients");
    QTEST(row.deviceInfo, "deviceInfo");
    QTEST(row.protocol, "protocol");
    QTEST(row.svn ? QString::number(*row.svn) : QString(), "svn");
    QCOMPARE(row.mac.size(), 17);
    QVERIFY(row.latestFirmware);
}

// Each table column is as wide as its widest cell plus two spaces, and the last column is not
// padded. For the v1 row, the 36 spaces cover the MAC's two padding spaces plus the empty Channel
// (9), Clients (9) and Device Info (16) columns. The 23 after "v1" cover Protocol (10 - 2), CSID
// (9) and SVN (6). Adapter appears only in CSV and JSON.
void TestCliOutput::deviceListFormats()
{
    APInfo v1(QStringLiteral("10.77.1.1"), 0x02AA10000001, false);
    APInfo json = jsonDevice();
    json.adapter = QStringLiteral("eth1");
    const QList<CliOutput::DeviceRow> rows { CliOutput::deviceRow(json, true),
        CliOutput::deviceRow(v1, false) };

    QCOMPARE(CliOutput::devices(rows, CliArguments::Table),
        QString("Name   IP         MAC                Channel  Clients  Device Info     Protocol  CSID     "
                "SVN   Latest\n"
                "lobby  10.0.0.7   02:AA:17:00:00:01  Auto/44  7        X1 V1.0.3.1148  json      RQT201A  "
                "1148  yes\n"
                "       10.77.1.1  02:AA:10:00:00:01"
            + QString(36, QLatin1Char(' ')) + "v1" + QString(23, QLatin1Char(' ')) + "no\n"));

    QCOMPARE(CliOutput::devices(rows, CliArguments::Csv),
        QStringLiteral("Name,IP,MAC,Channel,Clients,Device Info,Protocol,CSID,SVN,Latest,Adapter\n"
                       "lobby,10.0.0.7,02:AA:17:00:00:01,Auto/44,7,X1 V1.0.3.1148,json,RQT201A,1148,yes,eth1\n"
                       ",10.77.1.1,02:AA:10:00:00:01,,,,v1,,,no,\n"));

    // In JSON, absent clients and svn must be null rather than 0, an empty adapter is an empty
    // string, and each object carries 11 keys.
    QJsonParseError error;
    const QJsonDocument doc
        = QJsonDocument::fromJson(CliOutput::devices(rows, CliArguments::Json).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = doc.array();
    QCOMPARE(array.size(), 2);
    const QJsonObject first = array.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("mac")).toString(), QStringLiteral("02:AA:17:00:00:01"));
    QCOMPARE(first.value(QStringLiteral("clients")).toInt(), 7);
    QCOMPARE(first.value(QStringLiteral("svn")).toInt(), 1148);
    QCOMPARE(first.value(QStringLiteral("channel")).toString(), QStringLiteral("Auto/44"));
    QCOMPARE(first.value(QStringLiteral("latestFirmware")).toBool(), true);
    const QJsonObject second = array.at(1).toObject();
    QVERIFY(second.value(QStringLiteral("clients")).isNull());
    QVERIFY(second.value(QStringLiteral("svn")).isNull());
    QCOMPARE(second.value(QStringLiteral("protocol")).toString(), QStringLiteral("v1"));
    QCOMPARE(first.value(QStringLiteral("adapter")).toString(), QStringLiteral("eth1"));
    QCOMPARE(second.value(QStringLiteral("adapter")).toString(), QString());
    QCOMPARE(first.keys().size(), 11);

    // An empty list still gives a parseable empty JSON array.
    QCOMPARE(CliOutput::devices({}, CliArguments::Json).trimmed(), QStringLiteral("[\n]"));
}

// The FirmwareInfo fields are given in the order file, svn, csid, stable flag, transition step and
// MD5. A stable entry shows Kind "stable", and a step entry shows "transition" plus its step
// number.
void TestCliOutput::firmwareFormats()
{
    FirmwareInfo stable { QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.1148_f_g_Stable.web"), 1148,
        QStringLiteral("RQT201A"), true, 0, QStringLiteral("0123456789abcdef0123456789abcdef") };
    FirmwareInfo step { QStringLiteral("X_RQT201A_a_b_c_d_e_V1.0.1100_f_g_Transition_2.web"), 1100,
        QStringLiteral("RQT201A"), false, 2, QStringLiteral("fedcba9876543210fedcba9876543210") };
    const QString table = CliOutput::firmware({ stable, step }, CliArguments::Table);
    QVERIFY(table.startsWith(QStringLiteral("File")));
    // The Kind column is padded to the width of "transition 2" plus two, so "stable" is followed
    // by eight spaces.
    QVERIFY(
        table.contains(QStringLiteral("  RQT201A  1100  transition 2  fedcba9876543210fedcba9876543210\n")));
    QVERIFY(
        table.contains(QStringLiteral("  RQT201A  1148  stable        0123456789abcdef0123456789abcdef\n")));

    QCOMPARE(CliOutput::firmware({ step }, CliArguments::Csv),
        QStringLiteral("File,CSID,SVN,Kind,MD5\nX_RQT201A_a_b_c_d_e_V1.0.1100_f_g_Transition_2.web,RQT201A,"
                       "1100,transition 2,fedcba9876543210fedcba9876543210\n"));

    const QJsonArray array
        = QJsonDocument::fromJson(CliOutput::firmware({ stable, step }, CliArguments::Json).toUtf8()).array();
    QCOMPARE(array.size(), 2);
    // A stable entry with step 0 gets a null transitionStep in JSON, not 0.
    QVERIFY(array.at(0).toObject().value(QStringLiteral("transitionStep")).isNull());
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("transitionStep")).toInt(), 2);
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("stable")).toBool(), false);
}

// A DeviceResult holds, in order, the MAC, IP, name, action, result text, optional code and a
// failed flag. The table line leaves out action, code and failed. CSV quotes the name containing a
// comma and writes failed as yes or no. JSON is compact with keys in alphabetical order, as
// QJsonObject keeps them.
void TestCliOutput::resultLines_data()
{
    QTest::addColumn<CliOutput::DeviceResult>("result");
    QTest::addColumn<CliArguments::Format>("format");
    QTest::addColumn<QString>("line");

    CliOutput::DeviceResult refused { QStringLiteral("02:AA:17:00:00:01"), QStringLiteral("10.0.0.7"),
        QStringLiteral("lobby, east"), QStringLiteral("reboot"), CliOutput::actionResultText(PasswordError),
        1, true };
    QTest::newRow("table") << refused << CliArguments::Table
                           << "02:AA:17:00:00:01  10.0.0.7  lobby, east  Password error!";
    QTest::newRow("csv") << refused << CliArguments::Csv
                         << "02:AA:17:00:00:01,10.0.0.7,\"lobby, east\",reboot,Password error!,1,yes";
    QTest::newRow("json") << refused << CliArguments::Json
                          << "{\"action\":\"reboot\",\"code\":1,\"failed\":true,\"ip\":\"10.0.0.7\",\"mac\":"
                             "\"02:AA:17:00:00:01\",\"name\":\"lobby, east\",\"result\":\"Password error!\"}";

    // Empty IP and name are dropped from the table line, while JSON keeps them as empty strings
    // and writes code as null.
    CliOutput::DeviceResult notFound { QStringLiteral("02:AA:17:00:00:09"), QString(), QString(),
        QStringLiteral("upgrade"), QStringLiteral("Not found"), std::nullopt, true };
    QTest::newRow("not found, table") << notFound << CliArguments::Table << "02:AA:17:00:00:09  Not found";
    QTest::newRow("not found, json: no code")
        << notFound << CliArguments::Json
        << "{\"action\":\"upgrade\",\"code\":null,\"failed\":true,\"ip\":\"\",\"mac\":\"02:AA:17:00:00:09\","
           "\"name\":\"\",\"result\":\"Not found\"}";

    // Dropping only the name shows that an empty field takes no column when no ResultColumns are
    // passed.
    CliOutput::DeviceResult timeout = refused;
    timeout.result = CliOutput::actionResultText(Timeout);
    timeout.name.clear();
    QTest::newRow("timeout") << timeout << CliArguments::Table
                             << "02:AA:17:00:00:01  10.0.0.7  Operation timeout!";
    // A code with no text of its own is shown as "Failed (result N)".
    CliOutput::DeviceResult own = refused;
    own.result = CliOutput::actionResultText(ActionResult(3));
    QTest::newRow("device's own code")
        << own << CliArguments::Table << "02:AA:17:00:00:01  10.0.0.7  lobby, east  Failed (result 3)";
    CliOutput::DeviceResult fine = refused;
    fine.result = CliOutput::actionResultText(Success);
    fine.failed = false;
    fine.code = 0;
    QTest::newRow("success csv") << fine << CliArguments::Csv
                                 << "02:AA:17:00:00:01,10.0.0.7,\"lobby, east\",reboot,Success,0,no";
}

// resultHeader is empty for every format except Csv.
void TestCliOutput::resultLines()
{
    QFETCH(CliOutput::DeviceResult, result);
    QFETCH(CliArguments::Format, format);
    QTEST(CliOutput::resultLine(result, format), "line");
    QCOMPARE(CliOutput::resultHeader(format).isEmpty(), format != CliArguments::Csv);
}

// Result lines are printed one by one as the devices answer; padded to the columns of the run,
// they still line up, wide characters included.
void TestCliOutput::resultLinesLineUp()
{
    const QString wide = QString::fromUtf16(u"大厅"); // two characters, four cells
    const CliOutput::ResultColumns columns = CliOutput::resultColumns(
        { QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.100") }, { QStringLiteral("lobby"), wide });
    QCOMPARE(columns.ip, 10);
    QCOMPARE(columns.name, 5);
    const QList<CliOutput::DeviceResult> results {
        { QStringLiteral("02:AA:17:00:00:01"), QStringLiteral("10.0.0.7"), QStringLiteral("lobby"),
            QStringLiteral("reboot"), QStringLiteral("Success"), 0, false },
        { QStringLiteral("02:AA:17:00:00:02"), QStringLiteral("10.0.0.100"), wide, QStringLiteral("reboot"),
            QStringLiteral("Password error!"), 1, true },
        { QStringLiteral("02:AA:17:00:00:03"), QString(), QString(), QStringLiteral("reboot"),
            QStringLiteral("Not found"), std::nullopt, true },
    };
    QStringList lines;
    for (const CliOutput::DeviceResult &result : results)
        lines << CliOutput::resultLine(result, CliArguments::Table, columns);
    QCOMPARE(lines,
        QStringList({ QStringLiteral("02:AA:17:00:00:01  10.0.0.7    lobby  Success"),
            QStringLiteral("02:AA:17:00:00:02  10.0.0.100  ") + wide + QStringLiteral("   Password error!"),
            QStringLiteral("02:AA:17:00:00:03                     Not found") }));
}

// Names come from the network: an escape sequence or a line break in one must not reach the
// terminal as such.
void TestCliOutput::tableKeepsNetworkTextsHarmless()
{
    // The ESC character and the line break each become '?', so the table keeps exactly two line
    // breaks, one after the header and one after the single row.
    APInfo info = jsonDevice();
    info.name = QStringLiteral("evil\x1b[2Jname\nsecond");
    const QString table = CliOutput::devices({ CliOutput::deviceRow(info, false) }, CliArguments::Table);
    QVERIFY(!table.contains(QChar(0x1b)));
    QCOMPARE(table.count(QLatin1Char('\n')), 2);
    QVERIFY(table.contains(QStringLiteral("evil?[2Jname?second")));

    CliOutput::DeviceResult result { QStringLiteral("02:AA:17:00:00:01"), QStringLiteral("10.0.0.7"),
        info.name, QStringLiteral("reboot"), QStringLiteral("Success"), 0, false };
    QCOMPARE(CliOutput::resultLine(result, CliArguments::Table),
        QStringLiteral("02:AA:17:00:00:01  10.0.0.7  evil?[2Jname?second  Success"));
}

// Each name carries terminal control characters, bidirectional text controls, or a leading
// character that a spreadsheet could read as a formula.
void TestCliOutput::everyFormatKeepsNetworkTextsHarmless_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("clear screen and bell") << QStringLiteral("a\x1b[2J\x07b");
    QTest::newRow("window title") << QStringLiteral("\x1b]0;owned\x07");
    QTest::newRow("C1 control sequence") << QString(QChar(0x9b)) + QStringLiteral("2J");
    QTest::newRow("line break") << QStringLiteral("lobby\n02:AA:17:00:00:09  Success");
    QTest::newRow("right-to-left override") << QString::fromUtf16(u"lobby\u202Egnp.exe");
    QTest::newRow("isolate") << QString::fromUtf16(u"\u2067hall\u2069");
    QTest::newRow("formula") << QStringLiteral("=cmd|' /C calc'!A0");
    QTest::newRow("formula after a tab") << QStringLiteral("\t=1+1");
}

// Whatever a device calls itself, no output carries a character that acts on a terminal or a
// spreadsheet; JSON keeps the name exactly, escaped.
void TestCliOutput::everyFormatKeepsNetworkTextsHarmless()
{
    // The same text goes into name and softModel, so both the name column and the device-info
    // column are checked.
    QFETCH(QString, name);
    APInfo info = jsonDevice();
    info.name = name;
    info.softModel = name;
    const QList<CliOutput::DeviceRow> rows { CliOutput::deviceRow(info, false) };
    CliOutput::DeviceResult result { QStringLiteral("02:AA:17:00:00:01"), QStringLiteral("10.0.0.7"), name,
        QStringLiteral("reboot"), QStringLiteral("Success"), 0, false };
    // Line breaks are allowed here because the outputs separate rows with them. Result lines are
    // checked for line breaks separately.
    auto harmless = [](const QString &text) {
        for (const QChar c : text) {
            if (c != QLatin1Char('\n') && PlainText::isUnsafe(c))
                return false;
        }
        return true;
    };
    // The texts the window's table shows are plain text too.
    QVERIFY(harmless(DeviceTexts::nameText(info)) && harmless(DeviceTexts::deviceInfoText(info)));
    // The window's name text must equal PlainText::sanitized of the raw name and hold no line
    // break.
    QCOMPARE(DeviceTexts::nameText(info), PlainText::sanitized(name));
    QVERIFY(!DeviceTexts::nameText(info).contains(QLatin1Char('\n')));
    for (const CliArguments::Format format : { CliArguments::Table, CliArguments::Csv, CliArguments::Json }) {
        const QString list = CliOutput::devices(rows, format);
        const QString line = CliOutput::resultLine(result, format, CliOutput::resultColumns({}, { name }));
        QVERIFY2(harmless(list), qPrintable(list));
        QVERIFY2(harmless(line) && !line.contains(QLatin1Char('\n')), qPrintable(line));
        // Table and CSV lists must keep exactly two line breaks, so a break inside a name cannot
        // add a row.
        if (format != CliArguments::Json)
            QCOMPARE(list.count(QLatin1Char('\n')), 2);
        // Each comma-separated piece of the data row is checked with CsvWriter::startsLikeFormula.
        if (format == CliArguments::Csv) {
            const QStringList fields = list.split(QLatin1Char('\n')).at(1).split(QLatin1Char(','));
            for (const QString &field : fields)
                QVERIFY2(!CsvWriter::startsLikeFormula(field), qPrintable(field));
        }
        // JSON must give back the exact original name after parsing, in both the result line and
        // the device list.
        if (format == CliArguments::Json) {
            QCOMPARE(QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("name")).toString(),
                name);
            QCOMPARE(
                QJsonDocument::fromJson(list.toUtf8()).array().at(0).toObject().value(QStringLiteral("name")),
                QJsonValue(name));
        }
    }
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
