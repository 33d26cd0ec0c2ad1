// Usage: forms_screenshots [output-folder]   (default: docs)
// Writes forms-single.png, forms-group.png and change-password.png, each grabbed with the
// application style sheet applied. The data shown is made up.

#include "apinfo.h"
#include "basesettingwidget.h"
#include "changepassworddialog.h"
#include "resourceinit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

using namespace norvex::regist;

namespace {

// Builds one device from made-up values; the address and the 64-bit number go through the
// constructor, and the remaining fields are assigned afterwards.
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

// Runs the event loop ten times with 20 ms pauses (about 200 ms in all) so a shown widget can lay
// out and paint before it is grabbed.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// The form sits in a padded frame as it does below the device table.
bool grabForm(const QString &path, bool group)
{
    QWidget frame;
    // The object name lets style sheet selectors written for widget_main match this frame.
    frame.setObjectName(QStringLiteral("widget_main"));
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *form = new BaseSettingWidget(&frame);
    layout->addWidget(form);
    if (group)
        form->setApInfo(APInfo(), true, true, false);
    else
        form->setApInfo(sampleDevice(), false, true, true);
    // The width is the form's maximum width plus the 12-pixel margins on each side (12 + 12 = 24);
    // the height is 541 plus the same 24.
    frame.resize(form->maximumWidth() + 24, 541 + 24);
    frame.show();
    settle();
    // The frame must be shown and settled before grab, or the picture can miss layout and
    // painting; the result is false when the file cannot be saved.
    return frame.grab().save(path);
}

bool grabChangePassword(const QString &path)
{
    ChangePasswordDialog dialog(QStringLiteral("example-pass"));
    // Fills the old-password field, found by its object name, so the picture shows a filled-in
    // dialog.
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))->setText(QStringLiteral("example-pass"));
    dialog.show();
    settle();
    return dialog.grab().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // never read the user's own settings
    // Resources are registered first so that the ":/" path below can be opened.
    initResources();
    QFile styleSheet(QStringLiteral(":/razeZI.qss"));
    // Without the style sheet the run still goes on and saves unstyled pictures.
    if (styleSheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    else
        QTextStream(stderr) << "style sheet :/razeZI.qss not found, grabbing unstyled\n";

    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    // Creates any missing folders on the path; the program exits with 1 before grabbing anything
    // if that fails.
    if (!out.exists() && !QDir().mkpath(out.absolutePath()))
        return 1;
    bool ok = grabForm(out.filePath(QStringLiteral("forms-single.png")), false);
    // The call comes before "&& ok" so every grab still runs after an earlier failure, while ok
    // stays false once any grab fails.
    ok = grabForm(out.filePath(QStringLiteral("forms-group.png")), true) && ok;
    ok = grabChangePassword(out.filePath(QStringLiteral("change-password.png"))) && ok;
    QTextStream(stdout) << (ok ? "screenshots written to " : "could not write to ") << out.absolutePath()
                        << '\n';
    return ok ? 0 : 1;
}
