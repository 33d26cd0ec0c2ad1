// Pictures for the documentation, grabbed with the application's own style sheet and
// translations: the message dialog (English and Simplified Chinese), the main window, the
// settings form (one device and a group; one device again in Simplified Chinese, reached by a
// language switch at run time) and the change-password dialog. The data shown is made up. Run
// it under a display, for example:
//   xvfb-run -a -s "-screen 0 1280x800x24" bin/tavrinel_screenshots docs

#include "apinfo.h"
#include "application.h"
#include "basedialog.h"
#include "basesettingwidget.h"
#include "changepassworddialog.h"
#include "mainwidget.h"
#include "translatormanager.h"

#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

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

} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true); // never read or write the user's own settings
    Application app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    if (!out.exists() && !QDir().mkpath(out.absolutePath()))
        return 1;
    bool ok = true;

    const QString chinese = QLocale(QStringLiteral("zh_CN")).nativeLanguageName();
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

    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
    app.showMainWindow();
    ok = save(app.mainWindow(), out.filePath(QStringLiteral("main-window.png"))) && ok;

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
