#pragma once

#include "scandiagnosis.h"

#include <QList>
#include <QSet>
#include <QString>

namespace norvex::regist {

// The devices of the last scan, kept in a file between runs of a program that does not stay
// open (the command line): how many the last scan listed, and every device listed then or
// still missing since, with the last time it answered. A missing device stays remembered until
// it answers again (at most MaxDevices, the longest silent ones dropped first).
class ScanMemory
{
public:
    static constexpr int MaxDevices = 10000;

    explicit ScanMemory(const QString &path);

    // "last-scan.json" in the user's data folder.
    static QString defaultPath();

    // False when there is no file or it cannot be read (then nothing is remembered).
    bool load();
    // Remembers listed as this scan's list (the devices stamped now unless they carry a time),
    // keeping the remembered devices that did not answer. False when the file could not be
    // written.
    bool save(const QList<ScanDiagnosis::KnownDevice> &listed);

    int lastListed() const { return m_lastListed; }
    QList<ScanDiagnosis::KnownDevice> devices() const { return m_devices; }
    // The remembered devices whose MAC is not among listed.
    QList<ScanDiagnosis::KnownDevice> missing(const QSet<MAC> &listed) const;

private:
    QString m_path;
    int m_lastListed = 0;
    QList<ScanDiagnosis::KnownDevice> m_devices;
};

} // namespace norvex::regist
