#pragma once

#include <QString>

namespace norvex::regist {

// What tells one version of a file's content from another beyond its size and modification
// time, both of which a copy can keep (cp -p, archive extraction, file systems with two-second
// times): the file's identity (volume and file number) and the time its metadata last changed,
// which nothing but the system sets. The only platform-specific code of the firmware layer.
struct FileStamp
{
    quint64 volume = 0;
    quint64 file = 0;
    qint64 changeTime = 0; // in the system's own unit
    bool valid = false; // false when the file could not be looked at

    // The stamp of the file at path (links followed).
    static FileStamp of(const QString &path);

    bool operator==(const FileStamp &other) const
    {
        return valid && other.valid && volume == other.volume && file == other.file
            && changeTime == other.changeTime;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

} // namespace norvex::regist
