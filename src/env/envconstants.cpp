/*
 * Defines the two shared text constants declared in envconstants.h.
 */
#include "envconstants.h"

namespace norvex::regist::constants {

const QString languageSettingKey = QStringLiteral("language");
const QString productName = QStringLiteral("Skeldra");

} // namespace norvex::regist::constants
