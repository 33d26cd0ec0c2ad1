#pragma once

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

namespace norvex::regist::apsim {

// Runs apsim in the device namespace of a harness run and reads its datagram log.
class ApSimProcess : public QObject
{
    Q_OBJECT
public:
    explicit ApSimProcess(QObject *parent = nullptr);
    ~ApSimProcess() override;

    // Writes config to a file, starts apsim with it and waits (event loop running) until apsim
    // logs that it is ready. False with a message on failure.
    bool start(const QJsonObject &config, const QStringList &extraArguments = {}, QString *error = nullptr);
    // Ends apsim (TERM, then KILL). True when it ended by itself with exit code 0 (a sanitizer
    // report, a crash or a refusal to start gives false).
    bool stop();
    // The namespace to start in (default: the harness's device namespace).
    void setNamespace(const QString &name) { m_namespace = name; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // apsim's own process (ip netns exec replaces itself with it), e.g. for SIGUSR1.
    qint64 processId() const { return m_process.processId(); }

    // Every line logged so far, in order.
    QVector<QJsonObject> lines() const;
    // Lines whose key has the value (e.g. "kind" = "request", "event" = "burst").
    QVector<QJsonObject> linesWhere(const QString &key, const QString &value) const;
    // Keeps the event loop running until some line satisfies the test or the time is up.
    bool waitForLine(const std::function<bool(const QJsonObject &)> &test, int timeoutMs,
        QJsonObject *found = nullptr) const;
    QString output() const;

    static QString executable();

private:
    QProcess m_process;
    QString m_namespace;
    QTemporaryDir m_dir;
    QString m_logPath;
    mutable QByteArray m_output;
};

} // namespace norvex::regist::apsim
