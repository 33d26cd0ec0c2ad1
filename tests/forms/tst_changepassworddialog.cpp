/*
 * Qt Test suite for ChangePasswordDialog that checks the form's fixed texts and flags, then drives
 * the OK, Cancel, close and Escape paths and the show/hide toggles of both password fields.
 * Messages the dialog raises are read back as texts through BaseDialog::shownMessages(), and
 * init() calls formstest::resetMessages(1) before every test function. Tests that need a real
 * exec() register a callback with formstest::whenModalShown and act on the dialog from inside it.
 * The getters oldPassword() and newPassword() are checked after each path to show which presses
 * store which field.
 */
#include "basedialog.h"
#include "changepassworddialog.h"
#include "formstesthelpers.h"
#include "passwordecho.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace norvex::regist;
using formstest::child;

namespace {
// Suffix that follows a field label when a password holds a space or one of the listed characters;
// rows build the full text as label + kIllegal, e.g. "New Password" + kIllegal.
const QString kIllegal = QStringLiteral(" can't not be space ~$%\"<>`\\;',/ character");
// Password handed to the constructor; oldPassword() keeps returning it until a press of OK reads
// the old field, which the rows show happens only once the new password has passed its checks.
const QString kInitial = QStringLiteral("initial-pw");

// Uses setText, which changes the fields without key events, so nothing reacts until OK is clicked
// or Return is pressed.
void type(ChangePasswordDialog &dialog, const QString &oldText, const QString &newText)
{
    child<QLineEdit>(&dialog, "lineEdit_old")->setText(oldText);
    child<QLineEdit>(&dialog, "lineEdit_new")->setText(newText);
}
} // namespace

class TestChangePasswordDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { formstest::initFormsTest(); }
    // Runs before every test function, so each starts from the same message state.
    void init() { formstest::resetMessages(1); }
    // Empties queued answers once the whole suite is done.
    void cleanupTestCase() { BaseDialog::clearAnswers(); }

    void form();
    void okChecksInOrder_data();
    void okChecksInOrder();
    void retryAfterRefusalAccepts();
    void enterInAFieldPressesOk();
    void dismissalReturnsZero_data();
    void dismissalReturnsZero();
    void passwordsAreHiddenUntilShown();
};

void TestChangePasswordDialog::form()
{
    QWidget parent;
    ChangePasswordDialog dialog(kInitial, &parent);
    QCOMPARE(dialog.objectName(), QStringLiteral("ChangePwdDialog"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(
        child<QLineEdit>(&dialog, "lineEdit_old")->placeholderText(), QStringLiteral("Original Password"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_new")->placeholderText(), QStringLiteral("New Password"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_old")->maxLength(), 32767); // no limit of its own
    QVERIFY(child<QLineEdit>(&dialog, "lineEdit_old")->text().isEmpty()); // the current password is not shown
    QCOMPARE(child<QPushButton>(&dialog, "pushButton_ok")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QPushButton>(&dialog, "pushButton_cancel")->text(), QStringLiteral("Cancel"));
    // Before any press the getters report the constructor argument and a null QString.
    QCOMPARE(dialog.oldPassword(), kInitial);
    QCOMPARE(dialog.newPassword(), QString());
}

// What one press of "OK" reports, and what the getters hold afterwards.
void TestChangePasswordDialog::okChecksInOrder_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("oldAfter");
    QTest::addColumn<QString>("newAfter");

    // Both fields are bad, yet only the new-password message appears: the new field is checked
    // first and the first failure ends the press.
    QTest::newRow("both empty: new first") << ""
                                           << ""
                                           << "New Password can not be null or empty" << kInitial << "";
    QTest::newRow("new bad, old bad: new first") << "a;b"
                                                 << "x y"
                                                 << "New Password" + kIllegal << kInitial << "";
    // One CJK character draws the not-single-byte message, not the illegal-character one.
    QTest::newRow("new CJK") << "old" << QString(QChar(0x5bc6))
                             << "New Password can't not be angle of characters and Chinese characters"
                             << kInitial << "";
    QTest::newRow("new with illegal char") << "old"
                                           << "new/pw"
                                           << "New Password" + kIllegal << kInitial << "";
    // The old password is taken from the field before it is checked.
    QTest::newRow("old empty") << ""
                               << "newpw"
                               << "Original Password can not be null or empty"
                               << ""
                               << "";
    // Refused on the space, yet oldAfter is the typed text while newAfter stays empty although
    // "newpw" is valid: the new password is stored only when the press is accepted.
    QTest::newRow("old with space") << "my old"
                                    << "newpw"
                                    << "Original Password" + kIllegal << "my old"
                                    << "";
    // One letter each is accepted, so no minimum length applies to either field here.
    QTest::newRow("single letters accepted") << "o"
                                             << "n"
                                             << ""
                                             << "o"
                                             << "n";
    // Identical old and new passwords are not refused.
    QTest::newRow("same password accepted") << "same"
                                            << "same"
                                            << ""
                                            << "same"
                                            << "same";
}

void TestChangePasswordDialog::okChecksInOrder()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, message);
    QFETCH(QString, oldAfter);
    QFETCH(QString, newAfter);

    ChangePasswordDialog dialog(kInitial);
    // -1 marks "not finished"; a refused press must leave it, while acceptance sets
    // QDialog::Accepted (1). The dialog is never shown, so click() runs the OK handler directly.
    dialog.setResult(-1);
    type(dialog, oldText, newText);
    child<QPushButton>(&dialog, "pushButton_ok")->click();

    // An empty message column means the row expects acceptance.
    if (message.isEmpty()) {
        QCOMPARE(BaseDialog::shownMessages(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(BaseDialog::shownMessages(), QStringList { message });
        QCOMPARE(dialog.result(), -1); // still open
        // The typed texts stay for correction.
        QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_old")->text(), oldText);
        QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_new")->text(), newText);
    }
    QCOMPARE(dialog.oldPassword(), oldAfter);
    QCOMPARE(dialog.newPassword(), newAfter);
}

// A real modal run: a refused attempt keeps the dialog open, the corrected one ends exec()
// with 1, and the getters give the typed texts, not the password passed in.
void TestChangePasswordDialog::retryAfterRefusalAccepts()
{
    QWidget parent;
    ChangePasswordDialog dialog(kInitial, &parent);
    bool stillOpenAfterRefusal = false;
    // The callback runs once exec() has shown the dialog, so both presses happen within that one
    // modal run.
    formstest::whenModalShown([&](QWidget *modal) {
        QCOMPARE(modal, &dialog);
        type(dialog, QStringLiteral("old1"), QStringLiteral("bad pw"));
        child<QPushButton>(&dialog, "pushButton_ok")->click();
        // Read between the two presses: true proves the refusal left the dialog open.
        stillOpenAfterRefusal = dialog.isVisible();
        // Only the new field is corrected; the old field keeps "old1" from the first attempt.
        child<QLineEdit>(&dialog, "lineEdit_new")->setText(QStringLiteral("good-pw"));
        child<QPushButton>(&dialog, "pushButton_ok")->click();
    });
    QCOMPARE(dialog.exec(), 1);
    QVERIFY(stillOpenAfterRefusal);
    // Exactly one message, from the first press; the second press raised none.
    QCOMPARE(BaseDialog::shownMessages(), QStringList { QStringLiteral("New Password") + kIllegal });
    QCOMPARE(dialog.oldPassword(), QStringLiteral("old1"));
    QCOMPARE(dialog.newPassword(), QStringLiteral("good-pw"));
}

// "OK" is the default button: Enter typed in the new-password field accepts what was typed.
void TestChangePasswordDialog::enterInAFieldPressesOk()
{
    ChangePasswordDialog dialog(kInitial);
    // As the default button, OK is activated by Return in a line edit of the dialog.
    QVERIFY(child<QPushButton>(&dialog, "pushButton_ok")->isDefault());
    formstest::whenModalShown([&](QWidget *) {
        type(dialog, QStringLiteral("typed-old"), QStringLiteral("typed-new"));
        QTest::keyClick(child<QLineEdit>(&dialog, "lineEdit_new"), Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(dialog.newPassword(), QStringLiteral("typed-new"));
}

void TestChangePasswordDialog::dismissalReturnsZero_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close button") << "close";
    QTest::newRow("Escape") << "escape";
}

// Each way out ends exec() with 0 and leaves the getters at their constructor values, although
// text was typed first.
void TestChangePasswordDialog::dismissalReturnsZero()
{
    QFETCH(QString, how);
    ChangePasswordDialog dialog(kInitial);
    formstest::whenModalShown([&](QWidget *) {
        type(dialog, QStringLiteral("typed-old"), QStringLiteral("typed-new"));
        if (how == QLatin1String("cancel"))
            child<QPushButton>(&dialog, "pushButton_cancel")->click();
        else if (how == QLatin1String("close"))
            child<QPushButton>(&dialog, "pushButton_close")->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(dialog.oldPassword(), kInitial);
    QCOMPARE(dialog.newPassword(), QString());
    // Dismissal runs no checks, so no message is raised.
    QVERIFY(BaseDialog::shownMessages().isEmpty());
}

void TestChangePasswordDialog::passwordsAreHiddenUntilShown()
{
    ChangePasswordDialog dialog(kInitial);
    // Both fields get the same toggle and are checked alike.
    for (const char *name : { "lineEdit_old", "lineEdit_new" }) {
        auto *edit = child<QLineEdit>(&dialog, name);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // The toggle is looked up from the field through passwordEchoToggle.
        QAction *toggle = passwordEchoToggle(edit);
        QVERIFY(toggle);
        QVERIFY(toggle->isCheckable());
        QVERIFY(edit->actions().contains(toggle)); // placed in the field
        QCOMPARE(toggle->toolTip(), QStringLiteral("Show password"));
        // Each trigger flips both the echo mode and the tooltip; the second trigger brings the
        // field back to Password.
        toggle->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Hide password"));
        toggle->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
}

QTEST_MAIN(TestChangePasswordDialog)
#include "tst_changepassworddialog.moc"
