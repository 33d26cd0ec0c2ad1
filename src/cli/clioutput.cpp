#include "clioutput.h"

#include "devicetexts.h"
#include "mac.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace norvex::regist {

namespace {

QString optionalNumber(const std::optional<quint32> &value)
{
    return value ? QString::number(*value) : QString();
}

QJsonValue optionalJson(const std::optional<quint32> &value)
{
    return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString firmwareKind(const FirmwareInfo &file)
{
    return file.stable ? QStringLiteral("stable")
                       : QStringLiteral("transition %1").arg(file.transitionNumber);
}

// Texts from the network go to a terminal: control characters (an escape sequence in an AP
// name, a line break) are shown as "?" so that they can neither move the cursor nor split a line.
QString printable(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return out;
}

QString lines(const QStringList &records)
{
    QString text;
    for (const QString &record : records)
        text += record + QLatin1Char('\n');
    return text;
}

} // namespace

CliOutput::DeviceRow CliOutput::deviceRow(const APInfo &info, bool latestFirmware)
{
    DeviceRow row;
    row.name = info.name;
    row.ip = info.ip;
    row.mac = macToString(info.mac, QStringLiteral(":"), true);
    row.channel = DeviceTexts::channelText(info);
    if (DeviceTexts::hasClientCount(info))
        row.clients = DeviceTexts::clientCount(info);
    row.deviceInfo = DeviceTexts::deviceInfoText(info);
    row.protocol = DeviceTexts::protocolName(info);
    row.csid = info.csid;
    if (!info.csid.isEmpty() || info.svn != 0)
        row.svn = info.svn;
    row.latestFirmware = latestFirmware;
    row.adapter = info.adapter;
    return row;
}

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
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    case CliArguments::Csv: {
        QStringList records { csvRecord(header + QStringList { QStringLiteral("Adapter") }) };
        for (const DeviceRow &row : rows)
            records << csvRecord({ row.name, row.ip, row.mac, row.channel, optionalNumber(row.clients),
                row.deviceInfo, row.protocol, row.csid, optionalNumber(row.svn), yesNo(row.latestFirmware),
                row.adapter });
        return lines(records);
    }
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
            array.append(QJsonObject { { QStringLiteral("file"), file.fileName },
                { QStringLiteral("csid"), file.csid }, { QStringLiteral("svn"), double(file.svn) },
                { QStringLiteral("stable"), file.stable },
                { QStringLiteral("transitionStep"),
                    file.stable ? QJsonValue(QJsonValue::Null) : QJsonValue(file.transitionNumber) },
                { QStringLiteral("md5"), file.md5 } });
        }
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    case CliArguments::Csv: {
        QStringList records { csvRecord(header) };
        for (const FirmwareInfo &file : files)
            records << csvRecord(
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

QString CliOutput::resultHeader(CliArguments::Format format)
{
    if (format != CliArguments::Csv)
        return QString();
    return csvRecord(
        { QStringLiteral("mac"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("action"),
            QStringLiteral("result"), QStringLiteral("code"), QStringLiteral("failed") });
}

QString CliOutput::resultLine(const DeviceResult &result, CliArguments::Format format)
{
    const QString code = result.code ? QString::number(*result.code) : QString();
    switch (format) {
    case CliArguments::Json: {
        QJsonObject object { { QStringLiteral("mac"), result.mac }, { QStringLiteral("ip"), result.ip },
            { QStringLiteral("name"), result.name }, { QStringLiteral("action"), result.action },
            { QStringLiteral("result"), result.result },
            { QStringLiteral("code"), result.code ? QJsonValue(*result.code) : QJsonValue(QJsonValue::Null) },
            { QStringLiteral("failed"), result.failed } };
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    case CliArguments::Csv:
        return csvRecord(
            { result.mac, result.ip, result.name, result.action, result.result, code, yesNo(result.failed) });
    case CliArguments::Table:
        break;
    }
    QStringList parts { result.mac };
    if (!result.ip.isEmpty())
        parts << printable(result.ip);
    if (!result.name.isEmpty())
        parts << printable(result.name);
    parts << result.result;
    return parts.join(QStringLiteral("  "));
}

QString CliOutput::textTable(const QStringList &header, const QList<QStringList> &rows)
{
    QVector<int> widths(header.size(), 0);
    auto measure = [&widths](const QStringList &cells) {
        for (int i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], cells.at(i).size());
    };
    measure(header);
    for (const QStringList &row : rows)
        measure(row);
    auto format = [&widths](const QStringList &cells) -> QString {
        QString line;
        for (int i = 0; i < cells.size(); ++i) {
            const bool last = i == cells.size() - 1;
            const QString cell = printable(cells.at(i));
            if (last)
                line += cell;
            else
                line += cell.leftJustified(widths.value(i)) + QStringLiteral("  ");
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

QString CliOutput::csvRecord(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
            || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            QString inner = field;
            inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            quoted << field;
        }
    }
    return quoted.join(QLatin1Char(','));
}

} // namespace norvex::regist
