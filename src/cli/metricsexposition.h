#pragma once

#include "fleetmetrics.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <QString>

#include <mutex>
#include <vector>

namespace norvex::regist {

// The fleet's metric families in the Prometheus client library's form: the latest set is kept
// as a snapshot that the library's HTTP threads read (Collect) while the event loop publishes
// the next one, and that renders as the text exposition format.
class MetricsExposition : public prometheus::Collectable
{
public:
    // Replaces the snapshot (event loop).
    void publish(const QVector<FleetMetrics::Family> &families);
    // The snapshot (any thread).
    std::vector<prometheus::MetricFamily> Collect() const override;
    // The snapshot in the text format, as /metrics serves it.
    QByteArray text() const;

    static std::vector<prometheus::MetricFamily> convert(const QVector<FleetMetrics::Family> &families);
    static QByteArray render(const std::vector<prometheus::MetricFamily> &families);

    // Writes text to path through a temporary file in the same folder and a rename, so that a
    // reader sees the old file or the new one, never a part. False with a message on failure.
    static bool writeAtomically(const QString &path, const QByteArray &text, QString *error);

private:
    mutable std::mutex m_mutex;
    std::vector<prometheus::MetricFamily> m_families;
};

} // namespace norvex::regist
