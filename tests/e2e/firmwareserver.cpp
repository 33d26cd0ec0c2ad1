/*
 * Serves registered byte arrays over HTTP/1.1 on an IPv4 port and records every requested path.
 * Each accepted socket appends its bytes to its own buffer in m_buffers until a blank line ends
 * the headers. The request line's method and path then choose a 200 with the file added under that
 * path, or a 404. The reply is written and the socket disconnected. Files are looked up when a
 * request arrives, so addFile() may be called before or after listen().
 */
#include "firmwareserver.h"

#include <QTcpSocket>

namespace norvex::regist {

FirmwareServer::FirmwareServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FirmwareServer::onNewConnection);
}

bool FirmwareServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::AnyIPv4, port);
}

void FirmwareServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            // Headers can arrive over several reads, so nothing is answered until the blank line
            // is in the buffer.
            if (!buffer.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine.at(1)) : QString();
            m_requested << path;
            QByteArray response;
            if (requestLine.value(0) == "GET" && m_files.contains(path)) {
                const QByteArray body = m_files.value(path);
                response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            socket->write(response);
            socket->disconnectFromHost();
        });
        // Drops the buffer once the socket is freed, so m_buffers keeps no key of a deleted
        // socket.
        connect(socket, &QObject::destroyed, this, [this, socket]() { m_buffers.remove(socket); });
    }
}

} // namespace norvex::regist
