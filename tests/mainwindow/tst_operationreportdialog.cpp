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
#include <QtTest>

using namespace norvex::regist;

using MacList = QList<MAC>;
Q_DECLARE_METATYPE(MacList)

namespace {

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
        qRegisterMetaType<MacList>();
    }

    void linesExportAndRetry()
    {
        DeviceList devices(nullptr, nullptr);
        OperationLog log(&devices);
        UpgradeVerifier verifier(&devices);
        const int reboot = log.addOperation(RebootSystem, { A, B });
        log.addResult(A, RebootSystem, Success);
        log.addResult(B, RebootSystem, Timeout);

        OperationReportDialog dialog(&log, &verifier);
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_report"));
        auto *retry = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_retry"));
        auto *exportButton = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_export"));
        QVERIFY(table && retry && exportButton);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("02:00:00:00:00:01"));
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("Reboot"));
        QCOMPARE(table->item(1, 5)->text(), QStringLiteral("Operation timeout!"));
        QVERIFY(retry->isEnabled());

        // A newer operation without failures: nothing to retry until an older line is chosen.
        const int upgrade = log.addOperation(RemoteUpgradeFW, { C });
        log.addResult(C, RemoteUpgradeFW, Success);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(dialog.retryOperation(), upgrade);
        QVERIFY(!retry->isEnabled());
        log.addLine(C, RemoteUpgradeFW, UpgradeVerifier::verdictText(UpgradeVerifier::NotSeen, 0), true);
        QCOMPARE(table->item(3, 5)->text(), QStringLiteral("Not seen since the upgrade"));
        QVERIFY(retry->isEnabled());

        QSignalSpy retried(&dialog, &OperationReportDialog::retryRequested);
        retry->click();
        QCOMPARE(retried.size(), 1);
        QCOMPARE(retried.at(0).at(0).toInt(), upgrade);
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
        QCOMPARE(csv.count(QStringLiteral("\r\n")), 5);

        // A path that cannot be written is told, not passed over.
        OperationReportDialog::setNextExportPath(dir.filePath(QStringLiteral("no/such/ops.csv")));
        BaseDialog::clearShownMessages();
        BaseDialog::setNextAnswer(1);
        exportButton->click();
        QCOMPARE(BaseDialog::shownMessages(),
            QStringList {
                QStringLiteral("The report could not be written to %1.")
                    .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("no/such/ops.csv")))) });

        auto *continueBox = dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_continue"));
        QVERIFY(continueBox);
        QVERIFY(!verifier.continueToStable());
        continueBox->setChecked(true);
        QVERIFY(verifier.continueToStable());
    }
};

QTEST_MAIN(TestOperationReportDialog)
#include "tst_operationreportdialog.moc"
