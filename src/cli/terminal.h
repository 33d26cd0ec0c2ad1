#pragma once

#include <QObject>
#include <QString>

namespace norvex::regist {

class TerminationSignals;

// The console of tavrinel-cli, the one place with terminal calls: whether a person can answer
// prompts, reading a line with or without echo, and turning Ctrl+C into a signal of the event
// loop (through TerminationSignals) so that the program can wind up (stop the web server it
// started) before it ends.
class Terminal : public QObject
{
    Q_OBJECT

public:
    explicit Terminal(QObject *parent = nullptr);
    ~Terminal() override;

    // Standard input and standard error are both terminals: prompts can be answered.
    static bool isInteractive();
    static bool isErrorTerminal();
    // Writes prompt to standard error and reads one line from standard input, without its line
    // end. With echo false the typed characters are not shown; the echo comes back also when
    // the user breaks off with Ctrl+C during the prompt (the program then ends at once). False
    // at the end of the input.
    static bool readLine(const QString &prompt, bool echo, QString *line);

    // From now on Ctrl+C (and, where they exist, SIGTERM and SIGHUP) emit interrupted() with the
    // signal's number (SIGINT, 2, for Ctrl+C everywhere) in the event loop instead of ending the
    // process. One Terminal at a time may watch.
    bool watchInterrupts();

signals:
    void interrupted(int signal);

private:
    TerminationSignals *m_signals = nullptr;
};

} // namespace norvex::regist
