/*
 * Defines the shared names the header declares, each a QString built once during static
 * initialisation.
 */
#include "firmwareconstants.h"

namespace norvex::regist::constants {

const QString firmwarePathPrefix = QStringLiteral("/firmwares/self/");
const QString firmwareStable = QStringLiteral("Stable");
const QString firmwareTransition = QStringLiteral("Transition");
const QString firmwareSuffix = QStringLiteral("web");
const QString webProcessIdentifier = QStringLiteral("746B568F61987CA3D8EC5FBCCFA79AB2");

} // namespace norvex::regist::constants
