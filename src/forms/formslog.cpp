#include "formslog.h"

// Debug messages (per-datagram traces and the like) are off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcForms, "tavrinel.forms", QtInfoMsg)
