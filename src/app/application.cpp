#include "application.h"

#include "applicationidentity.h"
#include "applog.h"
#include "communicationcenter.h"
#include "mainwidget.h"
#include "managepassword.h"
#include "resourceinit.h"
#include "translatormanager.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSettings>

namespace norvex::regist {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    initResources();

    setWindowIcon(QIcon(QStringLiteral("register.ico")));
    ApplicationIdentity::apply();

    // Read once here; every device record made later takes the value from the model.
    setDefaultManagePassword(
        QSettings().value(QStringLiteral("defaultManagePassword"), factoryManagePassword()).toString());
    // Discovery sends its frames several times per scan unless the user switched that off.
    CommunicationCenter::instance()->setDiscoveryRepeats(
        QSettings().value(QLatin1String(CommunicationCenter::DiscoveryRepeatsSettingKey), true).toBool());
    // Scans go out of every qualifying adapter unless the user keeps the tool to one.
    CommunicationCenter::instance()->setEveryAdapter(
        QSettings().value(QLatin1String(CommunicationCenter::ScanEveryAdapterSettingKey), true).toBool());

    QDir dir(applicationDirPath());
    dir.cd(QStringLiteral("translations"));
    TranslatorManager::instance()->setTranslationsDir(dir.absolutePath());
    TranslatorManager::init();

    QFile styleSheetFile(QStringLiteral(":/razeZI.qss"));
    QString style;
    if (styleSheetFile.open(QIODevice::ReadOnly))
        style = QString::fromUtf8(styleSheetFile.readAll());
    setStyleSheet(style);
    qCDebug(lcApp) << "started" << applicationName() << applicationVersion() << "translations in"
                   << dir.absolutePath();
}

Application::~Application()
{
    delete m_mainWindow;
}

void Application::showMainWindow()
{
    if (!m_mainWindow)
        m_mainWindow = new MainWidget(nullptr);
    m_mainWindow->show();
}

} // namespace norvex::regist
