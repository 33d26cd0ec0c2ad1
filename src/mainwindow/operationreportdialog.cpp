/*
 * Shows an OperationLog as a read-only table with one row per log entry, and keeps that table in
 * step with the log. The constructor fills it through reload. After that, entryAdded appends a row
 * and entryChanged rewrites one in place, so a row index always equals an entry index. Every cell
 * carries its entry's operation id in Qt::UserRole, which retryOperation reads from the selection
 * to choose what "Retry failed" resends, falling back to the newest operation. updateButtons
 * recomputes both buttons after each row change, selection change or new operation.
 */
#include "operationreportdialog.h"

#include "basedialog.h"
#include "mac.h"
#include "mainwindowlog.h"
#include "operationlog.h"
#include "plaintext.h"
#include "ui_operationreportdialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableWidgetItem>

namespace norvex::regist {

namespace {

// One-shot export path shared by every dialog in the process; exportCsv takes it and clears it, so
// it serves a single export.
QString g_nextExportPath;

// The order must match the texts list built in showEntry, which is indexed by these values.
enum Column { TimeColumn, MacColumn, NameColumn, IpColumn, ActionColumn, ResultColumn };

} // namespace

OperationReportDialog::OperationReportDialog(OperationLog *log, UpgradeVerifier *verifier, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::operationReport)
    , m_log(log)
{
    // The checks' verdicts come through the log; the verifier is kept in the interface.
    Q_UNUSED(verifier)
    ui->setupUi(this);
    ui->tableWidget_report->horizontalHeader()->setStretchLastSection(true);
    ui->tableWidget_report->verticalHeader()->hide();
    connect(ui->pushButton_export, &QPushButton::clicked, this, &OperationReportDialog::exportCsv);
    connect(ui->pushButton_retry, &QPushButton::clicked, this, &OperationReportDialog::retryFailed);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->tableWidget_report, &QTableWidget::itemSelectionChanged, this,
        &OperationReportDialog::updateButtons);
    // entryAdded carries no index, so the new entry is taken to be the last one in the log.
    connect(m_log, &OperationLog::entryAdded, this, [this]() { appendEntry(m_log->entries().size() - 1); });
    connect(m_log, &OperationLog::entryChanged, this, &OperationReportDialog::showEntry);
    connect(m_log, &OperationLog::operationAdded, this, &OperationReportDialog::updateButtons);
    reload();
}

OperationReportDialog::~OperationReportDialog()
{
    delete ui;
}

void OperationReportDialog::setNextExportPath(const QString &path)
{
    g_nextExportPath = path;
}

void OperationReportDialog::reload()
{
    // Rows are dropped first so a reload never duplicates lines, then rebuilt from entry 0 so that
    // row index equals entry index.
    ui->tableWidget_report->setRowCount(0);
    for (int i = 0; i < m_log->entries().size(); ++i)
        appendEntry(i);
    updateButtons();
}

void OperationReportDialog::appendEntry(int index)
{
    // An index outside the log leaves the table untouched.
    if (index < 0 || index >= m_log->entries().size())
        return;
    QTableWidget *table = ui->tableWidget_report;
    // Appends an empty row that showEntry fills at the entry's index; the two agree only while
    // rows are appended in entry order.
    table->insertRow(table->rowCount());
    showEntry(index);
}

// Line index of the log in table row index (lines are never removed, only replaced), with
// its texts in the current language.
void OperationReportDialog::showEntry(int index)
{
    const QList<OperationLog::Entry> entries = m_log->entries();
    QTableWidget *table = ui->tableWidget_report;
    // Skips an entry that has no row yet, e.g. an entryChanged that arrives before its entryAdded.
    if (index < 0 || index >= entries.size() || index >= table->rowCount())
        return;
    const OperationLog::Entry &entry = entries.at(index);
    const QStringList texts { entry.time.toString(QStringLiteral("HH:mm:ss")),
        macToString(entry.mac, QStringLiteral(":"), true), PlainText::sanitized(entry.name), entry.ip,
        OperationLog::actionText(entry.action), OperationLog::resultTextOf(entry) };
    for (int column = TimeColumn; column <= ResultColumn; ++column) {
        // A call replaces all six items of the row with new ones; the table takes ownership of
        // each.
        auto *item = new QTableWidgetItem(texts.at(column));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Every cell holds the operation id, so whichever cell is selected identifies the
        // operation to retry.
        item->setData(Qt::UserRole, entry.operation);
        if (entry.failed)
            item->setForeground(Qt::red);
        table->setItem(index, column, item);
    }
    updateButtons();
}

int OperationReportDialog::retryOperation() const
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget_report->selectedItems();
    // With several cells selected, only the first item returned by selectedItems decides.
    if (!selected.isEmpty())
        return selected.constFirst()->data(Qt::UserRole).toInt();
    // Without a selection, the newest operation in the log is used, or 0 when the log has none.
    return m_log->operations().isEmpty() ? 0 : m_log->operations().constLast().id;
}

void OperationReportDialog::updateButtons()
{
    const int operation = retryOperation();
    // Retry is enabled only when an operation was found and it has at least one failed device.
    ui->pushButton_retry->setEnabled(operation != 0 && !m_log->failedDevices(operation).isEmpty());
    ui->pushButton_export->setEnabled(!m_log->entries().isEmpty());
}

void OperationReportDialog::exportCsv()
{
    // The path is taken and cleared before use, so a cancelled or failed export still uses it up.
    QString path = g_nextExportPath;
    g_nextExportPath.clear();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, QObject::tr("Export CSV…"),
            QDir::home().filePath(QStringLiteral("operations.csv")), QObject::tr("CSV files (*.csv)"));
    }
    // An empty path here means the file dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    if (!m_log->writeCsv(path)) {
        BaseDialog dialog(this);
        dialog.setText(
            QObject::tr("The report could not be written to %1.").arg(QDir::toNativeSeparators(path)));
        dialog.exec();
    }
}

void OperationReportDialog::retryFailed()
{
    const int operation = retryOperation();
    // Operation 0 stands for none, so no failed devices are looked up for it.
    const QList<MAC> devices = operation ? m_log->failedDevices(operation) : QList<MAC>();
    if (devices.isEmpty())
        return;
    qCDebug(lcMainWindow) << "retry of operation" << operation << "for" << devices.size() << "devices";
    // The dialog does not resend anything itself; the receiver of this signal does the retry.
    emit retryRequested(operation, devices);
}

void OperationReportDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Every row is rewritten as well, because the action and result texts come from tr when
        // showEntry builds them.
        ui->retranslateUi(this);
        // The actions and results follow the language too.
        for (int i = 0; i < ui->tableWidget_report->rowCount(); ++i)
            showEntry(i);
    }
    QDialog::changeEvent(event);
}

} // namespace norvex::regist
