/*
 * Renders a ScanDiagnostics as one log line by streaming every counter into a string through a
 * QTextStream, or a fixed text before any scan has run.
 */
#include "scandiagnostics.h"

#include <QTextStream>

namespace norvex::regist {

QString ScanDiagnostics::summary() const
{
    // An invalid start time means no scan has run yet, so none of the counters mean anything.
    if (!startedAt.isValid())
        return QStringLiteral("no scan yet");
    QString text;
    QTextStream out(&text);
    out << "scan " << startedAt.toString(Qt::ISODate) << ": adapter "
        << (adapter.isEmpty() ? QStringLiteral("(system choice)") : adapter) << ", " << rounds
        << " rounds; json: " << jsonProbesSent << " probes sent, " << jsonDatagramsReceived
        << " datagrams received, " << jsonDevices << " devices; version-1: " << version1DiscoversSent
        << " Discover + " << version1CsidQueriesSent << " QueryCsid sent, " << version1DatagramsReceived
        << " datagrams received, " << version1Devices << " devices, " << version1CsidReplies
        << " identities; " << malformedDropped << " malformed dropped";
    // Flushes so that everything streamed has reached text before it is returned.
    out.flush();
    return text;
}

} // namespace norvex::regist
