#pragma once

#include "apinfo.h"
#include "aptypes.h"
#include "cliarguments.h"
#include "firmwareinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex::regist {

// What tavrinel-cli prints on stdout: the device list of a scan, the firmware catalogue and
// one line per device result, each as a plain table, JSON or CSV. Pure functions.
class CliOutput
{
public:
    // One listed device with the window's columns and a little more.
    struct DeviceRow
    {
        QString name;
        QString ip;
        QString mac;
        QString channel;
        std::optional<quint32> clients; // only devices that answer actions report them
        QString deviceInfo;
        QString protocol;
        QString csid; // empty while unknown (a version-1 device that did not answer QueryCsid)
        std::optional<quint32> svn;
        bool latestFirmware = false;
        QString adapter; // the PC's adapter the device answered on ("eth0")
    };

    // What became of one device of an operation.
    struct DeviceResult
    {
        QString mac;
        QString ip;
        QString name;
        QString action; // the command: "reboot", "upgrade", ...
        QString result; // "Success", "Password error!", ...
        std::optional<int> code; // the device's result number, when it sent one
        bool failed = false;
    };

    static DeviceRow deviceRow(const APInfo &info, bool latestFirmware);
    // The whole list; JSON is an array of objects, CSV has a header line.
    static QString devices(const QList<DeviceRow> &rows, CliArguments::Format format);
    // The catalogue, CSID by CSID, each in catalogue order.
    static QString firmware(const QList<FirmwareInfo> &files, CliArguments::Format format);

    // The text of a device's reply: "Success", "Password error!", "Operation timeout!", or
    // "Failed (result N)".
    static QString actionResultText(ActionResult result);
    // The header line of the result lines (CSV only; empty otherwise).
    static QString resultHeader(CliArguments::Format format);
    // One line, without the line end: "MAC  IP  name  result" in the table format, a compact
    // JSON object per line, or a CSV record.
    static QString resultLine(const DeviceResult &result, CliArguments::Format format);

    // Columns padded to their widest cell, two spaces apart; the last column is not padded.
    static QString textTable(const QStringList &header, const QList<QStringList> &rows);
    // A CSV record: fields with a comma, a double quote or a line break are quoted, quotes doubled.
    static QString csvRecord(const QStringList &fields);
};

} // namespace norvex::regist
