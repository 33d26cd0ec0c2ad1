#include "webservertoken.h"

#include "firmwarelog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace norvex::regist {

namespace {

constexpr int tokenBytes = 32;
constexpr int minimumTokenLength = 32;
const QByteArray proofContext = "tavrinel-owner:";

QByteArray randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(random->generate() & 0xff);
    return data.toHex();
}

constexpr QFileDevice::Permissions ownerOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions othersAny = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Permissions mean something only where the file system keeps them (not on Windows, where the
// user's own profile folder is private already).
bool isPrivate(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    return !(info.permissions() & othersAny) && !info.isSymLink();
#else
    Q_UNUSED(info)
    return true;
#endif
}

} // namespace

QString WebServerToken::filePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(data).filePath(QStringLiteral("private/server-token"));
}

QByteArray WebServerToken::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray token = file.read(1024).trimmed();
    return token.size() >= minimumTokenLength ? token : QByteArray();
}

QByteArray WebServerToken::ensure()
{
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    // The folder first, closed to others, so that nobody can open the file between its making
    // and its permissions being set. A token in a folder others could enter or write to, or in
    // a file others could read or that someone else owns, is not used.
    const bool madeFolder = !QFileInfo::exists(folder);
    const bool folderWasPrivate = !madeFolder && isPrivate(QFileInfo(folder));
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnlyFolder)) {
        qCWarning(lcFirmware) << "[cannot make the private folder]" << folder;
        return QByteArray();
    }
    const QByteArray existing = load();
    const QFileInfo info(path);
    if (!existing.isEmpty() && folderWasPrivate && isPrivate(info)
        && info.ownerId() == QFileInfo(folder).ownerId())
        return existing;
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(ownerOnlyFile)) {
        qCWarning(lcFirmware) << "[cannot write the server token]" << path;
        return QByteArray();
    }
    const QByteArray token = randomHex(tokenBytes);
    if (file.write(token + '\n') != token.size() + 1 || !file.flush()) {
        qCWarning(lcFirmware) << "[cannot write the server token]" << path;
        file.close();
        QFile::remove(path);
        return QByteArray();
    }
    return token;
}

QByteArray WebServerToken::makeNonce()
{
    return randomHex(16);
}

QByteArray WebServerToken::proof(const QByteArray &token, const QByteArray &nonce)
{
    return QMessageAuthenticationCode::hash(proofContext + nonce, token, QCryptographicHash::Sha256).toHex();
}

} // namespace norvex::regist
