#include "basedialog.h"

#include "buttonstyle.h"
#include "formslog.h"
#include "ui_basedialog.h"

#include <QMouseEvent>
#include <QQueue>
#include <QScreen>

namespace norvex::regist {

namespace {
constexpr int kWidth = 360;
constexpr int kHeight = 240;
// Room the message has in a dialog of the usual size (title band, buttons and bottom band
// taken away), and the width it wraps at.
constexpr int kTextHeight = 145;
constexpr int kTextMargin = 20;

struct AnswerSeam
{
    QQueue<int> next;
    bool hasDefault = false;
    int defaultAnswer = 0;
    QStringList shown;
};

AnswerSeam &seam()
{
    static AnswerSeam s;
    return s;
}
} // namespace

BaseDialog::BaseDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::baseDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setButtonStyle(ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    ui->label_msg->setScaledContents(true);
    ui->label_msg->setWordWrap(true);
    ui->label_msg->setAlignment(Qt::AlignCenter);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QDialog::close);
    ui->pushButton_cancel->hide();

    // Enter presses the default button, and the user sees which one that is: "OK" unless the
    // focus is moved to "Cancel" (a focused button takes the default). Escape cancels (QDialog).
    ui->pushButton_close->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_ok->setDefault(true);
    ui->pushButton_ok->setFocus();
    setStyleSheet(styleSheet()
        + QStringLiteral(
            "\n\nQPushButton:default\n{\nborder: 2px solid rgb(24,96,200);\nfont-weight: bold;\n}"));
    setFixedSize(kWidth, kHeight);
}

BaseDialog::~BaseDialog()
{
    delete ui;
}

// A message longer than the usual few lines (a list of settings, of devices) makes the dialog
// taller rather than overflow, up to most of the screen.
void BaseDialog::setText(const QString &text)
{
    ui->label_msg->setText(text);
    const int needed = ui->label_msg->heightForWidth(kWidth - kTextMargin);
    int height = kHeight;
    if (needed > kTextHeight)
        height += needed - kTextHeight;
    if (const QScreen *screen = this->screen())
        height = qMin(height, qMax(kHeight, screen->availableGeometry().height() * 9 / 10));
    setFixedSize(kWidth, height);
}

QString BaseDialog::text() const
{
    return ui->label_msg->text();
}

void BaseDialog::setCancelVisible(bool visible)
{
    ui->pushButton_cancel->setVisible(visible);
}

int BaseDialog::exec()
{
    AnswerSeam &s = seam();
    if (!s.next.isEmpty() || s.hasDefault) {
        s.shown << text();
        const int answer = s.next.isEmpty() ? s.defaultAnswer : s.next.dequeue();
        qCDebug(lcForms) << "message answered without showing:" << answer;
        setResult(answer);
        return answer;
    }
    // A dialog shown for real is not recorded: the list is for tests, and it would only grow.
    return QDialog::exec();
}

void BaseDialog::setNextAnswer(int result)
{
    seam().next.enqueue(result);
}

void BaseDialog::setDefaultAnswer(int result)
{
    seam().hasDefault = true;
    seam().defaultAnswer = result;
}

void BaseDialog::clearDefaultAnswer()
{
    seam().hasDefault = false;
}

void BaseDialog::clearAnswers()
{
    seam().next.clear();
    seam().hasDefault = false;
}

QStringList BaseDialog::shownMessages()
{
    return seam().shown;
}

void BaseDialog::clearShownMessages()
{
    seam().shown.clear();
}

void BaseDialog::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
}

void BaseDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

// Only the empty part of the title band (label_black) drags the dialog.
void BaseDialog::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, ui->label_black->geometry());
}

} // namespace norvex::regist
