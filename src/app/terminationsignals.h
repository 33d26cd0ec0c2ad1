#pragma once

#include <QObject>

namespace norvex::regist {

// Turns the signals that ask a program to end (SIGTERM at a logout or from `kill`, SIGHUP when
// its terminal goes, SIGINT from Ctrl+C) into received() in the event loop, so that the program
// winds up as when the user closes it. The one place of the window with POSIX signal calls (a
// pipe written by the handler, read through a notifier); elsewhere watch() does nothing and
// gives false. One object at a time may watch.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool watch();

signals:
    void received(int signal);

private:
    void onReadable();

    QObject *m_notifier = nullptr;
};

} // namespace norvex::regist
