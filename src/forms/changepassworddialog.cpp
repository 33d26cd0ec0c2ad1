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
    if (event->button() == Qt::LeftButton) {
        m_dragPosition = event->pos();
        m_mousePressed = true;
    }
    event->ignore();
}

void ChangePasswordDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_mousePressed = false;
}

void ChangePasswordDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_mousePressed && isInTitleBar(event->pos()))
        move(frameGeometry().topLeft() + event->pos() - m_dragPosition);
}

bool ChangePasswordDialog::isInTitleBar(const QPoint &point) const
{
    const QRect r = ui->label_black->geometry();
    return r.x() < point.x() && point.x() < r.x() + r.width() && r.y() < point.y()
        && point.y() < r.y() + r.height();
}

} // namespace norvex::regist
