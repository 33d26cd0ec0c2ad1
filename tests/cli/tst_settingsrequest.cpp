// The requests of the settings and password commands, and where the passwords come from.
#include "jsoncodec.h"
#include "secretsource.h"
#include "settingsrequest.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

// The declaration lets SettingValues serve as the type of a QTest data column.
Q_DECLARE_METATYPE(CliArguments::SettingValues)

class TestSettingsRequest : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void passwords_data();
    void passwords();
    void passwordFile_data();
    void passwordFile();
    void sourcesInOrder();
};

void TestSettingsRequest::build_data()
{
    // Each row gives the values, the device's current address and the JSON request expected from
    // build and quickSettingRequest.
    QTest::addColumn<CliArguments::SettingValues>("values");
    QTest::addColumn<QString>("currentIp");
    QTest::addColumn<QJsonObject>("expected");

    // AuthPassword and Action are part of every request, so every expected object starts from this
    // base.
    const QJsonObject base { { QStringLiteral("AuthPassword"), QStringLiteral("pw") },
        { QStringLiteral("Action"), QStringLiteral("QuickSetting") } };

    // Only the 2.4 GHz SSID is set, so the request has that key and no other beyond the base.
    CliArguments::SettingValues ssidOnly;
    ssidOnly.ssid2g = QStringLiteral("Guest");
    QJsonObject ssid = base;
    ssid.insert(QStringLiteral("Ssid2g"), QStringLiteral("Guest"));
    // Nothing that was not given: no key (an empty one would open the network), no empty name.
    QTest::newRow("only what is given") << ssidOnly << QString() << ssid;

    // Assigning an empty string, not leaving the field unset, is what makes WlanKey5g appear with
    // an empty value.
    CliArguments::SettingValues open;
    open.key5g = QString();
    QJsonObject openJson = base;
    openJson.insert(QStringLiteral("WlanKey5g"), QString());
    QTest::newRow("empty key: open network") << open << QString() << openJson;

    // Numbers are sent as decimal strings, and zero is still sent ("0" for channel and reboot
    // schedule), not treated as unset.
    CliArguments::SettingValues single;
    single.name = QStringLiteral("lobby");
    single.ip = QStringLiteral("10.0.0.9");
    single.channel2g = 0;
    single.channel5g = 149;
    single.txPower2g = 50;
    single.rebootSchedule = 0;
    single.mask = QStringLiteral("255.255.0.0");
    single.gateway = QStringLiteral("10.0.0.1");
    QJsonObject singleJson = base;
    singleJson.insert(QStringLiteral("APName"), QStringLiteral("lobby"));
    singleJson.insert(QStringLiteral("Ipaddr"), QStringLiteral("10.0.0.9"));
    singleJson.insert(QStringLiteral("Channel2g"), QStringLiteral("0"));
    singleJson.insert(QStringLiteral("Channel5g"), QStringLiteral("149"));
    singleJson.insert(QStringLiteral("TxPower2g"), QStringLiteral("50"));
    singleJson.insert(QStringLiteral("SchdReboot"), QStringLiteral("0"));
    singleJson.insert(QStringLiteral("Mask"), QStringLiteral("255.255.0.0"));
    singleJson.insert(QStringLiteral("Gateway"), QStringLiteral("10.0.0.1"));
    QTest::newRow("every value, decimal texts") << single << QStringLiteral("10.0.0.7") << singleJson;

    singleJson.remove(QStringLiteral("Ipaddr"));
    QTest::newRow("address unchanged is not sent") << single << QStringLiteral("10.0.0.9") << singleJson;
}

void TestSettingsRequest::build()
{
    QFETCH(CliArguments::SettingValues, values);
    QFETCH(QString, currentIp);
    // An empty result from check means the values are accepted; each row must pass it before its
    // request is built.
    QVERIFY(SettingsRequest::check(values).isEmpty());
    QTEST(JsonCodec::quickSettingRequest(SettingsRequest::build(values, QStringLiteral("pw"), currentIp)),
        "expected");
}

void TestSettingsRequest::passwords_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    // An empty expected error means the password is accepted; each function reports at most one
    // message.
    QTest::addColumn<QString>("manageError");
    QTest::addColumn<QString>("changeError");

    // A new password of a single character is accepted.
    QTest::newRow("fine") << "old-pw"
                          << "n"
                          << ""
                          << "";
    QTest::newRow("empty current") << ""
                                   << "new-pw"
                                   << "Manage password can not be null or empty"
                                   << "Original Password can not be null or empty";
    // The new password is checked first, as in the change-password dialog.
    QTest::newRow("both empty") << ""
                                << ""
                                << "Manage password can not be null or empty"
                                << "New Password can not be null or empty";
    // The expected messages are compared text for text, including their wording and the list of
    // forbidden characters.
    QTest::newRow("semicolon") << "a;b"
                               << "ok"
                               << "Manage Password can't not be space ~$%\"<>`\\;',/ character"
                               << "Original Password can't not be space ~$%\"<>`\\;',/ character";
    // The manage check looks only at the current password, so a space in the new one leaves it
    // empty.
    QTest::newRow("space in the new one") << "ok"
                                          << "new pw"
                                          << ""
                                          << "New Password can't not be space ~$%\"<>`\\;',/ character";
    // A character outside ASCII, here U+4E2D, is refused in both checks.
    QTest::newRow("wide character")
        << "pw\u4e2d"
        << "ok"
        << "Manage Password can't not be angle of characters and Chinese characters"
        << "Original Password can't not be angle of characters and Chinese characters";
}

void TestSettingsRequest::passwords()
{
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QTEST(SettingsRequest::managePasswordError(current), "manageError");
    QTEST(SettingsRequest::passwordChangeError(current, newPassword), "changeError");
    // The request is built for every row, refused ones too, and must carry both passwords exactly
    // as given.
    const QJsonObject request
        = JsonCodec::passwordChangeRequest(SettingsRequest::passwordChange(current, newPassword));
    QCOMPARE(request.value(QStringLiteral("AuthPassword")).toString(), current);
    QCOMPARE(request.value(QStringLiteral("ModifyPassword")).toString(), newPassword);
    QCOMPARE(request.value(QStringLiteral("Action")).toString(), QStringLiteral("QuickSetting"));
}

void TestSettingsRequest::passwordFile_data()
{
    // readFile keeps only the first line, strips \n or \r\n, keeps other spaces and decodes UTF-8;
    // an empty file yields an empty password and still succeeds.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("secret");
    QTest::newRow("line end") << QByteArray("s3cret\n") << "s3cret";
    QTest::newRow("windows line end") << QByteArray("s3cret\r\n") << "s3cret";
    QTest::newRow("no line end") << QByteArray("s3cret") << "s3cret";
    QTest::newRow("first line only") << QByteArray("one\ntwo\n") << "one";
    QTest::newRow("spaces kept") << QByteArray(" pw \n") << " pw ";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("utf-8") << QByteArray("p\xc3\xa4ss\n") << "p\u00e4ss";
}

void TestSettingsRequest::passwordFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("pw")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The preset value shows that readFile overwrites the output, with an empty string for an
    // empty file.
    QString secret = QStringLiteral("untouched");
    QString error;
    QVERIFY(SecretSource::readFile(file.fileName(), &secret, &error));
    QTEST(secret, "secret");
    QVERIFY(error.isEmpty());
}

// A file beats the variable; the variable beats the prompt; without any of them and no
// terminal there is no password, and no prompt hangs.
void TestSettingsRequest::sourcesInOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("from-file\n");
    file.close();

    // The variable is set before the first call, so the file wins while the variable is present;
    // the second call, without a file, gets the variable.
    qputenv("TAVRINEL_TEST_SECRET", "from-variable");
    QString secret;
    QString error;
    QVERIFY(SecretSource::obtain(
        path, "TAVRINEL_TEST_SECRET", QStringLiteral("password"), false, &secret, &error));
    QCOMPARE(secret, QStringLiteral("from-file"));
    QVERIFY(SecretSource::obtain(
        QString(), "TAVRINEL_TEST_SECRET", QStringLiteral("password"), false, &secret, &error));
    QCOMPARE(secret, QStringLiteral("from-variable"));
    // With the variable gone, the remaining calls have neither a variable nor a terminal to fall
    // back on.
    qunsetenv("TAVRINEL_TEST_SECRET");

    // A named file that cannot be read fails the call, with an error that starts with "cannot read
    // ".
    QVERIFY(!SecretSource::obtain(dir.filePath(QStringLiteral("missing")), "TAVRINEL_TEST_SECRET",
        QStringLiteral("password"), false, &secret, &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot read ")), qPrintable(error));

    // ctest runs without a terminal on standard input.
    QVERIFY(!SecretSource::obtain(
        QString(), "TAVRINEL_TEST_SECRET", QStringLiteral("password"), false, &secret, &error));
    // The error names the variable that was passed in, so each command can point to its own
    // variable.
    QCOMPARE(error,
        QStringLiteral(
            "no password: give it in a file (see --help), in the variable TAVRINEL_TEST_SECRET, or run "
            "on a terminal"));
}

// No GUI application object is needed for these tests.
QTEST_GUILESS_MAIN(TestSettingsRequest)
#include "tst_settingsrequest.moc"
