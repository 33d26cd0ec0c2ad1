#include "formslog.h"

Q_LOGGING_CATEGORY(lcForms, "tavrinel.forms")
