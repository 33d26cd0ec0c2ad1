#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace norvex::regist {

// A minimal HTTP server standing in for the local firmware web server in end-to-end tests:
// answers GET for the paths it was given, 404 for others, and remembers every request.
class FirmwareServer : public QObject
{
    Q_OBJECT
public:
    explicit FirmwareServer(QObject *parent = nullptr);
    bool listen(quint16 port);
    void addFile(const QString &path, const QByteArray &content) { m_files.insert(path, content); }
    QStringList requestedPaths() const { return m_requested; }

private slots:
    void onNewConnection();

private:
    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    QStringList m_requested;
    QHash<const QObject *, QByteArray> m_buffers;
};

} // namespace norvex::regist
