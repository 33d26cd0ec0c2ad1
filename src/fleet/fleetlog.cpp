/*
 * Defines the fleet logging category.
 */
#include "fleetlog.h"

// With QtInfoMsg as the default level, the qCDebug lines stay silent unless a logging rule enables
// them.
Q_LOGGING_CATEGORY(lcFleet, "tavrinel.fleet", QtInfoMsg)
