/*
 * Turns scan results, firmware catalogue entries and per-device operation results into stdout text
 * in one of three formats. Each public function switches on the format: JSON builds QJsonObjects
 * and passes the serialized bytes through jsonText, CSV builds records with CsvWriter and joins
 * them with lines(), and the table format falls out of the switch into textTable or padded
 * columns. Table cells go through PlainText::sanitized and are measured with
 * PlainText::displayWidth in terminal cells, not characters. No state is kept between calls, so
 * resultColumns must be computed once over all devices of a run and handed to each resultLine for
 * separately printed lines to align.
 */
#include "clioutput.h"

#include "csvwriter.h"
#include "devicetexts.h"
#include "mac.h"
#include "plaintext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace norvex::regist {

namespace {

// An absent value becomes an empty cell, for both the table and CSV.
QString optionalNumber(const std::optional<quint32> &value)
{
    return value ? QString::number(*value) : QString();
}

// An absent value is written as JSON null rather than 0, so readers can tell unknown from zero.
QJsonValue optionalJson(const std::optional<quint32> &value)
{
    return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// A transition file shows its step, e.g. transitionNumber 2 gives "transition 2".
QString firmwareKind(const FirmwareInfo &file)
{
    return file.stable ? QStringLiteral("stable")
                       : QStringLiteral("transition %1").arg(file.transitionNumber);
}

// Every record, the last included, ends with a line feed; no records give an empty string.
QString lines(const QStringList &records)
{
    QString text;
    for (const QString &record : records)
        text += record + QLatin1Char('\n');
    return text;
}

} // namespace

// Fills a row from the device data, with optional values left unset so every format can show them
// as missing.
CliOutput::DeviceRow CliOutput::deviceRow(const APInfo &info, bool latestFirmware)
{
    DeviceRow row;
    row.name = info.name;
    row.ip = info.ip;
    row.mac = macToString(info.mac, QStringLiteral(":"), true);
    row.channel = DeviceTexts::channelText(info);
    // Devices without a client count leave clients unset: an empty cell or JSON null.
    if (DeviceTexts::hasClientCount(info))
        row.clients = DeviceTexts::clientCount(info);
    row.deviceInfo = DeviceTexts::deviceInfoText(info);
    row.protocol = DeviceTexts::protocolName(info);
    row.csid = info.csid;
    // SVN is kept only when the CSID is known or the SVN is nonzero; a device with empty CSID and
    // SVN 0 shows an empty SVN cell instead of "0".
    if (!info.csid.isEmpty() || info.svn != 0)
        row.svn = info.svn;
    row.latestFirmware = latestFirmware;
    row.adapter = info.adapter;
    return row;
}

// The header is shared by CSV and table; CSV appends an Adapter column, the table has none, and
// JSON always carries the adapter field.
QString CliOutput::devices(const QList<DeviceRow> &rows, CliArguments::Format format)
{
    const QStringList header { QStringLiteral("Name"), QStringLiteral("IP"), QStringLiteral("MAC"),
        QStringLiteral("Channel"), QStringLiteral("Clients"), QStringLiteral("Device Info"),
        QStringLiteral("Protocol"), QStringLiteral("CSID"), QStringLiteral("SVN"), QStringLiteral("Latest") };
    switch (format) {
    case CliArguments::Json: {
        QJsonArray array;
        for (const DeviceRow &row : rows) {
            array.append(QJsonObject { { QStringLiteral("name"), row.name }, { QStringLiteral("ip"), row.ip },
                { QStringLiteral("mac"), row.mac }, { QStringLiteral("channel"), row.channel },
                { QStringLiteral("clients"), optionalJson(row.clients) },
                { QStringLiteral("deviceInfo"), row.deviceInfo },
                { QStringLiteral("protocol"), row.protocol }, { QStringLiteral("csid"), row.csid },
                { QStringLiteral("svn"), optionalJson(row.svn) },
                { QStringLiteral("latestFirmware"), row.latestFirmware },
                { QStringLiteral("adapter"), row.adapter } });
        }
        // Indented output still goes through jsonText so string contents cannot act on a terminal.
        return jsonText(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    case CliArguments::Csv: {
        QStringList records { CsvWriter::record(header + QStringList { QStringLiteral("Adapter") }) };
        for (const DeviceRow &row : rows)
            records << CsvWriter::record({ row.name, row.ip, row.mac, row.channel, optionalNumber(row.clients),
                row.deviceInfo, row.protocol, row.csid, optionalNumber(row.svn), yesNo(row.latestFirmware),
                row.adapter });
        return lines(records);
    }
    // The table case breaks out so the table code after the switch runs.
    case CliArguments::Table:
        break;
    }
    QList<QStringList> cells;
    for (const DeviceRow &row : rows)
        cells << QStringList { row.name, row.ip, row.mac, row.channel, optionalNumber(row.clients),
            row.deviceInfo, row.protocol, row.csid, optionalNumber(row.svn), yesNo(row.latestFirmware) };
    return textTable(header, cells);
}

QString CliOutput::firmware(const QList<FirmwareInfo> &files, CliArguments::Format format)
{
    const QStringList header { QStringLiteral("File"), QStringLiteral("CSID"), QStringLiteral("SVN"),
        QStringLiteral("Kind"), QStringLiteral("MD5") };
    switch (format) {
    case CliArguments::Json: {
        QJsonArray array;
        for (const FirmwareInfo &file : files) {
            // transitionStep is null for stable files, so only transition files carry a step
            // number.
            array.append(QJsonObject { { QStringLiteral("file"), file.fileName },
                { QStringLiteral("csid"), file.csid }, { QStringLiteral("svn"), double(file.svn) },
                { QStringLiteral("stable"), file.stable },
                { QStringLiteral("transitionStep"),
                    file.stable ? QJsonValue(QJsonValue::Null) : QJsonValue(file.transitionNumber) },
                { QStringLiteral("md5"), file.md5 } });
        }
        return jsonText(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    case CliArguments::Csv: {
        QStringList records { CsvWriter::record(header) };
        for (const FirmwareInfo &file : files)
            records << CsvWriter::record(
                { file.fileName, file.csid, QString::number(file.svn), firmwareKind(file), file.md5 });
        return lines(records);
    }
    case CliArguments::Table:
        break;
    }
    QList<QStringList> cells;
    for (const FirmwareInfo &file : files)
        cells << QStringList { file.fileName, file.csid, QString::number(file.svn), firmwareKind(file),
            file.md5 };
    return textTable(header, cells);
}

// Named results get fixed texts; any other value falls to the generic text with its number, e.g. a
// result of 7 gives "Failed (result 7)".
QString CliOutput::actionResultText(ActionResult result)
{
    switch (result) {
    case Success:
        return QStringLiteral("Success");
    case PasswordError:
        return QStringLiteral("Password error!");
    case Timeout:
        return QStringLiteral("Operation timeout!");
    case UnknownFailure:
        return QStringLiteral("Failed (unreadable result)");
    }
    return QStringLiteral("Failed (result %1)").arg(int(result));
}

// Only CSV has a header line for results; table and JSON lines stand alone.
QString CliOutput::resultHeader(CliArguments::Format format)
{
    if (format != CliArguments::Csv)
        return QString();
    return CsvWriter::record(
        { QStringLiteral("mac"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("action"),
            QStringLiteral("result"), QStringLiteral("code"), QStringLiteral("failed") });
}

// Widths are measured on sanitized text, as padded measures, so the computed width matches what
// padded will pad to.
CliOutput::ResultColumns CliOutput::resultColumns(const QStringList &ips, const QStringList &names)
{
    ResultColumns columns;
    for (const QString &ip : ips)
        columns.ip = qMax(columns.ip, PlainText::displayWidth(PlainText::sanitized(ip)));
    for (const QString &name : names)
        columns.name = qMax(columns.name, PlainText::displayWidth(PlainText::sanitized(name)));
    return columns;
}

QString CliOutput::resultLine(
    const DeviceResult &result, CliArguments::Format format, const ResultColumns &columns)
{
    // The code is formatted once for CSV; JSON writes the number itself or null.
    const QString code = result.code ? QString::number(*result.code) : QString();
    switch (format) {
    case CliArguments::Json: {
        QJsonObject object { { QStringLiteral("mac"), result.mac }, { QStringLiteral("ip"), result.ip },
            { QStringLiteral("name"), result.name }, { QStringLiteral("action"), result.action },
            { QStringLiteral("result"), result.result },
            { QStringLiteral("code"), result.code ? QJsonValue(*result.code) : QJsonValue(QJsonValue::Null) },
            { QStringLiteral("failed"), result.failed } };
        // Compact output keeps each result on a single line, one JSON object per line.
        return jsonText(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    case CliArguments::Csv:
        return CsvWriter::record(
            { result.mac, result.ip, result.name, result.action, result.result, code, yesNo(result.failed) });
    case CliArguments::Table:
        break;
    }
    QString line = PlainText::sanitized(result.mac) + QStringLiteral("  ");
    // A column is kept when it has a width or a value: with default columns an empty IP is left
    // out, while with an IP width of 12 an empty IP becomes 12 spaces so the line stays aligned
    // with the others.
    if (columns.ip > 0 || !result.ip.isEmpty())
        line += padded(result.ip, columns.ip) + QStringLiteral("  ");
    if (columns.name > 0 || !result.name.isEmpty())
        line += padded(result.name, columns.name) + QStringLiteral("  ");
    return line + PlainText::sanitized(result.result);
}

// Widths come from the header and every row; cells beyond the header's column count are not
// measured and widths.value gives 0 for them, so they stay unpadded.
QString CliOutput::textTable(const QStringList &header, const QList<QStringList> &rows)
{
    QVector<int> widths(header.size(), 0);
    auto measure = [&widths](const QStringList &cells) {
        for (int i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], PlainText::displayWidth(PlainText::sanitized(cells.at(i))));
    };
    measure(header);
    for (const QStringList &row : rows)
        measure(row);
    auto format = [&widths](const QStringList &cells) -> QString {
        QString line;
        for (int i = 0; i < cells.size(); ++i) {
            // The last cell is never padded, so a long final column adds no trailing spaces to
            // shorter rows.
            const bool last = i == cells.size() - 1;
            if (last)
                line += PlainText::sanitized(cells.at(i));
            else
                line += padded(cells.at(i), widths.value(i)) + QStringLiteral("  ");
        }
        // A last column that is empty leaves padding behind.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line + QLatin1Char('\n');
    };
    QString text = format(header);
    for (const QStringList &row : rows)
        text += format(row);
    return text;
}

QString CliOutput::padded(const QString &cell, int width)
{
    const QString shown = PlainText::sanitized(cell);
    // A cell wider than width gives a negative missing and is returned whole, never cut; e.g.
    // width 5 and "abc" give "abc" plus two spaces.
    const int missing = width - PlainText::displayWidth(shown);
    return missing > 0 ? shown + QString(missing, QLatin1Char(' ')) : shown;
}

QString CliOutput::jsonText(const QByteArray &json)
{
    // Qt writes control characters inside strings as escapes already, so a raw line feed is
    // layout; the other characters PlainText replaces can only stand inside a string, where an
    // escape means the same character.
    const QString text = QString::fromUtf8(json);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char('\n') && PlainText::isUnsafe(c))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace norvex::regist
