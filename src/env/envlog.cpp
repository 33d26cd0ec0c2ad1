/*
 * Defines the lcEnv logging category, used for the environment classes' debug, info and warning
 * output.
 */
#include "envlog.h"

Q_LOGGING_CATEGORY(lcEnv, "tavrinel.env")
