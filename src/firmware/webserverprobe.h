#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class QTimer;

namespace norvex::regist {

// What the firmware web server on the loopback port said about itself.
struct WebServerStatus
{
    enum Answer {
        Refused, // nothing listens on the port
        Silent, // something accepts connections but gives no HTTP answer in time
        Foreign, // an HTTP server that cannot prove it is this user's own
        Own, // this user's own web application
    };
    Answer answer = Refused;
    // Own only: downloads of firmware files in progress.
    int transfers = 0;

    bool answers() const { return answer == Foreign || answer == Own; }
};

// One question to the web server on the loopback address, GET /tavrinel/status with a fresh
// nonce, and the check of its proof against the user's token (WebServerToken). Asked either
// without blocking (start(), then finished()) or, where blocking is fine, with query().
class WebServerProbe : public QObject
{
    Q_OBJECT

public:
    explicit WebServerProbe(QObject *parent = nullptr);
    ~WebServerProbe() override;

    // Asks; finished() follows once, at the latest timeoutMs later. A question still open is
    // dropped.
    void start(int timeoutMs);
    bool isRunning() const;

    // The same question, waiting for the answer on the calling thread.
    static WebServerStatus query(int timeoutMs);

    static constexpr quint16 port = 9001;

signals:
    void finished(const WebServerStatus &status);

private:
    static QByteArray request(const QByteArray &nonce);
    // The status from everything the server sent (connected: the connection was made).
    static WebServerStatus interpret(const QByteArray &reply, bool connected, const QByteArray &nonce);
    void conclude();

    QPointer<QTcpSocket> m_socket;
    QTimer *m_timer = nullptr;
    QByteArray m_nonce;
    QByteArray m_reply;
    bool m_connected = false;
};

} // namespace norvex::regist

Q_DECLARE_METATYPE(norvex::regist::WebServerStatus)
