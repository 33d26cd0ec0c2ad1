#pragma once

#include <QString>

namespace norvex::regist::apsim {

// For programs that send datagrams (end-to-end tests, benchmarks): re-runs the program inside a
// fresh pair of network namespaces made by scripts/netns, and tells the copy inside about them.
class NetnsHarness
{
public:
    // Outside the harness: runs this program again through `scripts/netns run --v1-addrs n`,
    // stores its exit code and returns true (the caller returns that code). Inside, or when the
    // harness decided to skip: returns false and the caller goes on.
    // segments adds that many more segments (scripts/netns run --segments), each with the same
    // number of extra addresses.
    static bool reexecInNamespaces(int v1Addresses, int *exitCode, int segments = 0);
    // The start of a benchmark's main: reexecInNamespaces(), then the checks below. -1 inside the
    // tool namespace (the caller goes on); otherwise the code main returns: the copy's exit
    // code, 1 when misplaced or 77 when skipped, with the reason printed after "<name>: ".
    static int enterForBenchmark(const char *name, int v1Addresses);

    // Empty when this process runs in the tool namespace of a harness run; otherwise the reason
    // why it does not (not root, not Linux, ...). Callers skip the network cases on a reason.
    static QString skipReason();
    // True when the harness built namespaces but this process is nonetheless in the host's:
    // a fault to report, never a skip.
    static bool misplaced(QString *why);

    static QString deviceNamespace();
    // The extra segments of the run: how many, the namespace of segment k (1..count; 0 is the
    // device namespace), the tool's address on it and its i-th extra device address.
    static int segmentCount();
    static QString segmentNamespace(int k);
    static QString segmentToolAddress(int k);
    static QString segmentAddress(int k, int i);
    static QString toolAddress();
    static int version1Addresses();
    // The i-th extra device address of the harness (10.77.1.1 upwards, 250 per third octet).
    static QString version1Address(int i);
};

} // namespace norvex::regist::apsim
