#pragma once

#include <QString>

namespace norvex::regist {

// Where tavrinel-cli takes a password from: a file given on the command line, then an
// environment variable, then a prompt without echo on the terminal. Never from the command
// line itself, and never written anywhere.
class SecretSource
{
public:
    // The first line of the file, without its line end (an empty file gives an empty text).
    // False, with the reason in error, when the file cannot be read.
    static bool readFile(const QString &path, QString *secret, QString *error);
    // file (when not empty), else the variable (when set), else the prompt: only when a person
    // can answer it (Terminal::isInteractive), and with confirm asked twice; the answers must
    // match. what names the secret in the messages ("management password").
    static bool obtain(const QString &file, const char *variable, const QString &what, bool confirm,
        QString *secret, QString *error);
};

} // namespace norvex::regist
