#include "mainwidget.h"

#include "basedialog.h"
#include "buttonstyle.h"
#include "constants.h"
#include "switchlanguagecomobobox.h"
#include "ui_mainwidget.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace norvex::regist {

namespace {
const QString kCopyright = QStringLiteral("Copyright (C) Pellwyn. All rights reserved.");

QString maxButtonImage(bool maximized)
{
    return maximized ? QStringLiteral(":/restore.png") : QStringLiteral(":/maxmize.png");
}
} // namespace

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::mainWindow)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_maximized = windowState() == Qt::WindowMaximized;
    setButtonStyle(ui->pushButton_min, QStringLiteral(":/minmize.png"), 3);
    setButtonStyle(ui->pushButton_max, maxButtonImage(m_maximized), 3);
    setButtonStyle(ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    setButtonStyle(ui->pushButton_about, QStringLiteral(":/help.png"), 3);
    new SwitchLanguageComoboBox(ui->comboBox_language, this);
    connect(ui->pushButton_min, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->pushButton_max, &QPushButton::clicked, this, &MainWidget::onMaxButtonClicked);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->pushButton_about, &QPushButton::clicked, this, &MainWidget::showAboutDialog);
}

MainWidget::~MainWidget()
{
    delete ui;
}

void MainWidget::onMaxButtonClicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWidget::showAboutDialog()
{
    BaseDialog dialog(this);
    dialog.setText(QStringLiteral("%1 %2: %3\n\n%4\n")
                       .arg(QCoreApplication::applicationName(), QObject::tr("version"),
                            QCoreApplication::applicationVersion(), kCopyright));
    dialog.exec();
}

void MainWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
}

void MainWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

void MainWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QRect band(ui->label_title->mapTo(this, QPoint(0, 0)),
                         ui->label_black->mapTo(this, ui->label_black->rect().bottomRight()));
        const QPoint p = event->pos();
        if (band.left() < p.x() && p.x() < band.right() && band.top() < p.y() && p.y() < band.bottom())
            setWindowState(windowState() == Qt::WindowMaximized ? Qt::WindowNoState : Qt::WindowMaximized);
    }
    event->ignore();
}

void MainWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, titleArea());
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool maximized = windowState() == Qt::WindowMaximized;
    if (maximized != m_maximized) {
        setButtonStyle(ui->pushButton_max, maxButtonImage(maximized), 3);
        m_maximized = !m_maximized;
    }
}

void MainWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateTexts();
    QWidget::changeEvent(event);
}

// The title and the empty part of the band, less the edge margin: the window is dragged from here.
QRect MainWidget::titleArea() const
{
    const QRect title = ui->label_title->geometry();
    const QRect black = ui->label_black->geometry();
    const QPoint topLeft(title.x() + m_edgeMargin, title.y() + m_edgeMargin);
    return QRect(topLeft.x(), topLeft.y(), black.x() - m_edgeMargin + black.width() - topLeft.x(),
                 black.height() - topLeft.y());
}

void MainWidget::retranslateTexts()
{
    ui->label_title->setText(QObject::tr("Tavrinel of fast version"));
    ui->pushButton_scan->setText(QObject::tr("Scan Devices"));
    ui->pushButton_reboot->setText(QObject::tr("Reboot Device"));
    ui->pushButton_reset->setText(QObject::tr("Restore Factory"));
    ui->pushButton_update->setText(QObject::tr("Update Firmware"));
    ui->checkBox_checkAll->setText(QObject::tr("Check All"));
}

} // namespace norvex::regist
