// Runs the program's real start-up with every message dialog answered at once, and prints what
// the tests need to see: "ready" with the identity once the event loop is about to start, and
// the exit code and the messages shown when it ends. --quit-after MS ends the event loop.

#include "application.h"
#include "basedialog.h"
#include "mainwidget.h"
#include "startup.h"
#include "translatormanager.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>

#include <cstdio>

using namespace norvex::regist;

static void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    int quitAfter = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--quit-after") == 0)
            quitAfter = QByteArray(argv[i + 1]).toInt();
    }
    BaseDialog::setDefaultAnswer(1);

    const int code = runApplication(argc, argv, [quitAfter](Application &app) {
        MainWidget *window = app.mainWindow();
        const auto *title = window ? window->findChild<QLabel *>(QStringLiteral("label_title")) : nullptr;
        say(QStringLiteral("domain=") + QCoreApplication::organizationDomain());
        say(QStringLiteral("organization=") + QCoreApplication::organizationName());
        say(QStringLiteral("application=") + QCoreApplication::applicationName());
        say(QStringLiteral("version=") + QCoreApplication::applicationVersion());
        say(QStringLiteral("icon=") + (QApplication::windowIcon().availableSizes().isEmpty() ? QStringLiteral("null") : QStringLiteral("set")));
        say(QStringLiteral("stylesheet=") + QString::number(app.styleSheet().size()));
        say(QStringLiteral("translations=") + TranslatorManager::instance()->translationsDir());
        say(QStringLiteral("visible=") + QString::number(window && window->isVisible()));
        say(QStringLiteral("frameless=")
            + QString::number(window && window->windowFlags().testFlag(Qt::FramelessWindowHint)));
        say(QStringLiteral("title=") + (title ? title->text() : QString()));
        say(QStringLiteral("ready"));
        if (quitAfter >= 0)
            QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    });

    const QJsonArray shown = QJsonArray::fromStringList(BaseDialog::shownMessages());
    say(QStringLiteral("messages=") + QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)));
    say(QStringLiteral("exit=") + QString::number(code));
    return code;
}
