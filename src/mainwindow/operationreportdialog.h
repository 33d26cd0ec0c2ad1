#pragma once

#include "aptypes.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class operationReport;
}

namespace norvex::regist {

class OperationLog;
class UpgradeVerifier;

// The operations report: every device's result of every operation of the session, newest
// last, with "Export CSV…" and "Retry failed". Retrying is the window's business: the dialog
// names the operation (the one of the selected line, else the newest) and its failed devices.
// The actions and results are shown in the current language, and follow a switch.
class OperationReportDialog : public QDialog
{
    Q_OBJECT

public:
    // log and verifier are not owned and must outlive the dialog (verifier may be null).
    OperationReportDialog(OperationLog *log, UpgradeVerifier *verifier, QWidget *parent = nullptr);
    ~OperationReportDialog() override;

    // The operation "Retry failed" would send again; 0 when there is none.
    int retryOperation() const;

    // Tests: the next "Export CSV…" writes here instead of asking with a file dialog.
    static void setNextExportPath(const QString &path);

signals:
    void retryRequested(int operation, QList<norvex::regist::MAC> devices);

public slots:
    void exportCsv();
    void retryFailed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void reload();
    void appendEntry(int index);
    void showEntry(int index);
    void updateButtons();

    Ui::operationReport *ui;
    OperationLog *m_log;
};

} // namespace norvex::regist
