#include "managepassword.h"

#include <QSettings>

namespace norvex::regist {

namespace {
const QString kKey = QStringLiteral("defaultManagePassword");
const QString kFactoryValue = QStringLiteral("tepal");

QString &cache()
{
    static QString value;
    return value;
}

bool &cached()
{
    static bool flag = false;
    return flag;
}
} // namespace

QString defaultManagePassword()
{
    if (!cached()) {
        QSettings settings;
        cache() = settings.value(kKey, kFactoryValue).toString();
        cached() = true;
    }
    return cache();
}

void setDefaultManagePassword(const QString &password)
{
    QSettings settings;
    settings.setValue(kKey, password);
    cache() = password;
    cached() = true;
}

void reloadDefaultManagePassword()
{
    cached() = false;
}

} // namespace norvex::regist
