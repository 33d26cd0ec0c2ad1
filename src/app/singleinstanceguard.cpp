#include "singleinstanceguard.h"

#include "applog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace norvex::regist {

SingleInstanceGuard::SingleInstanceGuard(const QString &name, const QString &lockDirectory)
{
    const QString dir = lockDirectory.isEmpty() ? defaultLockDirectory() : lockDirectory;
    QDir().mkpath(dir);
    m_path = QDir(dir).filePath(name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when its owner is gone, never because of its age: the first copy
    // may run for weeks.
    m_lock->setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::tryAcquire(int timeoutMs)
{
    if (m_lock->isLocked())
        return true;
    if (m_lock->tryLock(timeoutMs))
        return true;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        qCInfo(lcApp) << "another copy holds" << m_path;
        return false;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        // The lock cannot be created at all (a read-only folder, say). Like a mutex that
        // cannot be created, this does not keep the program from starting.
        qCWarning(lcApp) << "[single-instance lock unavailable]" << m_path;
        return true;
    }
    return true;
}

bool SingleInstanceGuard::isHeld() const
{
    return m_lock->isLocked();
}

QString SingleInstanceGuard::defaultLockDirectory()
{
    // Per user where the system offers a per-user runtime folder, like a session-local named
    // mutex. Without one, never a folder others can write to (where another user could plant
    // the lock): the user's own data folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace norvex::regist
