#include "hostguard.h"

#include <QDir>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace norvex::regist::apsim {

bool HostGuard::inPrivateNetworkNamespace(QString *reason)
{
#ifdef Q_OS_LINUX
    struct stat own
    {
    };
    if (::stat("/proc/self/ns/net", &own) != 0) {
        *reason = QStringLiteral("cannot read /proc/self/ns/net");
        return false;
    }
    // A namespace made by `ip netns add` (as scripts/netns does) is bind-mounted under /run/netns.
    const QDir named(QStringLiteral("/run/netns"));
    const QStringList entries = named.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        struct stat ns
        {
        };
        if (::stat(QFile::encodeName(named.filePath(entry)).constData(), &ns) == 0 && ns.st_ino == own.st_ino
            && ns.st_dev == own.st_dev)
            return true;
    }
    // Otherwise: different from the namespace of process 1, when that can be read (unshare -n).
    struct stat init
    {
    };
    if (::stat("/proc/1/ns/net", &init) == 0) {
        if (init.st_ino != own.st_ino || init.st_dev != own.st_dev)
            return true;
        *reason = QStringLiteral("running in the host's network namespace; start it through scripts/netns");
        return false;
    }
    *reason = QStringLiteral("not in a named network namespace, and the host's cannot be read to compare; "
                             "start it through scripts/netns");
    return false;
#else
    *reason = QStringLiteral("only runs inside a Linux network namespace");
    return false;
#endif
}

} // namespace norvex::regist::apsim
