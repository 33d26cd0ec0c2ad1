#pragma once

// The frame of every end-to-end test: the binary runs again inside a fresh pair of network
// namespaces (NetnsHarness, scripts/netns), and each test class checks where it runs before its
// first case.

#include "netnsharness.h"

#include <QString>
#include <QtTest>

// In initTestCase(): a failure when the harness's variables are set but this process is in the
// host's namespace; a skip when there is no harness namespace (not root, not Linux).
#define TAVRINEL_REQUIRE_NETNS()                                                                             \
    do {                                                                                                     \
        QString netnsWhy;                                                                                    \
        if (norvex::regist::apsim::NetnsHarness::misplaced(&netnsWhy))                                       \
            QFAIL(qPrintable(                                                                                \
                QStringLiteral("harness variables set but not in a private namespace: ") + netnsWhy));       \
        const QString netnsSkip = norvex::regist::apsim::NetnsHarness::skipReason();                         \
        if (!netnsSkip.isEmpty())                                                                            \
            QSKIP(qPrintable(QStringLiteral("needs network namespaces: ") + netnsSkip));                     \
    } while (false)

namespace norvex::regist::testing {

// main() of an end-to-end test: outside the harness, runs the binary again inside it (with
// v1Addresses extra device addresses and segments extra segments) and returns its exit code;
// inside, runs the test class.
template<typename Application, typename Test>
int runInNamespaces(int argc, char *argv[], int v1Addresses, int segments = 0)
{
    Application app(argc, argv);
    int exitCode = 0;
    if (apsim::NetnsHarness::reexecInNamespaces(v1Addresses, &exitCode, segments))
        return exitCode;
    Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

} // namespace norvex::regist::testing
