#pragma once

#include <QByteArray>
#include <QString>

namespace norvex::regist {

// The secret that tells this user's firmware web server from any other program on port 9001.
// It lives in a file only the user can read (in a folder only the user can enter); the web
// application is told the file's name when it is started and proves that it knows the token by
// answering a random nonce with proof(token, nonce). The token itself never goes over a socket.
class WebServerToken
{
public:
    // <the user's data folder>/private/server-token.
    static QString filePath();
    // The token from the file, made first when there is none or when the file could have been
    // read or replaced by someone else. Empty (and a warning in the log) when it cannot be
    // written.
    static QByteArray ensure();
    // The token from the file as it is; empty when there is none.
    static QByteArray load();
    // A fresh random nonce for one question (hexadecimal).
    static QByteArray makeNonce();
    // HMAC-SHA256 of "tavrinel-owner:" + nonce keyed with the token, hexadecimal.
    static QByteArray proof(const QByteArray &token, const QByteArray &nonce);
};

} // namespace norvex::regist
