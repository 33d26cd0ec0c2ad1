/*
 * Routes the process's ending signals into received() in the event loop, running one optional
 * plain function pointer first inside the handler. On POSIX, watch() opens a pipe and installs
 * onSignal for SIGINT, SIGTERM and SIGHUP; a notifier on the pipe's read end calls onReadable. On
 * Windows a console control handler queues received(SIGINT). The pipe, the watcher pointer and the
 * immediate handler are process globals, which is why one object at a time can watch. The
 * destructor restores default handling.
 */
#include "terminationsignals.h"

#include "envlog.h"

#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace norvex::regist {

namespace {

std::atomic<TerminationSignals::ImmediateHandler> g_immediate { nullptr };
static_assert(std::atomic<TerminationSignals::ImmediateHandler>::is_always_lock_free,
    "the signal handler reads the immediate handler");

void callImmediate(int signal)
{
    if (TerminationSignals::ImmediateHandler immediate = g_immediate.load())
        immediate(signal);
}

#ifdef Q_OS_WIN

std::atomic<TerminationSignals *> g_watcher { nullptr };

BOOL WINAPI onConsoleControl(DWORD type)
{
    // Other console events return FALSE, so the next handler in the chain deals with them.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    TerminationSignals *watcher = g_watcher.load();
    if (!watcher)
        return FALSE;
    callImmediate(SIGINT);
    // Runs on a thread of its own: hand it to the event loop.
    QMetaObject::invokeMethod(
        watcher, [watcher]() { emit watcher->received(SIGINT); }, Qt::QueuedConnection);
    // TRUE tells the system the event was handled, so the process is not ended at once.
    return TRUE;
}

#else

int g_pipe[2] = { -1, -1 };
constexpr int watchedSignals[] = { SIGINT, SIGTERM, SIGHUP };

void onSignal(int signal)
{
    callImmediate(signal);
    // Only what a signal handler may do: one byte into the pipe.
    const char byte = char(signal);
    if (g_pipe[1] != -1) {
        // The write end is nonblocking, so with the pipe full the byte is dropped rather than the
        // handler blocking. A byte already waiting is enough to wake onReadable.
        const ssize_t written = write(g_pipe[1], &byte, 1);
        (void)written;
    }
}

#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals()
{
    if (!m_watching)
        return;
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    g_watcher = nullptr;
#else
    for (int signal : watchedSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
    m_watching = false;
}

void TerminationSignals::setImmediateHandler(ImmediateHandler handler)
{
    g_immediate = handler;
}

bool TerminationSignals::watch()
{
    if (m_watching)
        return false;
#ifdef Q_OS_WIN
    TerminationSignals *none = nullptr;
    // Claims the single watcher slot atomically; a second object finds it taken and gets false.
    if (!g_watcher.compare_exchange_strong(none, this))
        return false;
    if (!SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
        g_watcher = nullptr;
        qCWarning(lcEnv) << "[console control handler failed]";
        return false;
    }
    m_watching = true;
    return true;
#else
    if (g_pipe[0] != -1)
        return false;
    if (pipe(g_pipe) != 0) {
        qCWarning(lcEnv) << "[signal pipe failed]";
        return false;
    }
    // Close-on-exec keeps the pipe out of any child process started later.
    for (int fd : g_pipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    m_notifier = notifier;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : watchedSignals)
        sigaction(signal, &action, nullptr);
    m_watching = true;
    return true;
#endif
}

void TerminationSignals::onReadable()
{
#ifndef Q_OS_WIN
    char bytes[16];
    // Drains up to 16 waiting bytes in one read, so a burst of signals gives a single received().
    const ssize_t got = read(g_pipe[0], bytes, sizeof bytes);
    if (got <= 0)
        return;
    // The first signal decides; the program is winding up already.
    const int signal = int(static_cast<unsigned char>(bytes[0]));
    qCInfo(lcEnv) << "ending on signal" << signal;
    emit received(signal);
#endif
}

} // namespace norvex::regist
