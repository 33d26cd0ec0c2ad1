#include "firmwaremanager.h"

#include "firmwareconstants.h"
#include "firmwarefolder.h"
#include "firmwarelog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <memory>

namespace norvex::regist {

namespace {
// Files are hashed in blocks of this size; a firmware image is never held whole in memory.
constexpr qint64 hashBlockSize = 64 * 1024;
constexpr int stableFieldCount = 11;
constexpr int transitionFieldCount = 12;
constexpr int csidField = 1;
constexpr int versionField = 7;
constexpr int kindField = 10;
constexpr int stepField = 11;
} // namespace

FirmwareManager::FirmwareManager(QObject *parent)
    : QObject(parent)
{
    // A device whose own CSID has no firmware files takes those of its sibling.
    m_csidAliases = {
        { QStringLiteral("RQT202A"), QStringLiteral("RQT201A") },
        { QStringLiteral("RQT204A"), QStringLiteral("RQT203A") },
        { QStringLiteral("RQT206A"), QStringLiteral("RQT205A") },
        { QStringLiteral("RQT208A"), QStringLiteral("RQT207A") },
        { QStringLiteral("RQT210A"), QStringLiteral("RQT209A") },
        { QStringLiteral("RQT212A"), QStringLiteral("RQT211A") },
        { QStringLiteral("RQT214A"), QStringLiteral("RQT213A-ALL") },
    };
}

void FirmwareManager::setApplicationDir(const QString &path)
{
    m_applicationDir = path;
}

QString FirmwareManager::applicationDir() const
{
    return m_applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_applicationDir;
}

QDir FirmwareManager::firmwareDir() const
{
    return QDir(FirmwareFolder::locate(applicationDir()));
}

void FirmwareManager::refresh()
{
    m_firmwares.clear();

    const QDir dir = firmwareDir();
    if (!dir.exists()) {
        // Only this folder is published by the web server; files anywhere else could not be
        // downloaded by a device, so nothing is catalogued.
        qCDebug(lcFirmware) << "[firmware folder missing]" << dir.path();
        m_hashCache.clear();
        return;
    }

    const QString realDir = dir.canonicalPath();
    const QFileInfoList entries = dir.entryInfoList({ QStringLiteral("*.") + constants::firmwareSuffix });
    QSet<QString> seen;
    for (const QFileInfo &entry : entries) {
        if (!isServedFile(entry, realDir)) {
            qCDebug(lcFirmware) << "[not a file of the firmware folder]" << entry.fileName();
            continue;
        }
        seen.insert(entry.absoluteFilePath());
        bool ok = false;
        const FirmwareInfo info = parseFirmwareFile(entry, &ok);
        if (!ok)
            continue;
        QList<FirmwareInfo> &list = m_firmwares[info.csid];
        bool duplicate = false;
        for (const FirmwareInfo &known : qAsConst(list)) {
            if (known.svn == info.svn) {
                duplicate = true; // the first file met wins
                break;
            }
        }
        if (!duplicate)
            list.append(info);
    }

    // Forget the sums of files that are gone.
    for (auto it = m_hashCache.begin(); it != m_hashCache.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = m_hashCache.erase(it);
    }
}

bool FirmwareManager::isServedFile(const QFileInfo &entry, const QString &realDir)
{
    // The web server hands out regular files that really lie in its folder, and a link only
    // when it leads to one; anything else could not be downloaded, or must not be.
    if (!entry.isFile())
        return false;
    const QString real = entry.canonicalFilePath();
    return !real.isEmpty() && QFileInfo(real).absolutePath() == realDir;
}

FirmwareInfo FirmwareManager::parseFirmwareFile(const QFileInfo &fileInfo, bool *ok)
{
    *ok = false;
    FirmwareInfo info;
    if (fileInfo.suffix() != constants::firmwareSuffix)
        return info;

    const QStringList fields = fileInfo.completeBaseName().split(QLatin1Char('_'), Qt::KeepEmptyParts);
    bool parsed = false;
    if (fields.size() == stableFieldCount) {
        if (fields.at(kindField) != constants::firmwareStable)
            return info;
        info.svn = parseSvn(fields.at(versionField), &parsed);
        info.stable = true;
        info.transitionNumber = 0;
    } else if (fields.size() == transitionFieldCount) {
        if (fields.at(kindField) != constants::firmwareTransition)
            return info;
        bool svnOk = false;
        bool stepOk = false;
        info.svn = parseSvn(fields.at(versionField), &svnOk);
        info.transitionNumber = fields.at(stepField).toInt(&stepOk, 10);
        parsed = svnOk && stepOk;
        info.stable = false;
    } else {
        return info;
    }
    if (!parsed)
        return FirmwareInfo();

    // A device asks for the name as it stands in the request's path; one that would have to be
    // escaped there (or that devices may not send unchanged) can never be downloaded.
    if (!travelsInUrlPath(fileInfo.fileName())) {
        if (!m_unusableNames.contains(fileInfo.fileName())) {
            m_unusableNames.insert(fileInfo.fileName());
            qCWarning(lcFirmware) << "[firmware file name cannot go into a download URL, left out]"
                                  << fileInfo.fileName();
        }
        return FirmwareInfo();
    }

    // The sum is only worked out for files whose names qualify; a file that cannot be read
    // is left out, since a device could neither download it nor verify it.
    QString md5;
    if (!fileMd5(fileInfo, &md5)) {
        qCDebug(lcFirmware) << "[firmware file unreadable]" << fileInfo.fileName();
        return FirmwareInfo();
    }
    info.fileName = fileInfo.fileName();
    info.csid = fields.at(csidField);
    info.md5 = md5;
    *ok = true;
    return info;
}

bool FirmwareManager::travelsInUrlPath(const QString &fileName)
{
    // Printable ASCII without the characters that end or escape a path, or that are not
    // allowed in one unescaped.
    static const QString unsafe = QStringLiteral("%?#\"<>\\^`{|}");
    for (const QChar c : fileName) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || unsafe.contains(c))
            return false;
    }
    return true;
}

quint32 FirmwareManager::parseSvn(const QString &version, bool *ok)
{
    const QStringList parts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    return parts.last().toUInt(ok, 10);
}

bool FirmwareManager::fileMd5(const QFileInfo &fileInfo, QString *md5)
{
    const QString path = fileInfo.absoluteFilePath();
    const qint64 size = fileInfo.size();
    const qint64 modified = fileInfo.lastModified().toMSecsSinceEpoch();
    const FileStamp stamp = FileStamp::of(path);

    const auto cached = m_hashCache.constFind(path);
    if (cached != m_hashCache.constEnd() && cached->size == size && cached->modifiedMs == modified
        && cached->stamp == stamp) {
        *md5 = cached->md5;
        return true;
    }
    if (!hashFile(path, md5)) {
        m_hashCache.remove(path);
        return false;
    }
    m_hashCache.insert(path, HashCacheEntry { size, modified, stamp, *md5 });
    return true;
}

bool FirmwareManager::verifyFirmware(FirmwareInfo *firmware)
{
    const QDir dir = firmwareDir();
    const QFileInfo entry(dir.filePath(firmware->fileName));
    if (firmware->fileName.isEmpty() || firmware->fileName.contains(QLatin1Char('/'))
        || !isServedFile(entry, dir.canonicalPath())) {
        qCWarning(lcFirmware) << "[firmware file gone]" << firmware->fileName;
        return false;
    }
    // Stamped before the read: a change during it shows at the next look.
    const QString path = entry.absoluteFilePath();
    const FileStamp stamp = FileStamp::of(path);
    QString md5;
    if (!hashFile(path, &md5)) {
        qCWarning(lcFirmware) << "[firmware file unreadable]" << firmware->fileName;
        m_hashCache.remove(path);
        return false;
    }
    m_hashCache.insert(
        path, HashCacheEntry { entry.size(), entry.lastModified().toMSecsSinceEpoch(), stamp, md5 });
    if (md5 != firmware->md5) {
        qCInfo(lcFirmware) << "[firmware file changed since the catalogue was read]" << firmware->fileName;
        firmware->md5 = md5;
        for (QList<FirmwareInfo> &list : m_firmwares) {
            for (FirmwareInfo &info : list) {
                if (info.fileName == firmware->fileName)
                    info.md5 = md5;
            }
        }
    }
    return true;
}

bool FirmwareManager::hashFile(const QString &path, QString *md5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const std::unique_ptr<char[]> block(new char[hashBlockSize]);
    for (;;) {
        const qint64 n = file.read(block.get(), hashBlockSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(block.get(), static_cast<int>(n));
    }
    *md5 = QString::fromLatin1(hash.result().toHex());
    return true;
}

QString FirmwareManager::resolveCsid(const QString &csid) const
{
    if (m_firmwares.contains(csid))
        return csid;
    for (const auto &alias : m_csidAliases) {
        if (alias.first == csid)
            return alias.second; // aliases are not followed further
    }
    return QString();
}

FirmwareInfo FirmwareManager::findStable(const QList<FirmwareInfo> &firmwares, bool *found)
{
    for (const FirmwareInfo &info : firmwares) {
        if (info.stable) {
            *found = true;
            return info;
        }
    }
    *found = false;
    return FirmwareInfo();
}

bool FirmwareManager::hasTransition(const QList<FirmwareInfo> &firmwares)
{
    for (const FirmwareInfo &info : firmwares) {
        if (!info.stable)
            return true;
    }
    return false;
}

bool FirmwareManager::isLatest(const QString &csid, quint32 svn) const
{
    bool found = false;
    const FirmwareInfo stable = findStable(m_firmwares.value(resolveCsid(csid)), &found);
    return found && stable.svn == svn;
}

FirmwareInfo FirmwareManager::firmwareFor(bool *upgrade, const QString &csid, quint32 svn) const
{
    *upgrade = false;
    const QString key = resolveCsid(csid);
    if (key.isEmpty())
        return FirmwareInfo();
    const QList<FirmwareInfo> list = m_firmwares.value(key);
    if (list.isEmpty())
        return FirmwareInfo();
    return selectFirmware(list, svn, upgrade);
}

FirmwareInfo FirmwareManager::selectFirmware(
    const QList<FirmwareInfo> &firmwares, quint32 svn, bool *upgrade) const
{
    *upgrade = false;
    if (firmwares.isEmpty())
        return FirmwareInfo();

    bool stableFound = false;
    const FirmwareInfo stable = findStable(firmwares, &stableFound);

    if (!hasTransition(firmwares)) {
        if (!stableFound || stable.svn == svn)
            return FirmwareInfo();
        *upgrade = true;
        return stable;
    }

    // Transition steps by number; a later file with the same number replaces an earlier one.
    QMap<int, FirmwareInfo> steps;
    for (const FirmwareInfo &info : firmwares) {
        if (!info.stable)
            steps.insert(info.transitionNumber, info);
    }

    int current = 0;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        if (it->svn == svn) {
            current = it.key();
            break;
        }
    }

    if (current == steps.lastKey()) {
        // End of the chain: on to the Stable file, if there is one.
        if (!stableFound)
            return FirmwareInfo();
        *upgrade = true;
        return stable;
    }
    const auto at = steps.constFind(current);
    if (at != steps.constEnd()) {
        *upgrade = true;
        return *std::next(at);
    }
    *upgrade = true;
    return steps.first();
}

} // namespace norvex::regist
