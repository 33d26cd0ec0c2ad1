/*
 * Turns the fleet's metric families into the client library's MetricFamily form, keeps the latest
 * set behind a mutex as the snapshot that Collect copies out, and renders a set as the text
 * exposition format. Publish does the conversion before it takes the lock and then swaps the
 * result in, so a reader always copies one whole set. A rendered text can also be written to a
 * file through a temporary file and a rename.
 */
#include "metricsexposition.h"

#include <prometheus/text_serializer.h>

#include <QSaveFile>

#include <sstream>

namespace norvex::regist {

std::vector<prometheus::MetricFamily> MetricsExposition::convert(
    const QVector<FleetMetrics::Family> &families)
{
    std::vector<prometheus::MetricFamily> out;
    out.reserve(size_t(families.size()));
    for (const FleetMetrics::Family &family : families) {
        prometheus::MetricFamily converted;
        converted.name = family.name.toStdString();
        converted.help = family.help.toStdString();
        // Any type other than Counter becomes a Gauge, and the sample's value goes into the
        // matching field below.
        converted.type = family.type == FleetMetrics::Counter ? prometheus::MetricType::Counter
                                                              : prometheus::MetricType::Gauge;
        converted.metric.reserve(size_t(family.samples.size()));
        for (const FleetMetrics::Sample &sample : family.samples) {
            prometheus::ClientMetric metric;
            metric.label.reserve(size_t(sample.labels.size()));
            for (const auto &label : sample.labels)
                metric.label.push_back({ label.first.toStdString(), label.second.toStdString() });
            if (family.type == FleetMetrics::Counter)
                metric.counter.value = sample.value;
            else
                metric.gauge.value = sample.value;
            converted.metric.push_back(std::move(metric));
        }
        out.push_back(std::move(converted));
    }
    return out;
}

QByteArray MetricsExposition::render(const std::vector<prometheus::MetricFamily> &families)
{
    std::ostringstream stream;
    prometheus::TextSerializer().Serialize(stream, families);
    const std::string text = stream.str();
    // The serialized string is copied into the QByteArray, so the result does not depend on the
    // local string.
    return QByteArray(text.data(), int(text.size()));
}

void MetricsExposition::publish(const QVector<FleetMetrics::Family> &families)
{
    // The conversion runs before the lock, so readers wait only for the swap; the previous
    // snapshot, now in converted, is freed after the lock is released.
    std::vector<prometheus::MetricFamily> converted = convert(families);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_families.swap(converted);
}

std::vector<prometheus::MetricFamily> MetricsExposition::Collect() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A copy is returned, so the caller works on it without holding the lock.
    return m_families;
}

QByteArray MetricsExposition::text() const
{
    return render(Collect());
}

bool MetricsExposition::writeAtomically(const QString &path, const QByteArray &text, QString *error)
{
    // QSaveFile writes "<path>.XXXXXX" beside the target and renames it on commit; the
    // textfile collector reads only "*.prom", so it never sees the temporary file.
    QSaveFile file(path);
    // A short write also counts as a failure; cancelWriting drops the temporary file, so the
    // target keeps its previous contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace norvex::regist
