#pragma once

#include <QString>

namespace norvex::regist {

// The management password that devices carry from the factory, which every new record
// (APInfo) starts with. The program keeps it as a user setting ("defaultManagePassword"),
// read once at start-up by the application and handed down here; this layer never reads the
// settings. Until something is handed down it is the factory value.
QString factoryManagePassword();
QString defaultManagePassword();
void setDefaultManagePassword(const QString &password);

} // namespace norvex::regist
