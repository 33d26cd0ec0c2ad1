#pragma once

#include "filestamp.h"
#include "firmwareinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

namespace norvex::regist {

// Catalogue of the firmware files that the local web server publishes. It reads each file's
// name for the model code, the firmware number and the release kind, fingerprints the file
// with MD5, and answers whether a device runs the newest firmware and which file it gets next.
//
// File names: <any>_<CSID>_<5 free fields>_<version>_<2 free fields>_Stable.web, or the same
// with "_Transition_<step>" at the end. The firmware number is the last "."-separated piece of
// the version field.
//
// MD5 sums are kept between refreshes, keyed by path, size, modification time, file identity
// and metadata change time, so that a refresh over an unchanged folder reads no file while a
// replaced file is always read again.
class FirmwareManager : public QObject
{
public:
    explicit FirmwareManager(QObject *parent = nullptr);

    // Rebuilds the catalogue from the firmware folder.
    void refresh();

    bool isLatest(const QString &csid, quint32 svn) const;
    FirmwareInfo firmwareFor(bool *upgrade, const QString &csid, quint32 svn) const;

    // Reads the chosen firmware file once more, right before devices are told its sum: sets
    // firmware->md5 (and the catalogue's record) to the sum of what the folder holds now. False
    // when the file is no longer one the web server would hand out, or cannot be read.
    bool verifyFirmware(FirmwareInfo *firmware);

    // The folder the firmware folder is looked up from; the application's folder unless set.
    void setApplicationDir(const QString &path);
    QString applicationDir() const;

    // The catalogue as of the last refresh, keyed by CSID, each list in the order the files
    // were met.
    QMap<QString, QList<FirmwareInfo>> firmwares() const { return m_firmwares; }

    // The folder that is scanned and served: <application folder>/webserver/routes/build_firmwares,
    // or the user's own firmware folder when that one is not writable (see FirmwareFolder). This
    // is where the user puts firmware files.
    QDir firmwareDir() const;

private:
    struct HashCacheEntry
    {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        FileStamp stamp;
        QString md5;
    };

    static bool isServedFile(const QFileInfo &entry, const QString &realDir);
    FirmwareInfo parseFirmwareFile(const QFileInfo &fileInfo, bool *ok);
    static bool travelsInUrlPath(const QString &fileName);
    static quint32 parseSvn(const QString &version, bool *ok);
    QString resolveCsid(const QString &csid) const;
    FirmwareInfo selectFirmware(const QList<FirmwareInfo> &firmwares, quint32 svn, bool *upgrade) const;
    static FirmwareInfo findStable(const QList<FirmwareInfo> &firmwares, bool *found);
    static bool hasTransition(const QList<FirmwareInfo> &firmwares);

    // MD5 of the file, from the cache when nothing of its key has changed.
    // False when the file cannot be read to its end.
    bool fileMd5(const QFileInfo &fileInfo, QString *md5);
    static bool hashFile(const QString &path, QString *md5);

    QMap<QString, QList<FirmwareInfo>> m_firmwares;
    QList<QPair<QString, QString>> m_csidAliases;
    QHash<QString, HashCacheEntry> m_hashCache;
    QSet<QString> m_unusableNames; // warned about once each
    QString m_applicationDir;
};

} // namespace norvex::regist
