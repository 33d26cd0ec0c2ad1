/*
 * Turns SIGINT, SIGTERM and SIGHUP into the received() signal, using a pipe. The handler writes
 * the signal number as one byte into a process-wide pipe. A QSocketNotifier on the read end wakes
 * the event loop, and onReadable() emits received() there. The pipe is a global shared by all
 * objects, so watch() refuses while it is open. The destructor restores the default handlers
 * before closing it.
 */
#include "terminationsignals.h"

#include "applog.h"

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace norvex::regist {

#ifdef Q_OS_UNIX
namespace {

int g_pipe[2] = { -1, -1 };
constexpr int watchedSignals[] = { SIGINT, SIGTERM, SIGHUP };

void onSignal(int signal)
{
    // Only what a signal handler may do: one byte into the pipe.
    const char byte = char(signal);
    // The check keeps the handler from writing once the destructor has reset the pipe ends to -1.
    if (g_pipe[1] != -1) {
        const ssize_t written = write(g_pipe[1], &byte, 1);
        (void)written;
    }
}

} // namespace
#endif

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    // An object that never watched successfully owns neither the pipe nor the handlers, so it must
    // not close or reset them.
    if (!m_notifier)
        return;
    // The default dispositions come back before the pipe is closed, so no handler can write into a
    // closed or reused descriptor.
    for (int signal : watchedSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

bool TerminationSignals::watch()
{
#ifdef Q_OS_UNIX
    if (m_notifier || g_pipe[0] != -1)
        return false;
    if (pipe(g_pipe) != 0) {
        qCWarning(lcApp) << "[signal pipe failed]";
        return false;
    }
    for (int fd : g_pipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A non-blocking write end means the handler never stalls when the pipe is full; the byte is
    // dropped instead.
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    m_notifier = notifier;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : watchedSignals)
        sigaction(signal, &action, nullptr);
    return true;
#else
    return false;
#endif
}

void TerminationSignals::onReadable()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    // Several queued signals can arrive in one read, but only the first byte is reported.
    const ssize_t got = read(g_pipe[0], bytes, sizeof bytes);
    if (got <= 0)
        return;
    qCInfo(lcApp) << "ending on signal" << int(static_cast<unsigned char>(bytes[0]));
    emit received(int(static_cast<unsigned char>(bytes[0])));
#endif
}

} // namespace norvex::regist
