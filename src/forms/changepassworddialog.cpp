#include "changepassworddialog.h"

#include "buttonstyle.h"
#include "fieldchecks.h"
#include "passwordecho.h"
#include "ui_changepassworddialog.h"

#include <QMouseEvent>

namespace norvex::regist {

ChangePasswordDialog::ChangePasswordDialog(const QString &currentPassword, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChangePwdDialog)
    , m_oldPassword(currentPassword)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setButtonStyle(ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    addPasswordEchoToggle(ui->lineEdit_old);
    addPasswordEchoToggle(ui->lineEdit_new);
    // Enter in a field presses "OK", which is shown as the default; Escape cancels (QDialog).
    ui->pushButton_close->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_ok->setDefault(true);
    setStyleSheet(styleSheet()
        + QStringLiteral(
            "\n\nQPushButton:default\n{\nborder: 2px solid rgb(24,96,200);\nfont-weight: bold;\n}"));
    connect(ui->pushButton_ok, &QPushButton::clicked, this, &ChangePasswordDialog::onOkClicked);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QDialog::close);
}

ChangePasswordDialog::~ChangePasswordDialog()
{
    delete ui;
}

QString ChangePasswordDialog::oldPassword() const
{
    return m_oldPassword;
}

QString ChangePasswordDialog::newPassword() const
{
    return m_newPassword;
}

int ChangePasswordDialog::checkField(const QString &text, const QString &label)
{
    if (text.isEmpty())
        return showEmptyValueMessage(this, label);
    return checkPassword(text, label, this);
}

// The new password is checked before the old one; the first failure keeps the dialog open
// with what was typed.
void ChangePasswordDialog::onOkClicked()
{
    const QString typedNew = ui->lineEdit_new->text();
    if (checkField(typedNew, QObject::tr("New Password")) != CheckPassed)
        return;
    m_oldPassword = ui->lineEdit_old->text();
    if (checkField(m_oldPassword, QObject::tr("Original Password")) != CheckPassed)
        return;
    m_newPassword = typedNew;
    accept();
}

void ChangePasswordDialog::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
}

void ChangePasswordDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

// Only the empty part of the title band (label_black) drags the dialog.
void ChangePasswordDialog::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, ui->label_black->geometry());
}

} // namespace norvex::regist
