/*
 * Defines the shared text constants declared in the header. They are namespace-scope QString
 * objects built during static initialisation, so code that runs in other translation units' static
 * initialisers cannot count on them being ready yet.
 */
#include "constants.h"

namespace norvex::regist::constants {

const QString firmwarePathPrefix = QStringLiteral("/firmwares/self/");
const QString firmwareStable = QStringLiteral("Stable");
const QString firmwareTransition = QStringLiteral("Transition");
const QString firmwareSuffix = QStringLiteral("web");
const QString languageSettingKey = QStringLiteral("language");
const QString webProcessIdentifier = QStringLiteral("746B568F61987CA3D8EC5FBCCFA79AB2");
const QString productName = QStringLiteral("Skeldra");
const QString organizationDomain = QStringLiteral("norvex");
const QString organizationName = QStringLiteral("Pellwyn");
const QString applicationName = QStringLiteral("Tavrinel");
const QString applicationVersion = QStringLiteral("1.2.10");

} // namespace norvex::regist::constants
