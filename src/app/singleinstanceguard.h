#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace norvex::regist {

// A named lock shared by every copy of the program run by this user, standing in for a named
// system mutex: the first copy holds it for its whole life; a later copy waits a while for it.
// A lock left behind by a copy that crashed is recognised as stale and taken over.
class SingleInstanceGuard
{
public:
    // The lock lives in lockDirectory, or in the default place when it is empty.
    explicit SingleInstanceGuard(const QString &name, const QString &lockDirectory = QString());
    ~SingleInstanceGuard();

    // True when this process now holds the lock; false when another copy kept it for timeoutMs.
    bool tryAcquire(int timeoutMs);
    bool isHeld() const;
    QString lockFilePath() const { return m_path; }

    static QString defaultLockDirectory();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace norvex::regist
