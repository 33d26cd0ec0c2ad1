/*
 * Finds which other processes hold UDP sockets bound to a local port, on Linux by matching socket
 * inodes. othersOn gathers the port's inodes from the IPv4 and IPv6 /proc tables and drops this
 * process's own. It then walks each numeric /proc/<pid> folder, intersects that process's fd
 * socket inodes with what is left, and reads comm for the name. Inodes no readable process claims
 * become owners with pid -1. On other systems supported() is false and othersOn returns an empty
 * list.
 */
#include "udpportowners.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <unistd.h>
#endif

namespace norvex::regist {

#ifdef Q_OS_LINUX

namespace {

// Socket inodes bound to port in one of the /proc/net/udp tables: "sl local_address
// rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...", the local
// address as HEX_IP:HEX_PORT.
QSet<quint64> inodesOn(const QString &table, quint16 port)
{
    QSet<quint64> inodes;
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return inodes;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Starts at 1 to skip the table's header line; the empty piece after the final newline has
    // fewer than 10 fields and is skipped.
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const QByteArray local = fields.at(1);
        const int colon = local.lastIndexOf(':');
        bool ok = false;
        // The port is the hex after the last colon, e.g. "0100007F:2329" gives 0x2329 = 9001; the
        // address is ignored, so any bound address counts.
        if (colon < 0 || local.mid(colon + 1).toUShort(&ok, 16) != port || !ok)
            continue;
        const quint64 inode = fields.at(9).toULongLong(&ok);
        if (ok && inode != 0)
            inodes.insert(inode);
    }
    return inodes;
}

// The socket inode an open file of /proc/<pid>/fd links to, or 0.
quint64 socketInode(const QString &link)
{
    // A socket link reads "socket:[12345]"; mid(8, size - 9) drops the 8-character "socket:[" and
    // the closing "]", leaving 12345.
    const QString target = QFile::symLinkTarget(link).section(QLatin1Char('/'), -1);
    if (!target.startsWith(QLatin1String("socket:[")) || !target.endsWith(QLatin1Char(']')))
        return 0;
    return target.mid(8, target.size() - 9).toULongLong();
}

QSet<quint64> inodesOf(const QString &pidDir)
{
    QSet<quint64> inodes;
    const QDir fds(pidDir + QStringLiteral("/fd"));
    // System is passed so that fd links leading to sockets and other non-regular files are listed
    // too.
    const QStringList names = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const quint64 inode = socketInode(fds.filePath(name));
        if (inode)
            inodes.insert(inode);
    }
    return inodes;
}

} // namespace

bool UdpPortOwners::supported()
{
    return true;
}

QList<UdpPortOwners::Owner> UdpPortOwners::othersOn(quint16 port)
{
    QList<Owner> owners;
    QSet<quint64> inodes = inodesOn(QStringLiteral("/proc/net/udp"), port);
    inodes.unite(inodesOn(QStringLiteral("/proc/net/udp6"), port));
    // This process's own sockets are removed first, so it is never reported as an owner.
    inodes.subtract(inodesOf(QStringLiteral("/proc/self")));
    if (inodes.isEmpty())
        return owners;
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QString dir = QStringLiteral("/proc/") + pid;
        const QSet<quint64> mine = inodesOf(dir).intersect(inodes);
        if (mine.isEmpty())
            continue;
        QFile comm(dir + QStringLiteral("/comm"));
        QString program;
        if (comm.open(QIODevice::ReadOnly))
            program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        // One Owner per process, however many matching sockets it holds; program stays empty when
        // comm cannot be read.
        owners.append({ port, id, program });
        // Removing the claimed inodes means a socket shared by several processes counts only for
        // the first pid met.
        inodes.subtract(mine);
    }
    // Sockets of processes this user may not look into: another program all the same.
    for (int i = 0; i < inodes.size(); ++i)
        owners.append({ port, -1, QString() });
    return owners;
}

#else

bool UdpPortOwners::supported()
{
    return false;
}

QList<UdpPortOwners::Owner> UdpPortOwners::othersOn(quint16)
{
    return {};
}

#endif

} // namespace norvex::regist
