#pragma once

#include <QObject>

namespace norvex::regist {

// Turns the signals that ask a program to end (SIGTERM at a logout or from `kill`, SIGHUP when
// its terminal goes, SIGINT from Ctrl+C) into received() in the event loop, so that the program
// winds up as when the user closes it. The one place with platform calls for these signals: on
// POSIX a pipe written by the handler and read through a notifier; on Windows a console control
// handler, where Ctrl+C, Ctrl+Break and closing the console all give received(SIGINT).
// One object at a time may watch.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Called first, inside the signal handler (on Windows on the console's control thread),
    // with the signal's number, before received() is queued. It may only do what a signal
    // handler may do (async-signal-safe calls). If it returns, received() follows as usual.
    using ImmediateHandler = void (*)(int signal);

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when another object watches already or the platform offers nothing to watch with.
    bool watch();

    // One for the process; nullptr removes it.
    static void setImmediateHandler(ImmediateHandler handler);

signals:
    void received(int signal);

private:
    void onReadable();

    bool m_watching = false;
    QObject *m_notifier = nullptr; // the notifier on the signal pipe (POSIX)
};

} // namespace norvex::regist
