// Shows the message dialog (in English and in Simplified Chinese) and the main window, and saves
// pictures of them for the documentation. Run it under a display, for example xvfb-run.

#include "application.h"
#include "basedialog.h"
#include "mainwidget.h"
#include "translatormanager.h"

#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

using namespace norvex::regist;

static bool save(QWidget *widget, const QString &path)
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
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
        dialog.show();
        ok = save(&dialog, out.filePath(shot.file)) && ok;
    }

    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
    app.showMainWindow();
    ok = save(app.mainWindow(), out.filePath(QStringLiteral("main-window.png"))) && ok;
    return ok ? 0 : 1;
}
