// The frame of the real main window (offscreen): column layout on resize, resize regions and
// cursors, double-click and button maximise, the About text, a language switch at run time,
// the names screen readers get, and closing, which stops the local web server.
//
// Constructing the window opens the communication center's sockets and starts the web server,
// so the test runs in a network namespace of its own (it re-runs itself under unshare -n).
#include "ap.h"
#include "apinfo.h"
#include "applicationidentity.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "clippedtexts.h"
#include "devicelist.h"
#include "devicetablemodel.h"
#include "devicetableview.h"
#include "mac.h"
#include "mainwidget.h"
#include "metatypes.h"
#include "privatenetwork.h"
#include "resourceinit.h"
#include "scancycle.h"
#include "translatormanager.h"
#include "webprocess.h"
#include "windowedges.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

using namespace norvex::regist;
using norvex::regist::testing::clippedTexts;

namespace {

const QString Copyright = QStringLiteral("Copyright (C) 2026 Pellwyn. All rights reserved.");

bool webServerAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 9001);
    return socket.waitForConnected(1000);
}

QString nativeName(const QString &code)
{
    return code == QLatin1String("en") ? QStringLiteral("English") : QLocale(code).nativeLanguageName();
}

// Three JSON devices (one on channel 0 on both bands, one on the newest firmware) and one
// version-1 device: every kind of row text a language switch must reach.
QMap<MAC, APInfo> jsonDevices()
{
    QMap<MAC, APInfo> devices;
    for (int i = 1; i <= 3; ++i) {
        APInfo info(QStringLiteral("10.1.0.%1").arg(i), 0x020100000000ULL + MAC(i), true);
        info.protocolType = 23;
        info.name = QStringLiteral("ap-%1").arg(i);
        info.ssid2g = QStringLiteral("net");
        info.channel2g = i == 1 ? 0 : 6;
        info.ssid5g = QStringLiteral("net-5");
        info.channel5g = i == 1 ? 0 : 44;
        info.csid = QStringLiteral("RQT201A");
        info.svn = 1000 + quint32(i);
        devices.insert(info.mac, info);
    }
    return devices;
}

QMap<MAC, APInfo> version1Devices()
{
    APInfo info(QStringLiteral("10.1.1.1"), 0x020200000001ULL, false);
    info.name = QStringLiteral("old");
    info.channel2g = 0;
    return { { info.mac, info } };
}

// Texts the table shows for a row: the channel cell and the update button (when it has one).
QString channelText(const DeviceTableView *table, int row)
{
    return table->model()->index(row, DeviceTableModel::ChannelColumn).data().toString();
}

QString buttonText(const DeviceTableView *table, int row)
{
    return table->model()
        ->index(row, DeviceTableModel::InfoColumn)
        .data(DeviceTableModel::UpdateButtonTextRole)
        .toString();
}

} // namespace

class TestMainWidget : public QObject
{
    Q_OBJECT

private:
    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // A point of the window given from its edges: a negative coordinate counts from the right
    // or bottom edge (-1 is the last pixel).
    QPoint fromEdges(const QPoint &p) const
    {
        return { p.x() < 0 ? m_window->width() + p.x() : p.x(),
            p.y() < 0 ? m_window->height() + p.y() : p.y() };
    }
    void moveMouse(const QPoint &pos);
    void verifyColumns(const QVector<int> &widths);
    void waitForState(bool maximized);
    bool maxButtonShowsRestore() const
    {
        return child<QPushButton>("pushButton_max")->styleSheet().contains(QLatin1String(":/restore.png"));
    }

    MainWidget *m_window = nullptr;
    QSize m_startSize;
    bool m_serverAvailable = false;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void columnWidthRule_data();
    void columnWidthRule();
    void windowLaysOutColumnsOnResize();
    void resizeRegionsAndCursors_data();
    void resizeRegionsAndCursors();
    void topRightCornerOutsideTheButtons();
    void arrowEverywhereWhileMaximised();
    void doubleClickOnTheBandTogglesMaximise_data();
    void doubleClickOnTheBandTogglesMaximise();
    void maxButtonImageFollowsTheState();
    void aboutText();
    void languageSwitchReachesEverything_data();
    void languageSwitchReachesEverything();
    void buttonsHaveAccessibleNames();
    void smallWindowKeepsEveryControlUsable_data();
    void smallWindowKeepsEveryControlUsable();
    // Last: it closes the window.
    void closingStopsTheWebServer();
};

void TestMainWidget::initTestCase()
{
    const QString reason = testing::privateNetworkSkipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the window opens sockets and starts the web server: ") + reason));
    QVERIFY(testing::enableLoopbackMulticast());
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    registerModelMetaTypes();
    ApplicationIdentity::apply();
    QFile sheet(QStringLiteral(":/razeZI.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    const QString bin = qEnvironmentVariable("TAVRINEL_BIN_DIR", QCoreApplication::applicationDirPath());
    const QString translations = QDir(bin).filePath(QStringLiteral("translations"));
    for (const char *file : { "Skeldra_de.qm", "Skeldra_zh_CN.qm" })
        QVERIFY2(
            QFile::exists(QDir(translations).filePath(QLatin1String(file))), "build the translations first");
    TranslatorManager::instance()->setTranslationsDir(translations);
    TranslatorManager::instance()->initialize();
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));

    // The window starts the web server of the folder beside this program.
    const QString web = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("webserver"));
    m_serverAvailable = QFileInfo(QDir(web).filePath(WebProcess::runtimeFileName())).isExecutable()
        && QFileInfo::exists(QDir(web).filePath(QStringLiteral("node_modules/forever/bin/forever")));
    QVERIFY2(!webServerAnswers(), "port 9001 is taken in this namespace before the window exists");

    BaseDialog::clearAnswers();
    BaseDialog::clearShownMessages();
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_startSize = m_window->size();

    // Rows of every kind, listed the way a collect pass lists them.
    m_window->deviceList()->rebuildFrom(jsonDevices(), version1Devices());
    emit m_window->scanCycle()->collected(false);
    QCOMPARE(m_window->tableView()->model()->rowCount(), 4);
}

void TestMainWidget::cleanupTestCase()
{
    if (m_window) {
        m_window->close();
        delete m_window;
    }
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
}

void TestMainWidget::moveMouse(const QPoint &pos)
{
    QMouseEvent move(
        QEvent::MouseMove, pos, m_window->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &move);
}

void TestMainWidget::waitForState(bool maximized)
{
    QTRY_COMPARE(m_window->isMaximized(), maximized);
    QCoreApplication::processEvents();
}

void TestMainWidget::columnWidthRule_data()
{
    QTest::addColumn<int>("tableWidth");
    QTest::addColumn<QVector<int>>("widths");
    // A = W - 180; a = 5A/21 and b = 4A/21, truncated; Device Info takes A - 2a - b - 20.
    QTest::newRow("880") << 880 << QVector<int> { 25, 25, 166, 133, 166, 70, 70, 215 };
    QTest::newRow("700, the table's minimum") << 700 << QVector<int> { 25, 25, 123, 99, 123, 70, 70, 155 };
    QTest::newRow("1201") << 1201 << QVector<int> { 25, 25, 243, 194, 243, 70, 70, 321 };
}

void TestMainWidget::columnWidthRule()
{
    QFETCH(int, tableWidth);
    QFETCH(QVector<int>, widths);
    QCOMPARE(WindowEdges::columnWidths(tableWidth), widths);
}

void TestMainWidget::windowLaysOutColumnsOnResize()
{
    DeviceTableView *table = m_window->tableView();
    // Grow the window until the table is 880 px wide.
    m_window->resize(m_window->width() + 880 - table->width(), m_window->height());
    QTRY_COMPARE(table->width(), 880);
    verifyColumns({ 25, 25, 166, 133, 166, 70, 70, 215 });

    // Any other size follows the same rule.
    m_window->resize(m_window->width() + 157, m_window->height() + 40);
    QTRY_COMPARE(table->width(), 880 + 157);
    verifyColumns(WindowEdges::columnWidths(table->width()));
    m_window->resize(m_startSize);
    QTRY_COMPARE(m_window->size(), m_startSize);
    verifyColumns(WindowEdges::columnWidths(table->width()));
}

// The first seven columns as the rule says; the last section stretches over what the rule
// keeps back for the scroll bar, so it is at least its width and ends at the viewport's edge.
void TestMainWidget::verifyColumns(const QVector<int> &widths)
{
    DeviceTableView *table = m_window->tableView();
    int total = 0;
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(table->columnWidth(column), widths.at(column));
        total += widths.at(column);
    }
    QVERIFY2(table->columnWidth(7) >= widths.at(7),
        qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(7)).arg(widths.at(7))));
    QCOMPARE(total + table->columnWidth(7), table->viewport()->width());
}

void TestMainWidget::resizeRegionsAndCursors_data()
{
    QTest::addColumn<QPoint>("point"); // from the edges, see fromEdges()
    QTest::addColumn<bool>("onButtons"); // x over the close button instead
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("cursor");
    const int hor = Qt::SizeHorCursor, ver = Qt::SizeVerCursor, fdiag = Qt::SizeFDiagCursor,
              bdiag = Qt::SizeBDiagCursor, arrow = Qt::ArrowCursor;
    QTest::newRow("left edge") << QPoint(0, 300) << false << 0 << hor;
    QTest::newRow("4 px from the left") << QPoint(4, 300) << false << 0 << hor;
    QTest::newRow("5 px from the left") << QPoint(5, 300) << false << 8 << arrow;
    QTest::newRow("right edge") << QPoint(-1, 300) << false << 2 << hor;
    QTest::newRow("4 px from the right") << QPoint(-4, 300) << false << 2 << hor;
    QTest::newRow("5 px from the right") << QPoint(-5, 300) << false << 8 << arrow;
    QTest::newRow("top edge") << QPoint(300, 0) << false << 1 << ver;
    QTest::newRow("4 px from the top") << QPoint(300, 4) << false << 1 << ver;
    QTest::newRow("5 px from the top") << QPoint(300, 5) << false << 8 << arrow;
    QTest::newRow("bottom edge") << QPoint(300, -1) << false << 3 << ver;
    QTest::newRow("4 px from the bottom") << QPoint(300, -4) << false << 3 << ver;
    QTest::newRow("5 px from the bottom") << QPoint(300, -5) << false << 8 << arrow;
    QTest::newRow("top-left corner") << QPoint(2, 2) << false << 4 << fdiag;
    QTest::newRow("bottom-right corner") << QPoint(-2, -2) << false << 6 << fdiag;
    QTest::newRow("bottom-left corner") << QPoint(2, -2) << false << 7 << bdiag;
    QTest::newRow("middle") << QPoint(400, 300) << false << 8 << arrow;
    // The title buttons fill the top-right corner: pressing them never resizes.
    QTest::newRow("top-right corner, on the buttons") << QPoint(-1, 0) << false << 8 << arrow;
    QTest::newRow("close button at the top edge") << QPoint(0, 0) << true << 8 << arrow;
    QTest::newRow("close button, 2 px down") << QPoint(0, 2) << true << 8 << arrow;
}

void TestMainWidget::resizeRegionsAndCursors()
{
    QFETCH(QPoint, point);
    QFETCH(bool, onButtons);
    QFETCH(int, region);
    QFETCH(int, cursor);
    QVERIFY(!m_window->isMaximized());
    QPoint p = fromEdges(point);
    if (onButtons) {
        const auto *close = child<QPushButton>("pushButton_close");
        p.setX(close->mapTo(m_window, close->rect().center()).x());
    }
    QCOMPARE(m_window->hitRegion(p), region);
    moveMouse(p);
    QCOMPARE(int(m_window->cursor().shape()), cursor);
}

void TestMainWidget::topRightCornerOutsideTheButtons()
{
    // In the window the buttons cover that corner; the rule itself still knows it.
    const QRect window(0, 0, 800, 600);
    const QRect buttons(600, 10, 100, 20);
    QCOMPARE(WindowEdges::hitRegion(window, buttons, QPoint(798, 1), 5), int(WindowEdges::TopRight));
    QCOMPARE(WindowEdges::cursorFor(WindowEdges::TopRight, false), Qt::SizeBDiagCursor);
    QCOMPARE(WindowEdges::hitRegion(window, buttons, QPoint(600, 10), 5), int(WindowEdges::None));
}

void TestMainWidget::arrowEverywhereWhileMaximised()
{
    m_window->showMaximized();
    waitForState(true);
    for (const QPoint &point : { QPoint(0, 300), QPoint(-1, 300), QPoint(300, 0), QPoint(300, -1),
             QPoint(0, 0), QPoint(-1, -1), QPoint(0, -1) }) {
        const QPoint p = fromEdges(point);
        QVERIFY(m_window->hitRegion(p) != WindowEdges::None); // still near an edge
        moveMouse(p);
        QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
    }
    m_window->showNormal();
    waitForState(false);
    moveMouse(QPoint(0, 300));
    QCOMPARE(m_window->cursor().shape(), Qt::SizeHorCursor);
}

void TestMainWidget::doubleClickOnTheBandTogglesMaximise_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("title") << QStringLiteral("label_title") << true;
    QTest::newRow("empty part of the band") << QStringLiteral("label_black") << true;
    QTest::newRow("logo") << QStringLiteral("label_logo") << false;
    QTest::newRow("working area") << QStringLiteral("widget_main") << false;
    QTest::newRow("Check All") << QStringLiteral("checkBox_checkAll") << false;
}

void TestMainWidget::doubleClickOnTheBandTogglesMaximise()
{
    QFETCH(QString, target);
    QFETCH(bool, toggles);
    QVERIFY(!m_window->isMaximized());
    auto *widget = m_window->findChild<QWidget *>(target);
    QVERIFY(widget);
    // The middle of the widget, or for the working area a point of its margin, where no child
    // takes the click.
    const QPoint at
        = target == QLatin1String("widget_main") ? QPoint(3, widget->height() / 2) : widget->rect().center();
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(m_window->isMaximized(), toggles);
    if (!toggles)
        return;
    QVERIFY(maxButtonShowsRestore());
    // Again: back to normal.
    widget = m_window->findChild<QWidget *>(target);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
    waitForState(false);
    QVERIFY(!maxButtonShowsRestore());
}

void TestMainWidget::maxButtonImageFollowsTheState()
{
    auto *max = child<QPushButton>("pushButton_max");
    QVERIFY(!maxButtonShowsRestore());
    max->click();
    waitForState(true);
    QVERIFY(maxButtonShowsRestore());
    max->click();
    waitForState(false);
    QVERIFY(!maxButtonShowsRestore());
    // Maximised by the system (not through the window's own controls).
    m_window->setWindowState(Qt::WindowMaximized);
    waitForState(true);
    QVERIFY(maxButtonShowsRestore());
    m_window->setWindowState(Qt::WindowNoState);
    waitForState(false);
    QVERIFY(!maxButtonShowsRestore());
    m_window->resize(m_startSize);
}

void TestMainWidget::aboutText()
{
    BaseDialog::clearShownMessages();
    BaseDialog::setNextAnswer(1);
    child<QPushButton>("pushButton_about")->click();
    QCOMPARE(BaseDialog::shownMessages(),
        QStringList { QStringLiteral("Tavrinel version: ") + ApplicationIdentity::applicationVersion()
            + QStringLiteral("\n\n") + Copyright + QStringLiteral("\n") });
}

void TestMainWidget::languageSwitchReachesEverything_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("back to en") << QStringLiteral("en");
}

void TestMainWidget::languageSwitchReachesEverything()
{
    QFETCH(QString, language);
    auto *languages = child<QComboBox>("comboBox_language");
    if (QTest::currentDataTag()
        == QLatin1String("de")) // the first switch: the box showed the language in force
        QCOMPARE(languages->currentText(), QStringLiteral("English"));
    languages->setCurrentText(nativeName(language));
    QCoreApplication::processEvents();
    auto tr = [](const char *text) { return QCoreApplication::translate("QObject", text); };
    // The translation is really in force (not the English fallback).
    QCOMPARE(tr("Scan Devices") == QLatin1String("Scan Devices"), language == QLatin1String("en"));

    QCOMPARE(child<QPushButton>("pushButton_scan")->text(), tr("Scan Devices"));
    QCOMPARE(child<QPushButton>("pushButton_reboot")->text(), tr("Reboot Device"));
    QCOMPARE(child<QPushButton>("pushButton_reset")->text(), tr("Restore Factory"));
    QCOMPARE(child<QPushButton>("pushButton_update")->text(), tr("Update Firmware"));
    QCOMPARE(child<QCheckBox>("checkBox_checkAll")->text(), tr("Check All"));
    QCOMPARE(child<QLabel>("label_title")->text(), tr("Tavrinel of fast version"));

    DeviceTableView *table = m_window->tableView();
    const QStringList header { QStringLiteral("ID"), QString(), tr("AP Name"), QStringLiteral("IP"),
        QStringLiteral("MAC"), tr("Channel"), tr("Client"), tr("Device Info") };
    for (int column = 0; column < 8; ++column)
        QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(), header.at(column));

    // Every row: "Auto" for channel 0, the update button's text where the row has one.
    int autoCells = 0;
    int buttons = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const MAC mac = table->macAt(row);
        const APInfo info = m_window->deviceList()->ap(mac)->info();
        if (info.channel2g == 0) {
            QVERIFY2(channelText(table, row).startsWith(tr("Auto")), qPrintable(channelText(table, row)));
            ++autoCells;
        }
        if (m_window->tableModel()->hasUpdateButton(mac)) {
            QCOMPARE(buttonText(table, row), tr("Update Firmware"));
            ++buttons;
        }
    }
    QCOMPARE(autoCells, 2); // the JSON device on channel 0 and the version-1 device

    // A failed row names its failure in the language now in force, though the list was made
    // before the switch.
    const QSharedPointer<AP> failed = m_window->deviceList()->ap(table->macAt(0));
    if (failed->lastResult() == Success) {
        failed->startAction(QuickSetting);
        failed->onAPReturnAction(QuickSetting, PasswordError);
    }
    QCOMPARE(table->model()->index(0, DeviceTableModel::NameColumn).data(Qt::ToolTipRole).toString(),
        tr("Password error!"));
    QCOMPARE(table->model()->index(0, DeviceTableModel::CheckColumn).data(Qt::AccessibleTextRole).toString(),
        tr("Select %1").arg(table->model()->index(0, DeviceTableModel::NameColumn).data().toString()));
    QVERIFY(buttons >= 2);
    QCOMPARE(channelText(table, 0), tr("Auto") + QStringLiteral("/") + tr("Auto"));

    // Nothing the switch changed is cut off, at the size the window starts with.
    m_window->resize(m_startSize);
    QCoreApplication::processEvents();
    const QStringList clipped = clippedTexts(m_window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestMainWidget::buttonsHaveAccessibleNames()
{
    for (const char *name : { "pushButton_scan", "pushButton_reboot", "pushButton_reset", "pushButton_update",
             "checkBox_checkAll", "pushButton_about", "pushButton_min", "pushButton_max", "pushButton_close",
             "comboBox_language" }) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child<QWidget>(name));
        QVERIFY2(iface, name);
        QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), name);
        QVERIFY2(iface->actionInterface() || iface->role() == QAccessible::ComboBox, name);
    }
    // The title buttons show pictures only: their names are their own, not empty captions.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(child<QWidget>("pushButton_close"))->text(QAccessible::Name),
        QCoreApplication::translate("QObject", "Close"));
}

void TestMainWidget::smallWindowKeepsEveryControlUsable_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QString>("formStyle"); // taller controls, as other fonts or styles make them
    QTest::newRow("1000 x 650") << QSize(1000, 650) << QString();
    QTest::newRow("900 x 620") << QSize(900, 620) << QString();
    QTest::newRow("as small as it goes") << QSize(1, 1) << QString();
    QTest::newRow("taller controls") << QSize(1000, 650)
                                     << QStringLiteral("QLabel, QLineEdit, QComboBox { min-height: 32px; }");
}

// However small the window is made, the form's controls keep their room (nothing slides under
// the brand picture), the batch buttons stay whole, and the device information with its update
// button is not cut.
void TestMainWidget::smallWindowKeepsEveryControlUsable()
{
    QFETCH(QSize, asked);
    QFETCH(QString, formStyle);
    QWidget *form = m_window->settingWidget();
    form->setStyleSheet(formStyle);
    const auto plainStyle = qScopeGuard([form] { form->setStyleSheet(QString()); });
    m_window->showNormal();
    waitForState(false);
    m_window->resize(asked);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), asked.expandedTo(m_window->minimumSize()));
    QVERIFY(m_window->minimumWidth() > 0 && m_window->minimumHeight() > 0);

    const QRect brand = child<QLabel>("label_brand")->geometry();
    const QRect formArea = form->geometry();
    QVERIFY2(!formArea.intersects(brand), "the brand picture overlaps the form");
    // The form's rows have all the room they ask for.
    QVERIFY2(form->height() >= form->layout()->minimumSize().height(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(form->height()).arg(form->layout()->minimumSize().height())));
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")) || w->parentWidget() != form)
            continue;
        const QString what = w->objectName();
        QVERIFY2(form->rect().contains(w->geometry()), qPrintable(what + QStringLiteral(" leaves the form")));
        QVERIFY2(w->height() >= qMax(w->minimumSizeHint().height(), w->minimumHeight()),
            qPrintable(what + QStringLiteral(" squeezed")));
    }
    const QRect table = m_window->tableView()->geometry();
    for (const char *name : { "checkBox_checkAll", "pushButton_scan", "pushButton_reboot", "pushButton_reset",
             "pushButton_update" }) {
        QWidget *w = child<QWidget>(name);
        QVERIFY2(w->width() >= w->minimumSizeHint().width(), name);
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), name);
    }
    QVERIFY(!table.isEmpty());
    const QString update = QCoreApplication::translate("QObject", "Update Firmware");
    const int infoWidth = m_window->tableView()->columnWidth(7);
    QVERIFY2(infoWidth >= m_window->fontMetrics().horizontalAdvance(update) + 20,
        qPrintable(QString::number(infoWidth)));
    const QStringList clipped = clippedTexts(m_window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    m_window->resize(m_startSize);
    QCoreApplication::processEvents();
}

void TestMainWidget::closingStopsTheWebServer()
{
    if (!m_serverAvailable)
        QSKIP("no node.js runtime or forever in <bin>/webserver: run scripts/setup, then build "
              "tavrinel_webserver");
    // Started by the constructor; node takes a moment to listen.
    QTRY_VERIFY_WITH_TIMEOUT(webServerAnswers(), 30000);
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!webServerAnswers(), 10000);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestMainWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwidget.moc"
