#pragma once

#include <QString>

namespace norvex::regist {

// The management password that devices carry from the factory. It is a user setting
// ("defaultManagePassword"), not a built-in text; when unset it is the factory value.
// The value is read once and cached; setDefaultManagePassword writes both.
QString defaultManagePassword();
void setDefaultManagePassword(const QString &password);
// Drops the cached value so that the next call reads the settings again.
void reloadDefaultManagePassword();

} // namespace norvex::regist
