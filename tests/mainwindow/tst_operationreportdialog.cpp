// The operations report dialog over a log filled by hand: its lines, the CSV it writes and
// what "Retry failed" names.

#include "basedialog.h"
#include "devicelist.h"
#include "metatypes.h"
#include "operationlog.h"
#include "operationreportdialog.h"
#include "upgradeverifier.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

using namespace norvex::regist;

using MacList = QList<MAC>;
// Checks the operations report dialog against an OperationLog that is filled by calling
// addOperation, addResult, addLine and addLeftOut directly. The test then reads the dialog's table
// cells, the state of the retry button, the retryRequested signal and the CSV written to a path
// set in advance. The dialog follows the log as it changes: rows added after the dialog is built
// show up without rebuilding it. The second test installs and then removes a translator to show
// that both old and new rows change language.
Q_DECLARE_METATYPE(MacList)

namespace {

// The MAC column shows A as 02:00:00:00:00:01.
constexpr MAC A = 0x020000000001ULL;
constexpr MAC B = 0x020000000002ULL;
constexpr MAC C = 0x020000000003ULL;

} // namespace

class TestOperationReportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerModelMetaTypes();
        // Lets QSignalSpy store the MAC list that retryRequested carries, and lets
        // value<MacList>() read it back.
        qRegisterMetaType<MacList>();
    }

    void linesExportAndRetry()
    {
        DeviceList devices(nullptr, nullptr);
        OperationLog log(&devices);
        UpgradeVerifier verifier(&devices);
        // The returned id is what retryOperation and the first argument of retryRequested are
        // compared against later.
        const int reboot = log.addOperation(RebootSystem, { A, B });
        log.addResult(A, RebootSystem, Success);
        log.addResult(B, RebootSystem, Timeout);

        OperationReportDialog dialog(&log, &verifier);
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_report"));
        auto *retry = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_retry"));
        auto *exportButton = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_export"));
        QVERIFY(table && retry && exportButton);
        // One row per device result. Column 1 is the MAC, column 4 the action and column 5 the
        // result text.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("02:00:00:00:00:01"));
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("Reboot"));
        QCOMPARE(table->item(1, 5)->text(), QStringLiteral("Operation timeout!"));
        // With no row selected the newest operation is the reboot, and it has a failed device (B),
        // so retry is enabled.
        QVERIFY(retry->isEnabled());

        // A newer operation without failures: nothing to retry until an older line is chosen.
        const int upgrade = log.addOperation(RemoteUpgradeFW, { C });
        log.addResult(C, RemoteUpgradeFW, Success);
        QCOMPARE(table->rowCount(), 3);
        // With nothing selected, the newest operation is the target. Its only result is a success,
        // so retry is disabled.
        QCOMPARE(dialog.retryOperation(), upgrade);
        QVERIFY(!retry->isEnabled());
        // The verifier's verdict against C adds a fourth row, and from then on the upgrade counts
        // as retryable.
        log.addLine(C, RemoteUpgradeFW, UpgradeVerifier::verdictText(UpgradeVerifier::NotSeen, 0), true);
        QCOMPARE(table->item(3, 5)->text(), QStringLiteral("Not seen since the upgrade"));
        QVERIFY(retry->isEnabled());

        QSignalSpy retried(&dialog, &OperationReportDialog::retryRequested);
        retry->click();
        QCOMPARE(retried.size(), 1);
        QCOMPARE(retried.at(0).at(0).toInt(), upgrade);
        // Retry names only the devices that failed in the chosen operation. After row 1 is
        // selected, the reboot's retry names B alone, not A, which succeeded.
        QCOMPARE(retried.at(0).at(1).value<MacList>(), MacList { C });
        table->selectRow(1);
        QCOMPARE(dialog.retryOperation(), reboot);
        retry->click();
        QCOMPARE(retried.size(), 2);
        QCOMPARE(retried.at(1).at(1).value<MacList>(), MacList { B });

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ops.csv"));
        OperationReportDialog::setNextExportPath(path);
        exportButton->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        QCOMPARE(csv, log.toCsv());
        // Five CRLF-terminated lines while the table holds four rows.
        QCOMPARE(csv.count(QStringLiteral("\r\n")), 5);

        // A path that cannot be written is told, not passed over.
        OperationReportDialog::setNextExportPath(dir.filePath(QStringLiteral("no/such/ops.csv")));
        BaseDialog::clearShownMessages();
        // The answer is queued so the message box returns at once; shownMessages records its text
        // with native separators.
        BaseDialog::setNextAnswer(1);
        exportButton->click();
        QCOMPARE(BaseDialog::shownMessages(),
            QStringList {
                QStringLiteral("The report could not be written to %1.")
                    .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("no/such/ops.csv")))) });

        // Going on to the stable firmware is chosen when an upgrade is confirmed, not here.
        QVERIFY(!dialog.findChild<QCheckBox *>());
    }

    // The actions and results follow the language, for lines added before and after a switch;
    // a late success replaces its time-out.
    void textsFollowTheLanguage()
    {
        const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
        QTranslator chinese;
        QVERIFY2(
            chinese.load(QStringLiteral("Skeldra_zh_CN"), QDir(bin).filePath(QStringLiteral("translations"))),
            "build the translations first");
        DeviceList devices(nullptr, nullptr);
        OperationLog log(&devices);
        log.addOperation(RebootSystem, { A, B });
        log.addResult(A, RebootSystem, Timeout);
        // C is recorded as left out with a reason, which gives a second row whose result column
        // shows that reason.
        log.addLeftOut(RebootSystem, { { C, OperationTargets::NotOnLatestFirmware } });
        OperationReportDialog dialog(&log, nullptr);
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_report"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("Operation timeout!"));

        QCoreApplication::installTranslator(&chinese);
        // QTRY is needed because the table is retranslated only when the LanguageChange event from
        // installTranslator is delivered through the event loop.
        QTRY_COMPARE(table->item(0, 4)->text(), QObject::tr("Reboot"));
        QVERIFY(table->item(0, 4)->text() != QStringLiteral("Reboot"));
        QCOMPARE(table->item(0, 5)->text(), QObject::tr("Operation timeout!"));
        QVERIFY(table->item(0, 5)->text() != QStringLiteral("Operation timeout!"));
        QCOMPARE(table->item(1, 5)->text(), QObject::tr("Not on the latest firmware"));
        // A result added after the switch is translated straight away and appears as a third row.
        log.addResult(B, RebootSystem, PasswordError);
        QCOMPARE(table->item(2, 5)->text(), QObject::tr("Password error!"));
        QVERIFY(table->item(2, 5)->text() != QStringLiteral("Password error!"));

        // A's later success replaces its timeout row in place: the row count stays at three, and
        // the row's colour matches an ordinary row's.
        log.addResult(A, RebootSystem, Success);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 5)->text(), QObject::tr("Success"));
        QCOMPARE(table->item(0, 5)->foreground().color(), table->item(1, 0)->foreground().color());

        QCoreApplication::removeTranslator(&chinese);
        // Removing the translator brings English back for rows made both before and after the
        // switch.
        QTRY_COMPARE(table->item(0, 4)->text(), QStringLiteral("Reboot"));
        QCOMPARE(table->item(2, 5)->text(), QStringLiteral("Password error!"));
    }
};

QTEST_MAIN(TestOperationReportDialog)
#include "tst_operationreportdialog.moc"
