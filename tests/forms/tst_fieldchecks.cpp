/*
 * Qt Test suite for the field checks used by the settings forms. Plain predicates for IP text,
 * subnet masks and illegal characters return a bool and show nothing. The reporting checks for
 * SSIDs, wireless keys and passwords take a value and a label and either return CheckPassed or
 * raise one BaseDialog message built from the label and return that dialog's answer; the rows fix
 * both the exact text and which rule wins when several fail. init() calls resetMessages(1) before
 * every test function, and failing rows in rules() expect that 1 as the result. Two final tests
 * show the answer being passed through, once from queued answers and once from a real modal
 * dialog.
 */
#include "basedialog.h"
#include "fieldchecks.h"
#include "formstesthelpers.h"

#include <QPushButton>
#include <QtTest>

using namespace norvex::regist;

namespace {
// Message suffixes shared by several rules; each row prefixes its own label.
const QString kIllegalFragment = QStringLiteral(" can't not be space ~$%\"<>`\\;',/ character");
const QString kSsidCharsFragment = QStringLiteral(
    " can only contain Chinese, English, digital and the following special character: !@#^&()+_-={}[].");
const QString kNotSingleByteFragment
    = QStringLiteral(" can't not be angle of characters and Chinese characters");

// Builds count copies of one CJK character; the row names count each as three bytes, so cjk(10) is
// 30 bytes and cjk(11) is 33, one over the SSID limit of 32.
QString cjk(int count)
{
    return QString(count, QChar(0x4e2d));
}
} // namespace

class TestFieldChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { formstest::initFormsTest(); }
    void init() { formstest::resetMessages(1); }
    void cleanupTestCase() { BaseDialog::clearAnswers(); }

    void isValidIp_data();
    void isValidIp();
    void isValidMask_data();
    void isValidMask();
    void containsIllegalChar_data();
    void containsIllegalChar();
    void rules_data();
    void rules();
    void failureReturnsTheDialogAnswer_data();
    void failureReturnsTheDialogAnswer();
    void realDialogHasTheCallerAsParent_data();
    void realDialogHasTheCallerAsParent();
};

void TestFieldChecks::isValidIp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // isValidIp only asks for four non-empty dot-separated parts; "192.168.1." fails on its empty
    // fourth part.
    QTest::newRow("complete") << "192.168.1.1" << true;
    QTest::newRow("trailing dot") << "192.168.1." << false;
    QTest::newRow("empty part") << "192..1.1" << false;
    QTest::newRow("three parts") << "10.0.0" << false;
    QTest::newRow("five parts") << "10.0.0.1.2" << false;
    QTest::newRow("empty") << "" << false;
    // Ranges are the input validator's business, not this test's.
    QTest::newRow("range left to validator") << "999.1.1.1" << true;
}

void TestFieldChecks::isValidIp()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(norvex::regist::isValidIp(text), valid);
    // The predicate never raises a message.
    QVERIFY(BaseDialog::shownMessages().isEmpty());
}

void TestFieldChecks::isValidMask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("/24") << "255.255.255.0" << true;
    QTest::newRow("/1") << "128.0.0.0" << true;
    QTest::newRow("/32") << "255.255.255.255" << true;
    QTest::newRow("/22") << "255.255.252.0" << true;
    // No one bits at all is refused.
    QTest::newRow("zero") << "0.0.0.0" << false;
    QTest::newRow("gap") << "255.0.255.0" << false;
    // 254 ends in a zero bit, and the 1 in the last part puts a one after it.
    QTest::newRow("low bit after gap") << "255.255.254.1" << false;
    // Three parts are refused outright, even though missing parts could otherwise read as 0.
    QTest::newRow("three parts") << "255.255.255" << false;
    QTest::newRow("trailing dot") << "255.255.255." << true; // empty part counts as 0
    QTest::newRow("text part counts as 0") << "255.255.x.0" << true;
    QTest::newRow("text part makes a gap") << "255.x.255.0" << false;
    QTest::newRow("text in last part") << "255.255.255.x" << true;
}

void TestFieldChecks::isValidMask()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(norvex::regist::isValidMask(text), valid);
}

void TestFieldChecks::containsIllegalChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("illegal");
    // Twelve characters, each placed between "ab" and "cd" to form one row.
    const QString illegal = QStringLiteral("$%<>\"`;,~/'\\");
    for (const QChar c : illegal)
        QTest::newRow(qPrintable(QStringLiteral("char %1").arg(c)))
            << (QStringLiteral("ab") + c + QStringLiteral("cd")) << true;
    // containsIllegalChar does not flag a space, although the illegal-character message names it;
    // the reporting checks test spaces on their own.
    QTest::newRow("space is tested apart") << "ab cd" << false;
    // These pass containsIllegalChar, although the SSID rule still refuses "?" and "*".
    QTest::newRow("allowed punctuation") << "a!@#^&*()-_=+[]{}.:?|" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFieldChecks::containsIllegalChar()
{
    QFETCH(QString, text);
    QFETCH(bool, illegal);
    QCOMPARE(norvex::regist::containsIllegalChar(text), illegal);
}

// Every reporting rule: which check, the value, the label, and the exact message (empty when
// the value passes).
void TestFieldChecks::rules_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");

    const QString ssidLabel = QStringLiteral("2G SSID");
    QTest::newRow("ssid plain") << "ssid"
                                << "Office-AP_1" << ssidLabel << "";
    QTest::newRow("ssid all specials") << "ssid"
                                       << "a!@#^&()+_-={}[]." << ssidLabel << "";
    // A space inside an SSID is allowed; only spaces at either end are refused.
    QTest::newRow("ssid inner space") << "ssid"
                                      << "two words" << ssidLabel << "";
    QTest::newRow("ssid ten CJK (30 bytes)") << "ssid" << cjk(10) << ssidLabel << "";
    QTest::newRow("ssid CJK and ASCII") << "ssid" << (cjk(2) + QStringLiteral("AP 5")) << ssidLabel << "";
    QTest::newRow("ssid question mark") << "ssid"
                                        << "who?" << ssidLabel << ssidLabel + kSsidCharsFragment;
    QTest::newRow("ssid asterisk") << "ssid"
                                   << "a*b" << ssidLabel << ssidLabel + kSsidCharsFragment;
    // The full-width letter fails the SSID character set, even though Chinese characters pass it.
    QTest::newRow("ssid full-width letter")
        << "ssid" << QString(QChar(0xff21)) << ssidLabel << ssidLabel + kSsidCharsFragment;
    QTest::newRow("ssid eleven CJK (33 bytes)")
        << "ssid" << cjk(11) << ssidLabel
        << ssidLabel + QStringLiteral(" maximum length cannot exceed 32 bits");
    // 33 ASCII letters are 33 bytes, one over; the next row's 32 letters sit exactly on the limit
    // and pass.
    QTest::newRow("ssid 33 letters") << "ssid" << QString(33, QLatin1Char('a')) << ssidLabel
                                     << ssidLabel + QStringLiteral(" maximum length cannot exceed 32 bits");
    QTest::newRow("ssid 32 letters") << "ssid" << QString(32, QLatin1Char('a')) << ssidLabel << "";
    QTest::newRow("ssid leading space")
        << "ssid"
        << " ap" << ssidLabel
        << ssidLabel + QStringLiteral(" front and rear ends can't not be space character");
    QTest::newRow("ssid trailing space")
        << "ssid"
        << "ap " << ssidLabel
        << ssidLabel + QStringLiteral(" front and rear ends can't not be space character");
    // Both too long and holding "?": the character message wins, so characters are checked before
    // length.
    QTest::newRow("ssid characters before length")
        << "ssid" << (cjk(11) + QStringLiteral("?")) << ssidLabel << ssidLabel + kSsidCharsFragment;
    // Both too long and starting with a space: the length message wins, so length is checked
    // before the ends.
    QTest::newRow("ssid length before spaces")
        << "ssid" << (QStringLiteral(" ") + cjk(11)) << ssidLabel
        << ssidLabel + QStringLiteral(" maximum length cannot exceed 32 bits");

    const QString keyLabel = QStringLiteral("2G SSID wireless password");
    // Keys of 8 and 63 letters pass; 7 letters fail the minimum.
    QTest::newRow("key eight letters") << "key"
                                       << "abcdefgh" << keyLabel << "";
    QTest::newRow("key sixty-three") << "key" << QString(63, QLatin1Char('k')) << keyLabel << "";
    QTest::newRow("key seven letters")
        << "key"
        << "abcdefg" << keyLabel << keyLabel + QStringLiteral(" can't less than eight");
    // Nine characters, long enough, yet refused for the space; "a b" below is short and spaced and
    // still gets the illegal-character message, so that check comes before length.
    QTest::newRow("key space before length") << "key"
                                             << "abcd efgh" << keyLabel << keyLabel + kIllegalFragment;
    QTest::newRow("key short with space") << "key"
                                          << "a b" << keyLabel << keyLabel + kIllegalFragment;
    QTest::newRow("key illegal char") << "key"
                                      << "abcdefg$" << keyLabel << keyLabel + kIllegalFragment;
    // A single CJK character gets the not-single-byte message, both ahead of the length check and,
    // with the ";" row, ahead of the illegal-character check.
    QTest::newRow("key CJK before length")
        << "key" << cjk(1) << keyLabel << keyLabel + kNotSingleByteFragment;
    QTest::newRow("key CJK before illegal")
        << "key" << (cjk(1) + QStringLiteral(";")) << keyLabel << keyLabel + kNotSingleByteFragment;

    const QString pwLabel = QStringLiteral("Manage Password");
    // A one-letter password passes: checkPassword has no minimum length.
    QTest::newRow("password single letter") << "password"
                                            << "a" << pwLabel << "";
    QTest::newRow("password punctuation") << "password"
                                          << "P@ss!#^&*()" << pwLabel << "";
    QTest::newRow("password semicolon") << "password"
                                        << "ab;c" << pwLabel << pwLabel + kIllegalFragment;
    QTest::newRow("password backslash") << "password"
                                        << "ab\\c" << pwLabel << pwLabel + kIllegalFragment;
    QTest::newRow("password backtick") << "password"
                                       << "ab`c" << pwLabel << pwLabel + kIllegalFragment;
    QTest::newRow("password space") << "password"
                                    << "ab c" << pwLabel << pwLabel + kIllegalFragment;
    QTest::newRow("password CJK") << "password" << cjk(2) << pwLabel << pwLabel + kNotSingleByteFragment;
    // Full-width and accented letters are both outside ASCII and draw the not-single-byte message.
    QTest::newRow("password full-width")
        << "password" << QString(QChar(0xff41)) << pwLabel << pwLabel + kNotSingleByteFragment;
    QTest::newRow("password accented")
        << "password" << QString(QChar(0xe9)) << pwLabel << pwLabel + kNotSingleByteFragment;

    // checkManagePassword takes no label: empty input has its own message with a lowercase
    // "password", other failures use the label "Manage Password".
    QTest::newRow("management password fine") << "manage"
                                              << "admin"
                                              << ""
                                              << "";
    QTest::newRow("management password empty") << "manage"
                                               << ""
                                               << ""
                                               << "Manage password can not be null or empty";
    QTest::newRow("management password semicolon") << "manage"
                                                   << "ad;min"
                                                   << ""
                                                   << "Manage Password" + kIllegalFragment;
    QTest::newRow("management password CJK") << "manage" << cjk(1) << ""
                                             << "Manage Password" + kNotSingleByteFragment;

    // The message routines the callers use directly.
    QTest::newRow("address") << "address"
                             << ""
                             << "Gateway"
                             << "Gateway is not valid ip address";
    // The message routines are called with an empty value; only the label and the exact text
    // matter.
    QTest::newRow("empty value") << "empty"
                                 << ""
                                 << "New Password"
                                 << "New Password can not be null or empty";
    QTest::newRow("empty management password") << "emptyManage"
                                               << ""
                                               << ""
                                               << "Manage password can not be null or empty";
    // The mask message takes no label.
    QTest::newRow("invalid mask") << "mask"
                                  << ""
                                  << ""
                                  << "The subnet mask is not valid";
    QTest::newRow("too short") << "short"
                               << ""
                               << "X"
                               << "X can't less than eight";
    QTest::newRow("space at ends") << "ends"
                                   << ""
                                   << "X"
                                   << "X front and rear ends can't not be space character";
}

namespace {
// Dispatches on the check column to the function under test and returns its int; an unknown name
// stops the run through qFatal, so a misspelt row cannot pass.
int runCheck(const QString &check, const QString &value, const QString &label, QWidget *parent)
{
    if (check == QLatin1String("ssid"))
        return checkSsid(value, label, parent);
    if (check == QLatin1String("key"))
        return checkWirelessKey(value, label, parent);
    if (check == QLatin1String("password"))
        return checkPassword(value, label, parent);
    if (check == QLatin1String("manage"))
        return checkManagePassword(value, parent);
    if (check == QLatin1String("address"))
        return showInvalidAddressMessage(parent, label);
    if (check == QLatin1String("empty"))
        return showEmptyValueMessage(parent, label);
    if (check == QLatin1String("emptyManage"))
        return showEmptyManagePasswordMessage(parent);
    if (check == QLatin1String("mask"))
        return showInvalidMaskMessage(parent);
    if (check == QLatin1String("short"))
        return showTooShortMessage(parent, label);
    if (check == QLatin1String("ends"))
        return showSpaceAtEndsMessage(parent, label);
    qFatal("unknown check");
    return 0;
}
} // namespace

void TestFieldChecks::rules()
{
    QFETCH(QString, check);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(QString, message);

    QWidget parent;
    // Given a parent, as the forms call it, although only the result and the messages are
    // compared.
    const int result = runCheck(check, value, label, &parent);
    if (message.isEmpty()) {
        // A passing check returns CheckPassed and raises nothing; a failure returns 1 from the
        // message.
        QCOMPARE(result, CheckPassed);
        QCOMPARE(BaseDialog::shownMessages(), QStringList());
    } else {
        QCOMPARE(result, 1);
        QCOMPARE(BaseDialog::shownMessages(), QStringList { message });
    }
}

void TestFieldChecks::failureReturnsTheDialogAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << 1;
    QTest::newRow("closed") << 0;
}

void TestFieldChecks::failureReturnsTheDialogAnswer()
{
    QFETCH(int, answer);
    // One queued answer for each of the three failing checks below, in call order, after clearing
    // whatever the test before left.
    BaseDialog::clearAnswers();
    BaseDialog::setNextAnswer(answer);
    BaseDialog::setNextAnswer(answer);
    BaseDialog::setNextAnswer(answer);
    QWidget parent;
    // Each value fails one rule: "a?" the SSID characters, "abc" the key minimum of eight, "a b"
    // the space.
    QCOMPARE(checkSsid(QStringLiteral("a?"), QStringLiteral("5G SSID"), &parent), answer);
    QCOMPARE(checkWirelessKey(QStringLiteral("abc"), QStringLiteral("K"), &parent), answer);
    QCOMPARE(checkPassword(QStringLiteral("a b"), QStringLiteral("P"), &parent), answer);
    // Either answer is a failure: neither equals the pass value.
    QVERIFY(answer != CheckPassed);
    QCOMPARE(BaseDialog::shownMessages().size(), 3);
}

// Without the seam: the check really runs a BaseDialog, modal, parented to the caller, and
// returns what the user did with it.
void TestFieldChecks::realDialogHasTheCallerAsParent_data()
{
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK pressed") << true << 1;
    QTest::newRow("closed") << false << 0;
}

void TestFieldChecks::realDialogHasTheCallerAsParent()
{
    QFETCH(bool, pressOk);
    QFETCH(int, expected);
    // With no queued answers the check opens a real modal BaseDialog, which the whenModalShown
    // callback catches.
    BaseDialog::clearAnswers();
    QWidget parent;
    QWidget *seenParent = nullptr;
    QString seenText;
    formstest::whenModalShown([&](QWidget *modal) {
        // Parent and text are recorded inside the callback and compared only after the check
        // returns.
        seenParent = modal->parentWidget();
        auto *dialog = dynamic_cast<BaseDialog *>(modal);
        QVERIFY(dialog);
        seenText = dialog->text();
        if (pressOk)
            formstest::child<QPushButton>(dialog, "pushButton_ok")->click();
        else
            formstest::child<QPushButton>(dialog, "pushButton_close")->click();
    });
    // "short" has five characters and fails the minimum of eight; pressing OK yields 1, the close
    // button 0.
    QCOMPARE(checkWirelessKey(QStringLiteral("short"), QStringLiteral("5G SSID wireless password"), &parent),
        expected);
    QCOMPARE(seenParent, &parent);
    QCOMPARE(seenText, QStringLiteral("5G SSID wireless password can't less than eight"));
}

QTEST_MAIN(TestFieldChecks)
#include "tst_fieldchecks.moc"
