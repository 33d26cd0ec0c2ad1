#pragma once

#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared set-up of the fuzz targets: silence the per-datagram log, so that every run measures
// the reader alone.
inline void fuzzSetUp()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tavrinel.*=false"));
}

// The input as a datagram that does not own (nor copy) its bytes, so that any read past its
// end is caught by the address sanitizer.
inline QByteArray fuzzDatagram(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
