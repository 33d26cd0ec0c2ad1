#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

namespace norvex::regist::apsim {

// One JSON object per line, flushed at once so that a test can read the file while apsim runs.
// Every line gets "t": milliseconds since start, and "seq": its number.
class EventLog
{
public:
    EventLog();
    bool open(const QString &path, QString *error);
    void write(QJsonObject line);
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    double elapsedMsExact() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    // Secrets (passwords, wireless keys) are never written in clear: "sha256:" and the digest.
    static QJsonObject masked(const QJsonObject &object);
    static bool isSecretKey(const QString &key);

private:
    QFile m_file;
    QElapsedTimer m_clock;
    qint64 m_seq = 0;
};

} // namespace norvex::regist::apsim
