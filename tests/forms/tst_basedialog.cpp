// The message dialog: results, buttons, size, dragging, and the three-state image buttons.

#include "basedialog.h"
#include "buttonstyle.h"
#include "resourceinit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace norvex::regist;

namespace {

// Runs action on the dialog once its event loop has started.
int execWith(BaseDialog &dialog, const std::function<void(BaseDialog &)> &action)
{
    // The zero-delay single shot fires only after exec() below has entered the dialog's own event
    // loop, so the action runs against a live modal dialog. Using the dialog as context ties the
    // lambda to its lifetime. QTRY_VERIFY polls the event loop until the dialog is visible before
    // the action runs.
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        QTRY_VERIFY(dialog.isVisible());
        action(dialog);
    });
    return dialog.exec();
}

// Looks a button up by object name and returns null when there is no such child, so callers rely
// on the names used below existing in the dialog.
QPushButton *button(BaseDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// Drives BaseDialog two ways: through real exec() loops answered by mouse and keyboard, and
// through its test seam of queued answers and recorded message texts.
class TestBaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void results_data();
    void results();
    void buttonsAndSize();
    void longTextIsShownWhole();
    void defaultButtonIsVisible();
    void seamAnswersWithoutShowing();
    void dragOnlyFromTitleBar();
    void buttonStyle_data();
    void buttonStyle();
};

void TestBaseDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    initResources();
}

// Answers queued by one test and messages it recorded would otherwise leak into the next test.
// seamAnswersWithoutShowing, for example, compares the whole recorded list.
void TestBaseDialog::cleanup()
{
    BaseDialog::clearAnswers();
    BaseDialog::clearShownMessages();
}

// Each row names a way of ending the dialog and the exec() result expected: 1 for the accepting
// paths and 0 for every way of cancelling or closing.
void TestBaseDialog::results_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::addRow("OK") << "ok" << 1;
    QTest::addRow("Enter") << "enter" << 1;
    QTest::addRow("Enter with the focus on Cancel") << "enter on cancel" << 0;
    QTest::addRow("Cancel") << "cancel" << 0;
    QTest::addRow("close button") << "close" << 0;
    QTest::addRow("Escape") << "escape" << 0;
}

void TestBaseDialog::results()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    BaseDialog dialog(nullptr);
    dialog.setText(QStringLiteral("Reboot the selected devices?"));
    // Cancel is hidden by default (see buttonsAndSize), so it is shown here for the rows that
    // press it or move the focus to it.
    dialog.setCancelVisible(true);
    const int result = execWith(dialog, [how](BaseDialog &d) {
        if (how == QLatin1String("ok"))
            QTest::mouseClick(button(d, "pushButton_ok"), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(button(d, "pushButton_cancel"), Qt::LeftButton);
        else if (how == QLatin1String("close"))
            button(d, "pushButton_close")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else if (how == QLatin1String("enter on cancel")) {
            // Moving the focus moves the default: Enter presses the button shown as default.
            d.activateWindow();
            // Focus changes need an active window. Without this wait, setFocus on Cancel might not
            // move the default marking, and Enter would still press OK.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            button(d, "pushButton_cancel")->setFocus();
            // The default marking follows the focus through events, so this polls rather than
            // checking once.
            QTRY_VERIFY(button(d, "pushButton_cancel")->isDefault());
            QVERIFY(!button(d, "pushButton_ok")->isDefault());
            QTest::keyClick(&d, Qt::Key_Return);
        } else {
            QTest::keyClick(&d, Qt::Key_Return);
        }
    });
    // Nothing here is answered by the seam, so the result comes from the real button or key that
    // ended exec().
    QCOMPARE(result, expected);
    // Shown for real, with no test answer set: nothing is recorded.
    QCOMPARE(BaseDialog::shownMessages(), QStringList());
}

void TestBaseDialog::buttonsAndSize()
{
    BaseDialog dialog(nullptr);
    dialog.setText(QStringLiteral("Are you sure to reboot the devices?"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Equal minimum, maximum and actual sizes of 360 x 240 make the frameless dialog
    // non-resizable.
    QCOMPARE(dialog.size(), QSize(360, 240));
    QCOMPARE(dialog.minimumSize(), QSize(360, 240));
    QCOMPARE(dialog.maximumSize(), QSize(360, 240));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label_msg"));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);

    QVERIFY(button(dialog, "pushButton_ok")->isVisible());
    QVERIFY(!button(dialog, "pushButton_cancel")->isVisible());
    dialog.setCancelVisible(true);
    QVERIFY(button(dialog, "pushButton_cancel")->isVisible());
    // Once both buttons are shown, OK sits to the left of Cancel.
    QVERIFY(button(dialog, "pushButton_ok")->x() < button(dialog, "pushButton_cancel")->x());
    QCOMPARE(button(dialog, "pushButton_ok")->text(), QStringLiteral("OK"));
    QCOMPARE(button(dialog, "pushButton_cancel")->text(), QStringLiteral("Cancel"));
    // The close button is cut from the 87 x 25 strip.
    QCOMPARE(button(dialog, "pushButton_close")->size(), QSize(29, 25));
}

// A message longer than the usual few lines (a list of settings or devices) makes the dialog
// taller, never wider, so that all of it is shown.
void TestBaseDialog::longTextIsShownWhole()
{
    BaseDialog dialog(nullptr);
    // Fifteen lines in all, one question and 14 settings lines, far more than the usual few.
    QStringList lines { QStringLiteral("Apply these settings to the selected devices?") };
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral("Setting %1 (2.4G): a value that is not short").arg(i);
    const QString longText = lines.join(QLatin1Char('\n'));
    dialog.setText(longText);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label_msg"));
    QCOMPARE(label->text(), longText);
    // The width stays at 360 while the height grows past 240. The size is still fixed, because min
    // equals max, just at the taller value.
    QCOMPARE(dialog.width(), 360);
    QVERIFY2(dialog.height() > 240, qPrintable(QString::number(dialog.height())));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // heightForWidth at the label's real width is the height the wrapped text needs. It must fit
    // within the label's actual height, so no line is cut off.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
        qPrintable(
            QStringLiteral("%1 > %2").arg(label->heightForWidth(label->width())).arg(label->height())));
    // The OK button sits below the grown label rather than overlapping it.
    QVERIFY(button(dialog, "pushButton_ok")->geometry().top() >= label->geometry().bottom());
}

// "OK" is the default button and looks it: Enter presses it, and the user can see that it will.
void TestBaseDialog::defaultButtonIsVisible()
{
    // With the program's style sheet, which draws every button alike.
    QFile sheet(QStringLiteral(":/razeZI.qss"));
    // The sheet comes from the resource bundle registered in initTestCase. If it fails to open,
    // the image comparison below would prove nothing.
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    BaseDialog dialog(nullptr);
    dialog.setText(QStringLiteral("Are you sure to reboot the devices?"));
    dialog.setCancelVisible(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *ok = button(dialog, "pushButton_ok");
    QPushButton *cancel = button(dialog, "pushButton_cancel");
    QVERIFY(ok->isDefault());
    QVERIFY(!cancel->isDefault());
    // The close button takes no focus, so tabbing can never make it the default, and Enter never
    // closes the dialog through it.
    QCOMPARE(button(dialog, "pushButton_close")->focusPolicy(), Qt::NoFocus);
    // Same size and text: only the default marking can tell the two pictures apart.
    cancel->setText(ok->text());
    cancel->setFixedSize(ok->size());
    // Lets the new text and size take effect before the two buttons are grabbed.
    QCoreApplication::processEvents();
    const bool differs = ok->grab().toImage() != cancel->grab().toImage();
    // The application-wide sheet is cleared before the verdict, so a failure does not leave it
    // styling the tests that follow.
    qApp->setStyleSheet(QString());
    QVERIFY(differs);
}

void TestBaseDialog::seamAnswersWithoutShowing()
{
    // Two answers are queued in order, and the first exec() takes 0, the second 1. Once the queue
    // is empty, the default answer 1 serves the third.
    BaseDialog::setNextAnswer(0);
    BaseDialog::setNextAnswer(1);
    BaseDialog first(nullptr);
    first.setText(QStringLiteral("first"));
    QCOMPARE(first.exec(), 0);
    // A dialog answered by the seam is never shown, yet each text is still recorded, in call
    // order.
    QVERIFY(!first.isVisible());
    BaseDialog second(nullptr);
    second.setText(QStringLiteral("second"));
    QCOMPARE(second.exec(), 1);
    BaseDialog::setDefaultAnswer(1);
    BaseDialog third(nullptr);
    third.setText(QStringLiteral("third"));
    QCOMPARE(third.exec(), 1);
    QCOMPARE(BaseDialog::shownMessages(),
        (QStringList { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third") }));
}

void TestBaseDialog::dragOnlyFromTitleBar()
{
    BaseDialog dialog(nullptr);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *titleBar = dialog.findChild<QLabel *>(QStringLiteral("label_black"));
    // The centre of the title bar, mapped into dialog coordinates, where the presses below are
    // aimed.
    const QPoint inTitle = titleBar->mapTo(&dialog, titleBar->rect().center());
    const QPoint start = dialog.pos();

    // A right-button drag never moves the dialog.
    QTest::mousePress(&dialog, Qt::RightButton, Qt::NoModifier, inTitle);
    // The move event is built by hand so that its buttons() state carries the held button.
    // sendEvent delivers it synchronously before the release.
    QMouseEvent rightMove(
        QEvent::MouseMove, inTitle + QPoint(10, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &rightMove);
    QTest::mouseRelease(&dialog, Qt::RightButton, Qt::NoModifier, inTitle + QPoint(10, 5));
    QCOMPARE(dialog.pos(), start);

    // A left drag inside the title bar moves it by the distance dragged.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, inTitle);
    QMouseEvent leftMove(
        QEvent::MouseMove, inTitle + QPoint(10, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &leftMove);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, inTitle + QPoint(10, 5));
    // The dialog moves by exactly the drag distance, 10 to the right and 5 down.
    QCOMPARE(dialog.pos() - start, QPoint(10, 5));

    // Moving over the message area with the left button down does nothing.
    const QPoint moved = dialog.pos();
    // The dialog's centre lies in the message area, below the title bar.
    const QPoint inMessage = dialog.rect().center();
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, inMessage);
    QMouseEvent messageMove(
        QEvent::MouseMove, inMessage + QPoint(20, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &messageMove);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, inMessage + QPoint(20, 0));
    QCOMPARE(dialog.pos(), moved);
}

void TestBaseDialog::buttonStyle_data()
{
    // Each row gives the strip's width and height and the width of one of the three states the
    // button is cut to.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stateWidth");
    // The state width is the strip width divided by 3 and rounded down: 100 / 3 = 33, 87 / 3 = 29,
    // 102 / 3 = 34.
    QTest::addRow("100 px strip") << 100 << 20 << 33;
    QTest::addRow("close strip") << 87 << 25 << 29;
    QTest::addRow("about strip") << 102 << 22 << 34;
}

void TestBaseDialog::buttonStyle()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stateWidth);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::blue);
    QVERIFY(pixmap.save(path));

    QPushButton button;
    // The 3 is the number of states laid side by side in the strip, normal, hover and pressed. The
    // button is sized to one of them.
    setButtonStyle(&button, path, 3);
    QCOMPARE(button.size(), QSize(stateWidth, height));
    QCOMPARE(button.minimumSize(), button.maximumSize());
    // Hover and pressed shift the last border-image slice value by one and two state widths, so
    // the 100 px strip gives 33 and 66.
    const QString expected
        = QStringLiteral("QPushButton{border-width: 41px; border-image: url(%1)  0 0 0 0 repeat  repeat;"
                         "border-width: 0px; border-radius: 0px;}"
                         "QPushButton::hover{border-image: url(%1) 0 0 0 %2  repeat  repeat;}"
                         "QPushButton::pressed{border-image: url(%1) 0 0 0 %3 repeat  repeat;}")
              .arg(path)
              .arg(stateWidth)
              .arg(2 * stateWidth);
    QCOMPARE(button.styleSheet(), expected);

    // A picture that cannot be loaded gives an invisible 0 x 0 button.
    QPushButton missing;
    setButtonStyle(&missing, dir.filePath(QStringLiteral("none.png")), 3);
    // A maximum size of 0 x 0 keeps the button from ever taking space in a layout.
    QCOMPARE(missing.maximumSize(), QSize(0, 0));
}

QTEST_MAIN(TestBaseDialog)
#include "tst_basedialog.moc"
