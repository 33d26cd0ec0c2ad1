// The command line of tavrinel-cli: what parses, what each command takes, and the usage errors
// (which end the program with exit code 2 before anything touches the network).
#include "cliarguments.h"
#include "mac.h"

#include <QtTest>

using namespace norvex::regist;

using MacList = QList<MAC>;
Q_DECLARE_METATYPE(MacList)
Q_DECLARE_METATYPE(CliArguments::Command)
Q_DECLARE_METATYPE(CliArguments::Format)

namespace {
// A, B and C are the parsed values the tables expect back: A and B for 02:10:00:00:00:01 and
// 02:10:00:00:00:02, C for 02-10-00-00-00-ab. The dashed, lower-case spelling therefore has to
// give the same 48-bit value as the colon form.
const MAC A = 0x021000000001, B = 0x021000000002, C = 0x0210000000AB;

// Splits on single spaces and drops empty pieces, so "scan  --json" gives two words. It can never
// produce an empty argument or one that contains a space, which is why several cases build their
// QStringList by hand.
QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// QTest runs each private slot in turn. A slot named X_data fills a table of rows, and X then runs
// once per row, fetching that row's columns.
class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs before every other slot. The runtime registration goes with
    // Q_DECLARE_METATYPE so that MacList values can be stored in and compared from the data
    // columns.
    void initTestCase() { qRegisterMetaType<MacList>(); }

    void accepted_data();
    void accepted();
    void usageErrors_data();
    void usageErrors();
    void settingsValues_data();
    void settingsValues();
    void emptyValuesAndSpaces();
    void interfaceRepeats();
};

// --interface may be repeated, in both the spaced and the inline '=' form. A repeated name is kept
// once and first-seen order is kept, so eth1, veth2, eth1 gives [eth1, veth2], and interfaceName()
// returns the first. Without the option the list is empty. An empty inline value fails even after
// a valid --interface, instead of being skipped.
void TestCliArguments::interfaceRepeats()
{
    const CliArguments parsed
        = CliArguments::parse(words("scan --interface eth1 --interface=veth2 --json --interface eth1"));
    QVERIFY2(parsed.isValid(), qPrintable(parsed.error()));
    QCOMPARE(parsed.interfaceNames(), QStringList({ QStringLiteral("eth1"), QStringLiteral("veth2") }));
    QCOMPARE(parsed.interfaceName(), QStringLiteral("eth1"));
    QVERIFY(CliArguments::parse(words("scan")).interfaceNames().isEmpty());
    const CliArguments empty = CliArguments::parse(QStringList { QStringLiteral("scan"),
        QStringLiteral("--interface"), QStringLiteral("eth1"), QStringLiteral("--interface=") });
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.error(), QStringLiteral("--interface needs an adapter name"));
}

// Each row gives the arguments and every parsed field. Fields a row does not test hold the
// defaults: Table format, DefaultSeconds, no MACs, and all and single both false.
void TestCliArguments::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CliArguments::Command>("command");
    QTest::addColumn<CliArguments::Format>("format");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<MacList>("macs");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("single");

    QTest::newRow("scan") << words("scan") << CliArguments::Scan << CliArguments::Table
                          << CliArguments::DefaultSeconds << MacList {} << false << false;
    QTest::newRow("scan json seconds") << words("scan --json --seconds 2") << CliArguments::Scan
                                       << CliArguments::Json << 2 << MacList {} << false << false;
    // Options may come before the command and may carry their value inline after '='.
    QTest::newRow("inline value, option first") << words("--seconds=9 scan --csv") << CliArguments::Scan
                                                << CliArguments::Csv << 9 << MacList {} << false << false;
    QTest::newRow("firmware csv") << words("firmware --csv") << CliArguments::Firmware << CliArguments::Csv
                                  << CliArguments::DefaultSeconds << MacList {} << false << false;
    QTest::newRow("reboot all") << words("reboot --all --yes") << CliArguments::Reboot << CliArguments::Table
                                << CliArguments::DefaultSeconds << MacList {} << true << false;
    // single is true only here, where exactly one MAC is given. With two MACs, or with --all,
    // singleDevice() is false.
    QTest::newRow("one mac, dashes, lower case")
        << words("restore --mac 02-10-00-00-00-ab") << CliArguments::Restore << CliArguments::Table
        << CliArguments::DefaultSeconds << MacList { C } << false << true;
    // After one --mac, the following words that parse as MACs are taken as more MACs. The row at
    // 86 shows that the first word that is not a MAC ("password") ends the list and becomes the
    // command, and that a MAC written without separators is accepted.
    QTest::newRow("several after one --mac")
        << words("upgrade --mac 02:10:00:00:00:01 02:10:00:00:00:02") << CliArguments::Upgrade
        << CliArguments::Table << CliArguments::DefaultSeconds << MacList { A, B } << false << false;
    // Comma lists and repeated --mac options merge into one list, and a duplicate is dropped where
    // it repeats. So B,A then B gives [B, A] in first-seen order.
    QTest::newRow("comma-separated, repeated, duplicate")
        << words("reboot --mac 02:10:00:00:00:02,02:10:00:00:00:01 --mac 02:10:00:00:00:02")
        << CliArguments::Reboot << CliArguments::Table << CliArguments::DefaultSeconds << MacList { B, A }
        << false << false;
    QTest::newRow("command after the MACs")
        << words("--mac 02:10:00:00:00:01 021000000002 password") << CliArguments::Password
        << CliArguments::Table << CliArguments::DefaultSeconds << MacList { A, B } << false << false;
    // --help makes the result valid with command Help, even next to an unknown option and another
    // command.
    QTest::newRow("help wins over mistakes")
        << words("reboot --bogus --help") << CliArguments::Help << CliArguments::Table
        << CliArguments::DefaultSeconds << MacList {} << false << false;
    QTest::newRow("help command") << words("help") << CliArguments::Help << CliArguments::Table
                                  << CliArguments::DefaultSeconds << MacList {} << false << false;
}

// The command is fetched explicitly, while QTEST reads the other expected values straight from
// their named columns. Validity is checked first, with the parser's error printed if it fails, so
// that a rejected row does not show up as a confusing field mismatch.
void TestCliArguments::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(CliArguments::Command, command);
    const CliArguments parsed = CliArguments::parse(arguments);
    QVERIFY2(parsed.isValid(), qPrintable(parsed.error()));
    QCOMPARE(parsed.command(), command);
    QTEST(parsed.format(), "format");
    QTEST(parsed.seconds(), "seconds");
    QTEST(parsed.macs(), "macs");
    QTEST(parsed.all(), "all");
    QTEST(parsed.singleDevice(), "single");
}

// Messages are compared verbatim, so any change to a message's wording must be made in these rows
// too.
void TestCliArguments::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList() << "no command given";
    QTest::newRow("unknown command") << words("reset") << "unknown command: reset";
    // Only one command word is allowed, and the message names both the first and the second.
    QTest::newRow("two commands") << words("scan reboot") << "more than one command: scan and reboot";
    QTest::newRow("unknown option") << words("scan --fast") << "unknown option: --fast";
    QTest::newRow("short option") << words("scan -v") << "unknown option: -v";
    QTest::newRow("missing value") << words("scan --seconds") << "--seconds needs a value";
    // 0 and non-numeric text give the same range message; the row at 126 shows a second --seconds
    // is refused even when both values are valid.
    QTest::newRow("seconds zero") << words("scan --seconds 0") << "--seconds: a whole number from 1 to 600";
    QTest::newRow("seconds text") << words("scan --seconds five")
                                  << "--seconds: a whole number from 1 to 600";
    QTest::newRow("flag with value") << words("scan --json=yes") << "--json takes no value";
    QTest::newRow("two formats") << words("scan --json --csv") << "--json and --csv exclude each other";
    QTest::newRow("option twice") << words("scan --seconds 2 --seconds 3") << "--seconds given twice";
    // The password options are refused whatever value follows, including the inline '=' form at
    // 131. The message points to the file option, the environment variable or the prompt.
    QTest::newRow("password on the command line")
        << words("reboot --all --password secret")
        << "--password: passwords are never taken from the command line; use --password-file, the variable "
           "TAVRINEL_PASSWORD or the prompt";
    QTest::newRow("new password on the command line")
        << words("password --all --new-password=x")
        << "--new-password: passwords are never taken from the command line; use --new-password-file, the "
           "variable TAVRINEL_NEW_PASSWORD or the prompt";
    // A command that acts on devices needs either --mac or --all; --yes does not stand in for
    // them.
    QTest::newRow("no devices") << words("reboot --yes") << "reboot needs the devices: --mac MAC... or --all";
    QTest::newRow("mac and all") << words("reboot --all --mac 02:10:00:00:00:01")
                                 << "--mac and --all exclude each other";
    // Five groups are not a MAC address. In a comma list, the message names only the element that
    // failed (zz), not the whole list.
    QTest::newRow("bad mac") << words("reboot --mac 02:10:00:00:01") << "not a MAC address: 02:10:00:00:01";
    QTest::newRow("bad mac in a list")
        << words("reboot --mac 02:10:00:00:00:01,zz") << "not a MAC address: zz";
    // Each command accepts only its own options. The message names the command and the option it
    // does not take.
    QTest::newRow("scan takes no devices")
        << words("scan --mac 02:10:00:00:00:01") << "scan does not take --mac";
    QTest::newRow("firmware does not scan")
        << words("firmware --seconds 3") << "firmware does not take --seconds";
    QTest::newRow("reboot takes no settings")
        << words("reboot --all --ssid-2g x") << "reboot does not take --ssid-2g";
    QTest::newRow("new password file only for password")
        << words("settings --all --mask 255.0.0.0 --new-password-file f")
        << "settings does not take --new-password-file";
    QTest::newRow("serve seconds only for upgrade")
        << words("reboot --all --serve-seconds 3") << "reboot does not take --serve-seconds";
    // --transition-seconds is accepted only together with --wait-back.
    QTest::newRow("transition without wait")
        << words("reboot --all --transition-seconds 5") << "--transition-seconds needs --wait-back";
    // settings with devices but no value to change is refused.
    QTest::newRow("settings without values") << words("settings --all") << "settings: nothing to set";
    // The per-device fields need exactly one --mac. Both --all and two MACs give the same message.
    QTest::newRow("name for a group") << words("settings --all --name lobby")
                                      << "--name, --ip, --channel-2g and --channel-5g set one device: give "
                                         "exactly one --mac";
    QTest::newRow("channel for two devices")
        << words("settings --mac 02:10:00:00:00:01,02:10:00:00:00:02 --channel-2g 6")
        << "--name, --ip, --channel-2g and --channel-5g set one device: give exactly one --mac";
    // 14 lies outside the listed 2.4 GHz channels, and 36 is not in the 5 GHz list; the messages
    // list every accepted value.
    QTest::newRow("channel 2g out of list")
        << words("settings --mac 021000000001 --channel-2g 14")
        << "--channel-2g: one of auto, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13";
    QTest::newRow("channel 5g out of list") << words("settings --mac 021000000001 --channel-5g 36")
                                            << "--channel-5g: one of auto, 149, 153, 157, 161, 165";
    QTest::newRow("tx power") << words("settings --all --txpower-5g 60")
                              << "--txpower-5g: one of 25, 50, 75, 100 (percent)";
    QTest::newRow("schedule") << words("settings --all --reboot-schedule 7")
                              << "--reboot-schedule: one of disable, 3, 4, 5, 6 (days)";
    // The form's field rules, with the form's messages.
    QTest::newRow("ip incomplete") << words("settings --mac 021000000001 --ip 192.168.1.")
                                   << "Ip address is not valid ip address";
    QTest::newRow("ip octet range") << words("settings --mac 021000000001 --ip 192.168.1.256")
                                    << "Ip address is not valid ip address";
    QTest::newRow("mask with a gap") << words("settings --all --mask 255.0.255.0")
                                     << "The subnet mask is not valid";
    QTest::newRow("mask incomplete") << words("settings --all --mask 255.255.255.")
                                     << "The subnet mask is not valid";
    QTest::newRow("gateway") << words("settings --all --gateway 10..0.1")
                             << "Gateway is not valid ip address";
    QTest::newRow("ssid characters")
        << words("settings --all --ssid-2g what?")
        << "2G SSID can only contain Chinese, English, digital and the following special character: "
           "!@#^&()+_-={}[].";
    QTest::newRow("key too short") << words("settings --all --key-5g abcdefg")
                                   << "5G SSID wireless password can't less than eight";
    QTest::newRow("key illegal") << words("settings --all --key-2g abc;defgh")
                                 << "2G SSID wireless password can't not be space ~$%\"<>`\\;',/ character";
    // The first failure in the form's order is the one reported.
    QTest::newRow("form order: gateway before ssid")
        << words("settings --all --ssid-5g bad* --gateway 1.2.3") << "Gateway is not valid ip address";
}

// Every row must be rejected, and the reported error must match the expected text exactly.
void TestCliArguments::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const CliArguments parsed = CliArguments::parse(arguments);
    QVERIFY(!parsed.isValid());
    QCOMPARE(parsed.error(), error);
}

// field names the optional member of SettingValues to read, and value is what the parser is
// expected to store there. "AUTO" is matched without regard to case and stored as 0, "75%" loses
// its percent sign, and "disable" is stored as 0 days.
void TestCliArguments::settingsValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("channel auto") << words("settings --mac 021000000001 --channel-2g AUTO") << "channel2g"
                                  << QVariant(0);
    QTest::newRow("channel 5g") << words("settings --mac 021000000001 --channel-5g 161") << "channel5g"
                                << QVariant(161);
    QTest::newRow("power with percent")
        << words("settings --all --txpower-2g 75%") << "txPower2g" << QVariant(75);
    QTest::newRow("schedule disable")
        << words("settings --all --reboot-schedule disable") << "rebootSchedule" << QVariant(0);
    QTest::newRow("schedule days") << words("settings --all --reboot-schedule 4") << "rebootSchedule"
                                   << QVariant(4);
    // An all-ones mask is accepted even though it has no host bits.
    QTest::newRow("mask /32") << words("settings --all --mask 255.255.255.255") << "mask"
                              << QVariant(QStringLiteral("255.255.255.255"));
    // Built by hand so that the inline '=' form carries CJK characters and a dash in one argument.
    QTest::newRow("ssid with CJK and dash") << QStringList { QStringLiteral("settings"),
        QStringLiteral("--all"), QStringLiteral("--ssid-5g=\u4e2d\u6587-5G") }
                                            << "ssid5g" << QVariant(QStringLiteral("\u4e2d\u6587-5G"));
}

void TestCliArguments::settingsValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    const CliArguments parsed = CliArguments::parse(arguments);
    QVERIFY2(parsed.isValid(), qPrintable(parsed.error()));
    const CliArguments::SettingValues s = parsed.settings();
    // got stays an invalid QVariant when field matches no branch, so a misspelt field name fails
    // the comparison instead of passing. The -99 fallback keeps an unset option apart from the 0
    // that means auto or disable.
    QVariant got;
    if (field == QLatin1String("channel2g"))
        got = s.channel2g.value_or(-99);
    else if (field == QLatin1String("channel5g"))
        got = s.channel5g.value_or(-99);
    else if (field == QLatin1String("txPower2g"))
        got = s.txPower2g.value_or(-99);
    else if (field == QLatin1String("rebootSchedule"))
        got = s.rebootSchedule.value_or(-99);
    else if (field == QLatin1String("mask"))
        got = s.mask.value_or(QString());
    else if (field == QLatin1String("ssid5g"))
        got = s.ssid5g.value_or(QString());
    QCOMPARE(got, value);
}

// Values with spaces come as one argument; an empty key is an open network, an empty SSID or
// address is refused like an empty field.
void TestCliArguments::emptyValuesAndSpaces()
{
    // has_value separates a key set to the empty string from a key that was not given at all
    // (nullopt).
    const CliArguments open = CliArguments::parse(
        { QStringLiteral("settings"), QStringLiteral("--all"), QStringLiteral("--key-2g"), QString() });
    QVERIFY2(open.isValid(), qPrintable(open.error()));
    QVERIFY(open.settings().key2g.has_value());
    QVERIFY(open.settings().key2g->isEmpty());

    // A space inside a single argument is kept as part of the value.
    const CliArguments spaced = CliArguments::parse({ QStringLiteral("settings"), QStringLiteral("--all"),
        QStringLiteral("--ssid-2g"), QStringLiteral("Guest Net") });
    QVERIFY2(spaced.isValid(), qPrintable(spaced.error()));
    QCOMPARE(*spaced.settings().ssid2g, QStringLiteral("Guest Net"));

    // Trailing space is refused with the form's own message.
    const CliArguments trailing = CliArguments::parse({ QStringLiteral("settings"), QStringLiteral("--all"),
        QStringLiteral("--ssid-2g"), QStringLiteral("Guest ") });
    QCOMPARE(trailing.error(), QStringLiteral("2G SSID front and rear ends can't not be space character"));

    // An empty inline value after '=' counts as an empty SSID.
    const CliArguments emptySsid = CliArguments::parse({
        QStringLiteral("settings"),
        QStringLiteral("--all"),
        QStringLiteral("--ssid-5g="),
    });
    QCOMPARE(emptySsid.error(), QStringLiteral("5G SSID can not be null or empty"));

    // An empty separate argument after --ip counts as an empty address, not a missing value.
    const CliArguments emptyIp = CliArguments::parse({ QStringLiteral("settings"), QStringLiteral("--mac"),
        QStringLiteral("021000000001"), QStringLiteral("--ip"), QString() });
    QCOMPARE(emptyIp.error(), QStringLiteral("Ip address can not be null or empty"));
}

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
