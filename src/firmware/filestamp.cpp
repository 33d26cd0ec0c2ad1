/*
 * Fills a FileStamp from the system's own file identity and metadata change time: on Windows
 * through a handle opened for attributes only, elsewhere through stat. Any failure leaves valid
 * false, and such a stamp equals no other.
 */
#include "filestamp.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace norvex::regist {

#ifdef Q_OS_WIN

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    // All share modes let the handle open while another program writes or deletes the file; backup
    // semantics lets folders open too.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return stamp;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandle(handle, &info)
        && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic))) {
        stamp.volume = info.dwVolumeSerialNumber;
        // The file number is the two 32-bit index halves joined, high half on top.
        stamp.file = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        stamp.changeTime = basic.ChangeTime.QuadPart;
        stamp.valid = true;
    }
    CloseHandle(handle);
    return stamp;
}

#else

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.volume = static_cast<quint64>(info.st_dev);
    stamp.file = static_cast<quint64>(info.st_ino);
#if defined(Q_OS_DARWIN)
    // Nanoseconds: seconds times 1000000000 plus the nanosecond part.
    stamp.changeTime = static_cast<qint64>(info.st_ctimespec.tv_sec) * 1000000000 + info.st_ctimespec.tv_nsec;
#else
    stamp.changeTime = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
#endif
    stamp.valid = true;
    return stamp;
}

#endif

} // namespace norvex::regist
