/*
 * Writes one compact JSON object per line to a file opened for unbuffered append, and stamps each
 * record with elapsed time and a running sequence number. If open was skipped, got an empty path
 * or failed, write does nothing.
 */
#include "eventlog.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace norvex::regist::apsim {

EventLog::EventLog()
{
    m_clock.start();
}

bool EventLog::open(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true; // no log asked for
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open the log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void EventLog::write(QJsonObject line)
{
    if (!m_file.isOpen())
        return;
    // The stamps go in last, so a caller's own "t" or "seq" key is overwritten. seq counts only
    // the lines actually written.
    line.insert(QStringLiteral("t"), elapsedMsExact());
    line.insert(QStringLiteral("seq"), double(m_seq++));
    QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    text.append('\n');
    m_file.write(text);
}

bool EventLog::isSecretKey(const QString &key)
{
    // The two password keys must match exactly, while any key starting with WlanKey matches, such
    // as WlanKey2g or WlanKey5g.
    return key == QLatin1String("AuthPassword") || key == QLatin1String("ModifyPassword")
        || key.startsWith(QLatin1String("WlanKey"));
}

QJsonObject EventLog::masked(const QJsonObject &object)
{
    QJsonObject out = object;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!isSecretKey(it.key()))
            continue;
        if (it.value().isString()) {
            const QByteArray digest
                = QCryptographicHash::hash(it.value().toString().toUtf8(), QCryptographicHash::Sha256)
                      .toHex();
            it.value() = QString(QStringLiteral("sha256:") + QString::fromLatin1(digest));
        } else {
            it.value() = QStringLiteral("masked-non-string");
        }
    }
    return out;
}

} // namespace norvex::regist::apsim
