// The termination signals of both front ends, raised in this process: each one reaches the
// event loop with its number after the immediate handler has seen it, one object at a time
// watches, and the signals end the process again once watching stops.
#include "terminationsignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace norvex::regist;

namespace {

volatile sig_atomic_t g_immediateSignal = 0;
volatile sig_atomic_t g_immediateCalls = 0;

void recordImmediately(int signal)
{
    g_immediateSignal = signal;
    g_immediateCalls = g_immediateCalls + 1;
}

#ifndef Q_OS_WIN
bool handledByDefault(int signal)
{
    struct sigaction current;
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}
#endif

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void oneWatcherAtATime();
};

void TestTerminationSignals::cleanup()
{
    TerminationSignals::setImmediateHandler(nullptr);
    g_immediateSignal = 0;
    g_immediateCalls = 0;
}

void TestTerminationSignals::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("withImmediate");
    QTest::addRow("SIGINT") << int(SIGINT) << false;
    QTest::addRow("SIGINT, immediate handler") << int(SIGINT) << true;
#ifndef Q_OS_WIN
    QTest::addRow("SIGTERM") << int(SIGTERM) << false;
    QTest::addRow("SIGTERM, immediate handler") << int(SIGTERM) << true;
    QTest::addRow("SIGHUP, immediate handler") << int(SIGHUP) << true;
#endif
}

void TestTerminationSignals::signalReachesTheEventLoop()
{
#ifdef Q_OS_WIN
    QSKIP("console control events are not raised in-process");
#else
    QFETCH(int, signalNumber);
    QFETCH(bool, withImmediate);
    if (withImmediate)
        TerminationSignals::setImmediateHandler(recordImmediately);
    {
        TerminationSignals termination;
        int immediateBeforeReceived = -1;
        connect(&termination, &TerminationSignals::received, this,
            [&immediateBeforeReceived](int) { immediateBeforeReceived = g_immediateSignal; });
        QSignalSpy received(&termination, &TerminationSignals::received);
        QVERIFY(termination.watch());
        QVERIFY(!handledByDefault(signalNumber));

        QCOMPARE(std::raise(signalNumber), 0);
        // The handler itself emits nothing: only the event loop does.
        QCOMPARE(received.count(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        QCOMPARE(int(g_immediateCalls), withImmediate ? 1 : 0);
        QCOMPARE(immediateBeforeReceived, withImmediate ? signalNumber : 0);

        // Two more before the loop runs: neither ends the process, the first one is reported.
        QCOMPARE(std::raise(signalNumber), 0);
        QCOMPARE(std::raise(SIGTERM), 0);
        QTRY_VERIFY(received.count() >= 2);
        QCOMPARE(received.at(1).at(0).toInt(), signalNumber);
    }
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        QVERIFY2(handledByDefault(signal), qPrintable(QString::number(signal)));
#endif
}

void TestTerminationSignals::oneWatcherAtATime()
{
    auto first = std::make_unique<TerminationSignals>();
    TerminationSignals second;
    QVERIFY(first->watch());
    QVERIFY(!first->watch());
    QVERIFY(!second.watch());
    // The one that could not watch gives nothing back when it goes.
    {
        TerminationSignals third;
        QVERIFY(!third.watch());
    }
#ifndef Q_OS_WIN
    QVERIFY(!handledByDefault(SIGTERM));
    QSignalSpy received(first.get(), &TerminationSignals::received);
    QCOMPARE(std::raise(SIGTERM), 0);
    QTRY_COMPARE(received.count(), 1);
#endif

    first.reset();
    QVERIFY(second.watch());
#ifndef Q_OS_WIN
    QSignalSpy receivedBySecond(&second, &TerminationSignals::received);
    QCOMPARE(std::raise(SIGHUP), 0);
    QTRY_COMPARE(receivedBySecond.count(), 1);
    QCOMPARE(receivedBySecond.at(0).at(0).toInt(), int(SIGHUP));
#endif
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
