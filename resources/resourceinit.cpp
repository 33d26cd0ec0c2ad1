/*
 * Registers the compiled-in Qt resource bundle once per process, however often asked.
 */
#include "resourceinit.h"

#include <QtGlobal>

static void registerBundle()
{
    Q_INIT_RESOURCE(resources);
}

namespace norvex::regist {

void initResources()
{
    static const bool registered = (registerBundle(), true);
    Q_UNUSED(registered)
}

} // namespace norvex::regist
