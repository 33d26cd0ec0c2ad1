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

    // The widths of the padded columns of the result lines (in terminal cells), so that the
    // lines of one run line up although they are printed one by one. A width of 0 leaves out a
    // column that is empty.
    struct ResultColumns
    {
        int ip = 0;
        int name = 0;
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
    // The columns that fit the addresses and names of the devices a run may print.
    static ResultColumns resultColumns(const QStringList &ips, const QStringList &names);
    // One line, without the line end: "MAC  IP  name  result" in the table format (columns
    // padded to columns), a compact JSON object per line, or a CSV record (CsvWriter).
    static QString resultLine(
        const DeviceResult &result, CliArguments::Format format, const ResultColumns &columns);
    static QString resultLine(const DeviceResult &result, CliArguments::Format format)
    {
        return resultLine(result, format, ResultColumns());
    }

    // Columns padded to their widest cell, two spaces apart; the last column is not padded.
    // Cells are shown as plain text (PlainText).
    static QString textTable(const QStringList &header, const QList<QStringList> &rows);
    // cell as plain text, padded with spaces to width terminal cells.
    static QString padded(const QString &cell, int width);
    // JSON text as written, with every character that PlainText replaces written as a \u escape
    // instead: the same JSON value, but nothing in it can act on a terminal.
    static QString jsonText(const QByteArray &json);
};

} // namespace norvex::regist
