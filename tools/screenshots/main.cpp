// Pictures for the documentation, grabbed with the application's own style sheet and
// translations. The data shown is made up.
//
//   bin/tavrinel_screenshots <output folder>
//       the message dialog (English and Simplified Chinese), the settings form (one device and a
//       group; one device again in Simplified Chinese, reached by a language switch at run time)
//       and the change-password dialog. Run it under a display, for example:
//       xvfb-run -a -s "-screen 0 1280x800x24" bin/tavrinel_screenshots docs
//   bin/tavrinel_screenshots --main-window <output folder>
//       the main window after a scan, in English and after a switch to Simplified Chinese. The
//       window opens sockets and scans, so this runs only inside the network namespaces of
//       scripts/demo, in front of its simulated access points: scripts/demo --screenshots docs
#include "apinfo.h"
#include "application.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "changepassworddialog.h"
#include "devicetableview.h"
#include "mainwidget.h"
#include "networkinterfacesmanager.h"
#include "scancycle.h"
#include "translatormanager.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace norvex::regist;

namespace {

APInfo sampleDevice()
{
    APInfo info(QStringLiteral("192.168.10.20"), 0x0011223344AAULL, true);
    info.name = QStringLiteral("Lobby-AP");
    info.password = QStringLiteral("example-pass");
    info.mask = QStringLiteral("255.255.255.0");
    info.gateway = QStringLiteral("192.168.10.1");
    info.ssid2g = QStringLiteral("Guest");
    info.key2g = QStringLiteral("guest-key-24");
    info.security2g = 2;
    info.has2g = true;
    info.channel2g = 6;
    info.txPower2g = 75;
    info.ssid5g = QStringLiteral("Guest-5G");
    info.key5g = QStringLiteral("guest-key-5");
    info.security5g = 2;
    info.has5g = true;
    info.channel5g = 157;
    info.txPower5g = 100;
    info.schdReboot = 3;
    return info;
}

// Shows widget, lets it lay out and paint, and saves a picture of it.
bool save(QWidget *widget, const QString &path)
{
    widget->show();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The form sits in a padded frame as it does beside the device table. With switchTo, the form
// is built in the language in force and then follows a switch to that language at run time.
bool saveForm(const QString &path, bool group, const QString &switchTo = QString())
{
    QWidget frame;
    frame.setObjectName(QStringLiteral("widget_main"));
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *form = new BaseSettingWidget(&frame);
    layout->addWidget(form);
    if (group)
        form->setApInfo(APInfo(), true, true, false);
    else
        form->setApInfo(sampleDevice(), false, true, true);
    frame.resize(form->maximumWidth() + 24, 541 + 24);
    if (!switchTo.isEmpty()) {
        frame.show();
        QCoreApplication::processEvents();
        TranslatorManager::instance()->switchLanguage(switchTo);
        form->retranslate(); // as the main window does on a language change
    }
    return save(&frame, path);
}

// Keeps the event loop running until done() holds or ms have passed.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The main window as a user sees it after "Scan Devices": the devices of scripts/demo listed
// (version-1 devices with the CSID they report), the first one in the form. Then the same
// window after a switch to Simplified Chinese through its own language box.
bool saveMainWindows(Application &app, const QDir &out, const QString &chinese)
{
    if (qEnvironmentVariableIsEmpty("TAVRINEL_NETNS_TOOL")) {
        std::fprintf(stderr,
            "--main-window runs inside scripts/demo's network namespaces only: "
            "scripts/demo --screenshots\n");
        return false;
    }
    app.showMainWindow();
    MainWidget *window = app.mainWindow();
    window->resize(1180, 700);
    auto *languages = window->findChild<QComboBox *>(QStringLiteral("comboBox_language"));
    languages->setCurrentText(QStringLiteral("English"));
    if (!waitFor([window] { return window->networkManager()->currentInterface().isValid(); }, 10000)) {
        std::fprintf(stderr, "no network adapter in the demo namespace\n");
        return false;
    }
    waitFor([] { return false; }, 1500); // the sockets settle on the adapter
    bool collected = false;
    QObject::connect(window->scanCycle(), &ScanCycle::collected, window, [&collected] { collected = true; });
    window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
    if (!waitFor([&collected] { return collected; }, window->scanCycle()->collectIntervalMs() + 5000)) {
        std::fprintf(stderr, "the scan was not collected\n");
        return false;
    }
    waitFor([] { return false; }, 1500); // the version-1 devices' CSID replies
    const int rows = window->tableView()->model()->rowCount();
    std::printf("listed %d devices\n", rows);
    bool ok = rows > 0 && save(window, out.filePath(QStringLiteral("main-window.png")));
    languages->setCurrentText(chinese);
    ok = save(window, out.filePath(QStringLiteral("main-window-zh_CN.png"))) && ok;
    languages->setCurrentText(QStringLiteral("English"));
    window->close();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true); // never read or write the user's own settings
    Application app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool mainWindow = arguments.removeAll(QStringLiteral("--main-window")) > 0;
    const QDir out(arguments.isEmpty() ? QStringLiteral("docs") : arguments.first());
    if (!out.exists() && !QDir().mkpath(out.absolutePath()))
        return 1;
    const QString chinese = QLocale(QStringLiteral("zh_CN")).nativeLanguageName();
    if (mainWindow)
        return saveMainWindows(app, out, chinese) ? 0 : 1;
    bool ok = true;

    const struct
    {
        QString language;
        QString file;
    } shots[] = { { QStringLiteral("English"), QStringLiteral("message-dialog-en.png") },
        { chinese, QStringLiteral("message-dialog-zh_CN.png") } };
    for (const auto &shot : shots) {
        TranslatorManager::instance()->switchLanguage(shot.language);
        BaseDialog dialog(nullptr);
        dialog.setText(QObject::tr("There is already a program running!"));
        dialog.setCancelVisible(true);
        ok = save(&dialog, out.filePath(shot.file)) && ok;
    }
    // The forms are built in English; the Chinese one is reached by a switch of its own.
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));

    ok = saveForm(out.filePath(QStringLiteral("forms-single.png")), false) && ok;
    ok = saveForm(out.filePath(QStringLiteral("forms-group.png")), true) && ok;

    ok = saveForm(out.filePath(QStringLiteral("forms-single-zh_CN.png")), false, chinese) && ok;
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
    ChangePasswordDialog changePassword(QStringLiteral("example-pass"));
    changePassword.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))
        ->setText(QStringLiteral("example-pass"));
    ok = save(&changePassword, out.filePath(QStringLiteral("change-password.png"))) && ok;
    return ok ? 0 : 1;
}
