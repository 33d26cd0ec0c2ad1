#include "clilog.h"

// Debug messages are off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcCli, "tavrinel.cli", QtInfoMsg)
