/*
 * Gets a secret from a file, else an environment variable, else a prompt on the terminal, where
 * confirm asks for a second entry that must match. Each way that fails returns false with a
 * message for the user. Buffers that held a typed or read secret are overwritten with zeros once
 * they are no longer needed.
 */
#include "secretsource.h"

#include "terminal.h"

#include <QFile>

namespace norvex::regist {

bool SecretSource::readFile(const QString &path, QString *secret, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Only the first line is used, up to 64 KiB; trailing CR and LF are removed, so "pw\r\n" gives
    // "pw", and an empty file gives an empty secret.
    QByteArray line = file.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    *secret = QString::fromUtf8(line);
    line.fill('\0');
    return true;
}

bool SecretSource::obtain(const QString &file, const char *variable, const QString &what, bool confirm,
    QString *secret, QString *error)
{
    if (!file.isEmpty())
        return readFile(file, secret, error);
    // A variable that is set but empty still wins and gives an empty secret.
    if (qEnvironmentVariableIsSet(variable)) {
        *secret = qEnvironmentVariable(variable);
        return true;
    }
    if (!Terminal::isInteractive()) {
        *error = QStringLiteral(
            "no %1: give it in a file (see --help), in the variable %2, or run on a terminal")
                     .arg(what, QString::fromLatin1(variable));
        return false;
    }
    QString first;
    // The first letter is capitalised for the prompt, so "password" becomes "Password: ".
    const QString prompt = what.left(1).toUpper() + what.mid(1) + QStringLiteral(": ");
    if (!Terminal::readLine(prompt, false, &first)) {
        *error = QStringLiteral("no %1 entered").arg(what);
        return false;
    }
    if (confirm) {
        QString second;
        // A failed second read is treated the same as a different entry.
        const bool same = Terminal::readLine(QStringLiteral("Again: "), false, &second) && second == first;
        second.fill(QLatin1Char('\0'));
        if (!same) {
            first.fill(QLatin1Char('\0'));
            *error = QStringLiteral("the two entries of the %1 differ").arg(what);
            return false;
        }
    }
    *secret = first;
    return true;
}

} // namespace norvex::regist
