// Closing the window while devices still download firmware from its web server: the user is
// asked first, and only a yes stops the server. The window and its web server run in a network
// namespace of this test's own.

#include "applicationidentity.h"
#include "basedialog.h"
#include "firmwarefolder.h"
#include "mainwidget.h"
#include "metatypes.h"
#include "privatenetwork.h"
#include "resourceinit.h"
#include "webprocess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtTest>

using namespace norvex::regist;

namespace {

bool portAccepts()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, 9001);
    return socket.waitForConnected(500);
}

const QString bigName = QStringLiteral("X_RQT2F1A_a_b_c_d_e_V1.0.7_f_g_Stable.web");

} // namespace

class TestClosing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingDuringDownloadsAsksFirst();
    void cleanupTestCase();

private:
    MainWidget *m_window = nullptr;
    QString m_bigFile;
};

void TestClosing::initTestCase()
{
    const QString reason = testing::privateNetworkSkipReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a private network namespace for port 9001: ") + reason));
    const QString bin = QCoreApplication::applicationDirPath();
    const QString web = QDir(bin).filePath(QStringLiteral("webserver"));
    if (!QFileInfo(QDir(web).filePath(WebProcess::runtimeFileName())).isExecutable()
        || !QFileInfo::exists(QDir(web).filePath(QStringLiteral("node_modules/forever/bin/forever"))))
        QSKIP("the web application has no runtime or no node_modules: run scripts/setup, then build "
              "tavrinel_webserver");
    initResources();
    registerModelMetaTypes();
    ApplicationIdentity::apply();
    QVERIFY2(!portAccepts(), "port 9001 is taken in this namespace before the window exists");

    // A file far larger than what a loopback connection buffers (sparse: it takes no room).
    m_bigFile = QDir(FirmwareFolder::locate(bin)).filePath(bigName);
    QFile big(m_bigFile);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(256) * 1024 * 1024));
    big.close();

    BaseDialog::clearShownMessages();
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->webProcess()->lastStatus().answer == WebServerStatus::Own, 30000);
}

void TestClosing::closingDuringDownloadsAsksFirst()
{
    // A device that takes its time over its download.
    QTcpSocket device;
    device.setReadBufferSize(16 * 1024);
    device.connectToHost(QHostAddress::LocalHost, 9001);
    QVERIFY(device.waitForConnected(3000));
    device.write("GET /firmwares/self/" + bigName.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\n\r\n");
    QVERIFY(device.waitForReadyRead(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->webProcess()->lastStatus().transfers, 1, 10000);

    const QString question = QObject::tr("Devices are still downloading firmware (%1 downloads in progress). "
                                         "Closing stops the download server: those devices will not be "
                                         "upgraded.\nClose anyway?")
                                 .arg(1);
    // No: the window stays, and so do the server and the download.
    BaseDialog::clearShownMessages();
    BaseDialog::setNextAnswer(0);
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(BaseDialog::shownMessages(), QStringList { question });
    QVERIFY(portAccepts());
    QCOMPARE(device.state(), QAbstractSocket::ConnectedState);

    // Yes: closed as usual, the server stopped.
    BaseDialog::clearShownMessages();
    BaseDialog::setNextAnswer(1);
    QVERIFY(m_window->close());
    QCOMPARE(BaseDialog::shownMessages(), QStringList { question });
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(), 3000);
    device.abort();
    // And it stays stopped: the window's watch does not bring it back.
    QTest::qWait(WebProcess::watchIntervalMs * 3 + 1000);
    QVERIFY(!portAccepts());
}

void TestClosing::cleanupTestCase()
{
    if (m_window) {
        if (m_window->isVisible()) {
            BaseDialog::setDefaultAnswer(1);
            m_window->close();
        }
        delete m_window;
    }
    if (!m_bigFile.isEmpty())
        QFile::remove(m_bigFile);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    if (testing::runInPrivateNetwork(&exitCode))
        return exitCode;
    TestClosing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closing.moc"
