#pragma once

#include "aptypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex::regist {

// The command line of tavrinel-cli: one command and its options. parse() checks everything
// that can be checked without the network (option names and values, which options a command
// takes, the settings' field rules); anything wrong is a usage error.
//
// Options take their value as "--opt value" or "--opt=value". --mac takes one or more MACs:
// "--mac A B", "--mac A,B" and "--mac A --mac B" are the same.
class CliArguments
{
public:
    enum Command {
        NoCommand,
        Help,
        Scan,
        Firmware,
        Reboot,
        Restore,
        Upgrade,
        Settings,
        Password,
        Monitor,
    };
    enum Format {
        Table,
        Json,
        Csv,
    };

    // The quick settings to send; a value that is not given is not sent.
    struct SettingValues
    {
        std::optional<QString> name;
        std::optional<QString> ip;
        std::optional<QString> mask;
        std::optional<QString> gateway;
        std::optional<QString> ssid2g;
        std::optional<QString> key2g; // empty: an open network
        std::optional<int> channel2g; // 0 = automatic
        std::optional<int> txPower2g; // percent
        std::optional<QString> ssid5g;
        std::optional<QString> key5g;
        std::optional<int> channel5g;
        std::optional<int> txPower5g;
        std::optional<int> rebootSchedule; // days; 0 switches it off
        bool isEmpty() const;
        // --name, --ip or a channel: settings of one device, never of a group.
        bool hasSingleDeviceSettings() const;
    };

    static constexpr int DefaultSeconds = 5;
    static constexpr int MaxSeconds = 600;
    static constexpr int DefaultServeSeconds = 60;
    static constexpr int DefaultIntervalSeconds = 60;
    static constexpr int MaxIntervalSeconds = 86400;

    // arguments without the program name.
    static CliArguments parse(const QStringList &arguments);
    static QString usage();

    bool isValid() const { return m_error.isEmpty(); }
    // What is wrong with the command line; empty when it is valid.
    QString error() const { return m_error; }

    Command command() const { return m_command; }
    // The command's name as typed ("reboot", ...); empty for none.
    QString commandName() const { return m_commandName; }
    // reboot, restore, upgrade, settings, password.
    bool isOperation() const;
    Format format() const { return m_format; }
    int seconds() const { return m_seconds; }
    bool verbose() const { return m_verbose; }
    bool yes() const { return m_yes; }
    bool all() const { return m_all; }
    // The MACs given with --mac, each once, in the order given.
    QList<MAC> macs() const { return m_macs; }
    // One device: exactly one --mac (not --all).
    bool singleDevice() const { return !m_all && m_macs.size() == 1; }
    QString passwordFile() const { return m_passwordFile; }
    QString newPasswordFile() const { return m_newPasswordFile; }
    // The adapter to use; empty: the one the tool would pick.
    // The first --interface (empty when none); interfaceNames() has them all, in order.
    QString interfaceName() const { return m_interfaceNames.value(0); }
    QStringList interfaceNames() const { return m_interfaceNames; }
    bool waitBack() const { return m_waitBack; }
    // The transition period to assume with --wait-back; -1 for the default.
    int transitionSeconds() const { return m_transitionSeconds; }
    // How long an upgrade keeps serving the firmware after version-1 devices acknowledged it.
    int serveSeconds() const { return m_serveSeconds; }
    SettingValues settings() const { return m_settings; }
    // monitor: where /metrics is served (--listen; host empty when not given), or the file the
    // metrics are written to (--textfile), and the period between scans.
    QString listenHost() const { return m_listenHost; }
    int listenPort() const { return m_listenPort; }
    QString textFile() const { return m_textFile; }
    int intervalSeconds() const { return m_intervalSeconds; }
    // --seconds was given (the monitor picks its own collect period otherwise).
    bool secondsGiven() const { return m_given.contains(QStringLiteral("seconds")); }
    // "ADDR:PORT", "[ADDR]:PORT", ":PORT" or "PORT"; without an address the loopback. False
    // when the text is none of these.
    static bool parseListen(const QString &text, QString *host, int *port);

private:
    bool fail(const QString &error);
    bool setCommand(const QString &name);
    bool takeOption(const QString &name, const QStringList &arguments, int *index, const QString &inlineValue,
        bool hasInlineValue);
    bool addMacs(const QString &text);
    bool checkCombination();

    QString m_error;
    Command m_command = NoCommand;
    QString m_commandName;
    Format m_format = Table;
    bool m_formatGiven = false;
    int m_seconds = DefaultSeconds;
    bool m_verbose = false;
    bool m_yes = false;
    bool m_all = false;
    QList<MAC> m_macs;
    QString m_passwordFile;
    QString m_newPasswordFile;
    QStringList m_interfaceNames;
    bool m_waitBack = false;
    int m_transitionSeconds = -1;
    int m_serveSeconds = DefaultServeSeconds;
    SettingValues m_settings;
    QString m_listenHost;
    int m_listenPort = 0;
    QString m_textFile;
    int m_intervalSeconds = DefaultIntervalSeconds;
    QStringList m_given; // the options given, without "--"
};

} // namespace norvex::regist
