#include "terminal.h"

#include "terminationsignals.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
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

#ifndef Q_OS_WIN

volatile sig_atomic_t g_inPrompt = 0;
struct termios g_savedTerminal;

// Runs inside the signal handler, before the signal is handed to the event loop.
void onSignalImmediately(int signal)
{
    if (!g_inPrompt)
        return;
    // Breaking off a prompt: echo back on, then end as the signal would have.
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#endif

} // namespace

Terminal::Terminal(QObject *parent)
    : QObject(parent)
{
}

Terminal::~Terminal()
{
    if (m_signals)
        TerminationSignals::setImmediateHandler(nullptr);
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
    if (m_signals)
        return false;
    auto *termination = new TerminationSignals(this);
    if (!termination->watch()) {
        delete termination;
        return false;
    }
    m_signals = termination;
#ifndef Q_OS_WIN
    TerminationSignals::setImmediateHandler(onSignalImmediately);
#endif
    connect(termination, &TerminationSignals::received, this, &Terminal::interrupted);
    return true;
}

} // namespace norvex::regist
