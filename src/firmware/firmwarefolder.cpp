#include "firmwarefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace norvex::regist {

QString FirmwareFolder::besidePath(const QString &applicationDir)
{
    return QDir(applicationDir).filePath(QStringLiteral("webserver/routes/build_firmwares"));
}

QString FirmwareFolder::userPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("firmwares"));
}

QString FirmwareFolder::locate(const QString &applicationDir)
{
    const QString beside = besidePath(applicationDir);
    // Without the web application nothing is served from anywhere; the folder stays where the
    // application would have it.
    if (!QFileInfo(QDir(applicationDir).filePath(QStringLiteral("webserver"))).isDir())
        return beside;
    if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
        return beside;
    const QString user = userPath();
    QDir().mkpath(user);
    return user;
}

} // namespace norvex::regist
