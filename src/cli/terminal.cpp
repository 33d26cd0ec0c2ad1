#include "terminal.h"

#include "clilog.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <QSocketNotifier>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace norvex::regist {

namespace {

// Reads up to the line end; false when nothing could be read (end of input).
bool readRawLine(QByteArray *bytes)
{
    char buffer[256];
    bool any = false;
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        any = true;
        const size_t length = std::strlen(buffer);
        bytes->append(buffer, int(length));
        std::memset(buffer, 0, sizeof buffer); // it may hold a password
        if (bytes->endsWith('\n'))
            break;
    }
    return any;
}

void stripLineEnd(QByteArray *bytes)
{
    while (bytes->endsWith('\n') || bytes->endsWith('\r'))
        bytes->chop(1);
}

#ifdef Q_OS_WIN

Terminal *g_watcher = nullptr;

BOOL WINAPI consoleHandler(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!g_watcher)
        return FALSE;
    // Runs on a thread of its own: hand it to the event loop.
    QMetaObject::invokeMethod(g_watcher, "onInterruptReady", Qt::QueuedConnection);
    return TRUE;
}

#else

int g_pipe[2] = { -1, -1 };
volatile sig_atomic_t g_inPrompt = 0;
struct termios g_savedTerminal;

void onSignal(int signal)
{
    if (g_inPrompt) {
        // Breaking off a prompt: echo back on, then end as the signal would have.
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const char byte = char(signal);
    if (g_pipe[1] != -1) {
        const ssize_t written = write(g_pipe[1], &byte, 1);
        (void)written;
    }
}

#endif

} // namespace

Terminal::Terminal(QObject *parent)
    : QObject(parent)
{
}

Terminal::~Terminal()
{
#ifdef Q_OS_WIN
    if (g_watcher == this) {
        SetConsoleCtrlHandler(consoleHandler, FALSE);
        g_watcher = nullptr;
    }
#else
    if (m_notifier) {
        for (int signal : { SIGINT, SIGTERM, SIGHUP })
            std::signal(signal, SIG_DFL);
        delete m_notifier;
        m_notifier = nullptr;
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
#endif
}

bool Terminal::isInteractive()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) && _isatty(_fileno(stderr));
#else
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
#endif
}

bool Terminal::isErrorTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(STDERR_FILENO);
#endif
}

bool Terminal::readLine(const QString &prompt, bool echo, QString *line)
{
    // The echo goes off before the prompt shows, so that nothing typed at the prompt is seen.
    const auto showPrompt = [&prompt]() {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    };
    QByteArray bytes;
    bool ok = false;
#ifdef Q_OS_WIN
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode);
    if (!echo && console)
        SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    showPrompt();
    ok = readRawLine(&bytes);
    if (!echo && console)
        SetConsoleMode(input, mode);
#else
    const bool hide = !echo && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    if (hide) {
        struct termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        g_inPrompt = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    showPrompt();
    ok = readRawLine(&bytes);
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        g_inPrompt = 0;
    }
#endif
    if (!echo && !bytes.endsWith('\n')) {
        // The typed line end was not echoed (no ECHONL, or the input ended).
        std::fputs("\n", stderr);
    }
    stripLineEnd(&bytes);
    *line = QString::fromLocal8Bit(bytes);
    bytes.fill('\0');
    return ok;
}

bool Terminal::watchInterrupts()
{
#ifdef Q_OS_WIN
    if (g_watcher)
        return false;
    g_watcher = this;
    return SetConsoleCtrlHandler(consoleHandler, TRUE);
#else
    if (m_notifier || g_pipe[0] != -1)
        return false;
    if (pipe(g_pipe) != 0) {
        qCWarning(lcCli) << "[interrupt pipe failed]";
        return false;
    }
    for (int fd : g_pipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Terminal::onInterruptReady);
    m_notifier = notifier;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
    return true;
#endif
}

void Terminal::onInterruptReady()
{
#ifdef Q_OS_WIN
    emit interrupted(SIGINT);
#else
    char bytes[16];
    const ssize_t got = read(g_pipe[0], bytes, sizeof bytes);
    if (got <= 0)
        return;
    // The first signal decides; the program is winding up already.
    emit interrupted(int(static_cast<unsigned char>(bytes[0])));
#endif
}

} // namespace norvex::regist
