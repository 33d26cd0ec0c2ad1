/*
 * Keeps one process-wide default management password, starting at the factory value, behind getter
 * and setter functions.
 */
#include "managepassword.h"

namespace norvex::regist {

namespace {
QString &current()
{
    // Built on first use, so the factory value is in place before anything is set.
    static QString value = factoryManagePassword();
    return value;
}
} // namespace

QString factoryManagePassword()
{
    return QStringLiteral("tepal");
}

QString defaultManagePassword()
{
    return current();
}

void setDefaultManagePassword(const QString &password)
{
    current() = password;
}

} // namespace norvex::regist
