/*
 * Asks the web server on the loopback port for its status with a fresh nonce and sorts the reply
 * into Refused, Silent, Foreign or Own through interpret(). query() does this on the calling
 * thread with a stack socket bounded by one deadline. start() does it without blocking: a member
 * socket and a single-shot timer both lead to conclude(), which reports through finished(). Each
 * start() drops any question still open.
 */
#include "webserverprobe.h"

#include "firmwarelog.h"
#include "webservertoken.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

namespace norvex::regist {

namespace {
// The status is a short JSON text; anything longer is not the web application's.
constexpr int maxReplyBytes = 256 * 1024;

// Never negative, so a passed deadline gives waits of 0 ms.
int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}
} // namespace

WebServerProbe::WebServerProbe(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // Under both names: signals declared inside the namespace name it without one.
    qRegisterMetaType<WebServerStatus>();
    qRegisterMetaType<WebServerStatus>("WebServerStatus");
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &WebServerProbe::conclude);
}

WebServerProbe::~WebServerProbe()
{
    // m_socket is a QPointer, so this deletes nothing once the socket is already gone.
    delete m_socket;
}

bool WebServerProbe::isRunning() const
{
    return m_socket != nullptr;
}

QByteArray WebServerProbe::request(const QByteArray &nonce)
{
    return "GET /tavrinel/status?nonce=" + nonce
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

WebServerStatus WebServerProbe::interpret(const QByteArray &reply, bool connected, const QByteArray &nonce)
{
    WebServerStatus status;
    // Without an HTTP status line the verdict rests on the connection alone: Silent if it was
    // made, Refused if not.
    status.answer = connected ? WebServerStatus::Silent : WebServerStatus::Refused;
    const int lineEnd = reply.indexOf("\r\n");
    if (lineEnd < 0 || !reply.startsWith("HTTP/1."))
        return status;
    // From here on, any HTTP reply counts at least as Foreign.
    status.answer = WebServerStatus::Foreign;
    const QList<QByteArray> statusLine = reply.left(lineEnd).split(' ');
    const int bodyStart = reply.indexOf("\r\n\r\n");
    // "HTTP/1.1 200 OK" splits into three parts, so part 1 must be "200"; a reply with no blank
    // line before a body also stays Foreign.
    if (statusLine.size() < 2 || statusLine.at(1) != "200" || bodyStart < 0)
        return status;
    const QJsonObject object = QJsonDocument::fromJson(reply.mid(bodyStart + 4)).object();
    const QByteArray token = WebServerToken::load();
    const QByteArray proof = object.value(QStringLiteral("proof")).toString().toLatin1();
    // An empty token or empty proof never makes the server Own.
    if (token.isEmpty() || proof.isEmpty() || proof != WebServerToken::proof(token, nonce))
        return status;
    status.answer = WebServerStatus::Own;
    // A missing or negative count gives 0.
    status.transfers = qMax(0, object.value(QStringLiteral("transfers")).toInt());
    return status;
}

WebServerStatus WebServerProbe::query(int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    const QByteArray nonce = WebServerToken::makeNonce();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return interpret(QByteArray(), false, nonce);
    socket.write(request(nonce));
    QByteArray reply;
    // Stops at maxReplyBytes, at the deadline, or when the server closes (waitForReadyRead fails).
    while (reply.size() < maxReplyBytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline)))
            break;
        reply += socket.read(maxReplyBytes);
    }
    // Takes any bytes that arrived together with the close.
    reply += socket.read(maxReplyBytes);
    socket.abort();
    return interpret(reply, true, nonce);
}

void WebServerProbe::start(int timeoutMs)
{
    if (m_socket) {
        // Detaches the dropped socket before aborting it, so its signals cannot end the new
        // question.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_reply.clear();
    m_connected = false;
    m_nonce = WebServerToken::makeNonce();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this]() {
        m_connected = true;
        m_socket->write(request(m_nonce));
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this]() {
        m_reply += m_socket->readAll();
        if (m_reply.size() >= maxReplyBytes)
            conclude();
    });
    // The server closes the connection after its answer; a refused or broken connection ends
    // the question as well.
    connect(m_socket, &QTcpSocket::disconnected, this, &WebServerProbe::conclude, Qt::QueuedConnection);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &WebServerProbe::conclude, Qt::QueuedConnection);
    // Started before connecting, so timeoutMs also covers the connection attempt.
    m_timer->start(qMax(0, timeoutMs));
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

void WebServerProbe::conclude()
{
    // The timer, a disconnect and an error can all arrive; only the first one concludes, so
    // finished() is emitted once per question.
    if (!m_socket)
        return;
    m_timer->stop();
    m_reply += m_socket->readAll();
    const WebServerStatus status = interpret(m_reply, m_connected, m_nonce);
    m_socket->abort();
    m_socket->deleteLater();
    // Cleared before the emit, so a slot that calls start() or isRunning() sees no open question.
    m_socket = nullptr;
    m_reply.clear();
    emit finished(status);
}

} // namespace norvex::regist
