/*
 * Supplies the names and version that scope the user settings and puts them on QCoreApplication.
 * apply() must run before any QSettings is made without arguments, since such settings take these
 * names.
 */
#include "applicationidentity.h"

#include "buildidentity.h"

#include <QCoreApplication>

namespace norvex::regist {

QString ApplicationIdentity::organizationName()
{
    return QStringLiteral("Pellwyn");
}

QString ApplicationIdentity::organizationDomain()
{
    return QStringLiteral("norvex");
}

QString ApplicationIdentity::applicationName()
{
    return QStringLiteral(TAVRINEL_PROJECT_NAME);
}

QString ApplicationIdentity::applicationVersion()
{
    return QStringLiteral(TAVRINEL_PROJECT_VERSION);
}

void ApplicationIdentity::apply()
{
    QCoreApplication::setOrganizationDomain(organizationDomain());
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(applicationVersion());
}

} // namespace norvex::regist
