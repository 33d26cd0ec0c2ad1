#pragma once

#include <QMetaType>
#include <QString>

namespace norvex::regist {

// A change of the management password: the password the devices have now and the new one.
struct PasswordChangeRequest
{
    QString currentPassword;
    QString newPassword;

    bool operator==(const PasswordChangeRequest &other) const
    {
        return currentPassword == other.currentPassword && newPassword == other.newPassword;
    }
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::PasswordChangeRequest)
