#include "mainwidget.h"

#include "basedialog.h"
#include "basesettingwidget.h"
#include "buttonstyle.h"
#include "communicationcenter.h"
#include "devicelist.h"
#include "devicetableview.h"
#include "firmwaremanager.h"
#include "mainwindowlog.h"
#include "networkinterfacesmanager.h"
#include "operationprogresspanel.h"
#include "scancycle.h"
#include "scanstatusline.h"
#include "switchlanguagecomobobox.h"
#include "ui_mainwidget.h"
#include "windowedges.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QSpacerItem>

namespace norvex::regist {

namespace {
// The narrowest the "Device Info" column may get: its text and the update button fit.
constexpr int kMinDeviceInfoWidth = 160;

// The narrowest table whose columns (as the resize rule lays them out) leave "Device Info"
// its minimum.
int minimumTableWidth()
{
    int width = 180;
    while (WindowEdges::columnWidths(width).constLast() < kMinDeviceInfoWidth)
        ++width;
    return width;
}

const QString kCopyright = QStringLiteral("Copyright (C) 2026 Pellwyn. All rights reserved.");

QString maxButtonImage(bool maximized)
{
    return maximized ? QStringLiteral(":/restore.png") : QStringLiteral(":/maxmize.png");
}
} // namespace

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::mainWindow)
{
    m_networkManager = new NetworkInterfacesManager(this);
    m_firmwareManager = new FirmwareManager(this);
    m_center = CommunicationCenter::instance();
    // In every-adapter mode each scan takes the adapters that qualify at that moment.
    m_center->setAdapterProvider([this] { return m_networkManager->qualifyingInterfaces(); });
    m_devices = new DeviceList(m_center, m_firmwareManager, this);
    m_scanCycle = new ScanCycle(m_center, m_devices, this);

    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // Settings side: the form, a spacer and the brand picture.
    m_settingWidget = new BaseSettingWidget(ui->widget_main);
    ui->verticalLayout->addWidget(m_settingWidget);
    ui->verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Preferred));
    auto *brand = new QLabel(ui->widget_main);
    brand->setObjectName(QStringLiteral("label_brand"));
    brand->setFixedSize(300, 96);
    brand->setStyleSheet(QStringLiteral("QLabel{\nborder-image: url(:/Mirelo.png);}"));
    ui->verticalLayout->addWidget(brand);
    m_settingWidget->show();
    brand->show();
    connect(m_settingWidget, &BaseSettingWidget::apNameChanged, this, &MainWidget::onApNameChanged);

    // Title band.
    m_maximized = windowState() == Qt::WindowMaximized;
    setButtonStyle(ui->pushButton_min, QStringLiteral(":/minmize.png"), 3);
    setButtonStyle(ui->pushButton_max, maxButtonImage(m_maximized), 3);
    setButtonStyle(ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    setButtonStyle(ui->pushButton_about, QStringLiteral(":/help.png"), 3);
    new SwitchLanguageComoboBox(ui->comboBox_language, this);
    nameTitleButtons();
    connect(ui->pushButton_min, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->pushButton_max, &QPushButton::clicked, this, &MainWidget::onMaxButtonClicked);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->pushButton_about, &QPushButton::clicked, this, &MainWidget::showAboutDialog);

    // Table.
    setUpTable();
    ui->gridLayout->addWidget(m_tableView, 0, 0, 1, 1);
    auto *statusLine = new ScanStatusLine(m_center, m_devices, ui->widget_main);
    statusLine->followScans(m_scanCycle);
    ui->gridLayout->addWidget(statusLine, ui->gridLayout->rowCount(), 0);

    // Buttons.
    connect(ui->pushButton_scan, &QPushButton::clicked, this, &MainWidget::onScanAllAp);
    // F5 scans, as the button does (and not while the button is unavailable).
    auto *scanKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(scanKey, &QShortcut::activated, this, [this] {
        if (ui->pushButton_scan->isEnabled())
            onScanAllAp();
    });
    setUpReport();

    // The scan cycle tells the window when to save its view and when the list is new.
    connect(m_scanCycle, &ScanCycle::aboutToCollect, this, &MainWidget::onAboutToCollect);
    connect(m_scanCycle, &ScanCycle::collected, this, &MainWidget::onCollected);

    // Reboot, restore, upgrade, settings and password changes; the progress line under the table.
    setUpOperations();

    // The table never gets so narrow that the device information and its update button are
    // cut; with the form's own minimum the layout gives the window the smallest usable size.
    m_tableView->setMinimumWidth(minimumTableWidth());

    m_firmwareManager->refresh();
    if (!m_center->init())
        qCWarning(lcMainWindow) << "[open sockets failed.]";
    connect(m_center, &CommunicationCenter::updateCSIDSvn, this, &MainWidget::onUpdateCSIDSvn);
    connect(m_networkManager, &NetworkInterfacesManager::currentNetworkInterfaceChanged, this,
        &MainWidget::onCurrentNetworkInterfaceChanged);
    // A server of an earlier run that was not stopped is ended first; the watch keeps the
    // server's status at hand for the upgrades and restarts a server that stopped answering.
    m_webProcess.startFresh();
    m_webProcess.watch();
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
                       .arg(QCoreApplication::applicationName())
                       .arg(QObject::tr("version"))
                       .arg(QCoreApplication::applicationVersion())
                       .arg(kCopyright));
    dialog.exec();
}

int MainWidget::hitRegion(const QPoint &point) const
{
    return WindowEdges::hitRegion(rect(), ui->horizontalLayout->geometry(), point, m_edgeMargin);
}

// The title and the empty part of the band, less the edge margin: the window is dragged from here.
bool MainWidget::isInTitleArea(const QPoint &point) const
{
    const QRect title = ui->label_title->geometry();
    const QRect black = ui->label_black->geometry();
    const int left = title.x() + m_edgeMargin;
    const int top = title.y() + m_edgeMargin;
    const int right = black.x() - m_edgeMargin + black.width();
    const int bottom = black.height();
    return left < point.x() && point.x() < right && top < point.y() && point.y() < bottom;
}

void MainWidget::updateCursor(int region)
{
    setCursor(WindowEdges::cursorFor(region, isMaximized()));
}

void MainWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragPosition = event->pos();
        m_mousePressed = true;
    }
    event->ignore();
}

void MainWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_mousePressed = false;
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
    updateCursor(hitRegion(event->pos()));
    if (!m_mousePressed)
        return;
    if (isInTitleArea(event->pos())) {
        move(frameGeometry().topLeft() + event->pos() - m_dragPosition);
        return;
    }
    const int region = hitRegion(m_dragPosition);
    if (region == WindowEdges::None)
        return;
    const QPoint delta = event->globalPos() - mapToGlobal(m_dragPosition);
    setGeometry(WindowEdges::resized(geometry(), region, delta));
    m_dragPosition = event->pos();
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
    const bool maximized = windowState() == Qt::WindowMaximized;
    if (maximized != m_maximized) {
        setButtonStyle(ui->pushButton_max, maxButtonImage(maximized), 3);
        m_maximized = !m_maximized;
    }
}

void MainWidget::layoutColumns()
{
    if (!m_tableView)
        return;
    const QVector<int> widths = WindowEdges::columnWidths(m_tableView->width());
    for (int column = 0; column < widths.size(); ++column)
        m_tableView->setColumnWidth(column, widths.at(column));
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    // Devices still downloading lose their firmware when the server stops: the user decides.
    // (Not when the system ends the program: nobody may be there to answer.)
    const WebServerStatus server = m_webProcess.lastStatus();
    if (!m_closingWithoutQuestions && server.answer == WebServerStatus::Own && server.transfers > 0
        && m_webProcess.lastStatusAgeMs() >= 0 && m_webProcess.lastStatusAgeMs() <= WebProcess::statusMaxAgeMs) {
        const QString question = QObject::tr("Devices are still downloading firmware (%1 downloads in "
                                             "progress). Closing stops the download server: those "
                                             "devices will not be upgraded.\nClose anyway?")
                                     .arg(server.transfers);
        if (confirm(question) != 1) {
            event->ignore();
            return;
        }
    }
    m_scanCycle->stop();
    m_webProcess.stopServer();
    event->accept();
}

void MainWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateTexts();
        retranslateReport();
        m_settingWidget->retranslate();
        // The header and every row's texts (made when shown) in the new language.
        retranslateHeader();
    }
    QWidget::changeEvent(event);
}

void MainWidget::retranslateTexts()
{
    ui->label_title->setText(QObject::tr("Tavrinel of fast version"));
    ui->pushButton_scan->setText(QObject::tr("Scan Devices"));
    ui->pushButton_reboot->setText(QObject::tr("Reboot Device"));
    ui->pushButton_reset->setText(QObject::tr("Restore Factory"));
    ui->pushButton_update->setText(QObject::tr("Update Firmware"));
    ui->checkBox_checkAll->setText(QObject::tr("Check All"));
    nameTitleButtons();
    if (m_progressPanel)
        m_progressPanel->refresh();
}

// The title buttons show pictures only; screen readers get their names, from the start (the
// language change that re-sets them does not come when the tool starts in English).
void MainWidget::nameTitleButtons()
{
    ui->pushButton_about->setAccessibleName(QObject::tr("About"));
    ui->pushButton_min->setAccessibleName(QObject::tr("Minimize"));
    ui->pushButton_max->setAccessibleName(QObject::tr("Maximize"));
    ui->pushButton_close->setAccessibleName(QObject::tr("Close"));
    ui->comboBox_language->setAccessibleName(QObject::tr("Language"));
}

void MainWidget::retranslateHeader()
{
    m_tableView->retranslateHeader();
}

} // namespace norvex::regist
