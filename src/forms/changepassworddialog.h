#pragma once

#include "titlebardrag.h"

#include <QDialog>
#include <QPoint>
#include <QString>

namespace Ui {
class ChangePwdDialog;
}

namespace norvex::regist {

// Asks for the device's present management password and a new one. exec() gives 1 once
// both passed their checks (oldPassword()/newPassword() then hold the typed texts) and 0
// for "Cancel", the close button or Escape. Both fields hide what is typed; an eye button
// in each shows it on demand.
class ChangePasswordDialog : public QDialog
{
public:
    explicit ChangePasswordDialog(const QString &currentPassword, QWidget *parent = nullptr);
    ~ChangePasswordDialog() override;

    QString oldPassword() const;
    QString newPassword() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void onOkClicked();
    // A password field: not empty, then the password rules.
    int checkField(const QString &text, const QString &label);

    Ui::ChangePwdDialog *ui;
    TitleBarDrag m_drag;
    QString m_oldPassword;
    QString m_newPassword;
};

} // namespace norvex::regist
