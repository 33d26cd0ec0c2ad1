/*
 * Parses the command-line words into one command and its options. parse() walks the words:
 * "--name" or "--name=value" go to takeOption, other dash words are errors, and bare words go to
 * setCommand. Each option is checked against a table that gives its kind and the commands that
 * accept it, kept as bit sets indexed by the Command value. After the walk, checkCombination
 * enforces the rules between options, using the names recorded in m_given. fail() keeps only the
 * first error message, and the walk continues only while isValid() holds.
 */
#include "cliarguments.h"

#include "mac.h"
#include "settingsrequest.h"

#include <QHash>
#include <QHostAddress>

namespace norvex::regist {

namespace {

// Flag takes no value. Value takes exactly one value. Macs takes one or more MAC addresses and may
// swallow further bare words that start with a MAC.
enum OptionKind {
    Flag,
    Value,
    Macs,
};

// Which commands take an option.
enum CommandSet : unsigned {
    // Each bit is 1 shifted by a Command value, the same bit checkCombination builds from
    // m_command. Help has no bit, so no option names it; checkCombination returns before the bit
    // test for Help.
    ScanCmd = 1u << CliArguments::Scan,
    FirmwareCmd = 1u << CliArguments::Firmware,
    RebootCmd = 1u << CliArguments::Reboot,
    RestoreCmd = 1u << CliArguments::Restore,
    UpgradeCmd = 1u << CliArguments::Upgrade,
    SettingsCmd = 1u << CliArguments::Settings,
    PasswordCmd = 1u << CliArguments::Password,
    MonitorCmd = 1u << CliArguments::Monitor,
    Operations = RebootCmd | RestoreCmd | UpgradeCmd | SettingsCmd | PasswordCmd,
    Networked = ScanCmd | Operations,
    Transitions = RebootCmd | RestoreCmd | UpgradeCmd,
};

// commands holds the CommandSet bits of the commands that accept the option.
struct OptionRule
{
    OptionKind kind = Flag;
    unsigned commands = 0;
};

// Built once, on first use, as a function-local static. Anything missing from this table is an
// unknown option.
const QHash<QString, OptionRule> &options()
{
    static const QHash<QString, OptionRule> table {
        { QStringLiteral("seconds"), { Value, Networked | MonitorCmd } },
        { QStringLiteral("interface"), { Value, Networked | MonitorCmd } },
        { QStringLiteral("verbose"), { Flag, Networked | MonitorCmd } },
        { QStringLiteral("json"), { Flag, Networked | FirmwareCmd } },
        { QStringLiteral("csv"), { Flag, Networked | FirmwareCmd } },
        { QStringLiteral("mac"), { Macs, Operations } },
        { QStringLiteral("all"), { Flag, Operations } },
        { QStringLiteral("yes"), { Flag, Operations } },
        { QStringLiteral("password-file"), { Value, Operations } },
        { QStringLiteral("new-password-file"), { Value, PasswordCmd } },
        { QStringLiteral("wait-back"), { Flag, Transitions } },
        { QStringLiteral("transition-seconds"), { Value, Transitions } },
        { QStringLiteral("serve-seconds"), { Value, UpgradeCmd } },
        { QStringLiteral("name"), { Value, SettingsCmd } },
        { QStringLiteral("ip"), { Value, SettingsCmd } },
        { QStringLiteral("mask"), { Value, SettingsCmd } },
        { QStringLiteral("gateway"), { Value, SettingsCmd } },
        { QStringLiteral("ssid-2g"), { Value, SettingsCmd } },
        { QStringLiteral("key-2g"), { Value, SettingsCmd } },
        { QStringLiteral("channel-2g"), { Value, SettingsCmd } },
        { QStringLiteral("txpower-2g"), { Value, SettingsCmd } },
        { QStringLiteral("ssid-5g"), { Value, SettingsCmd } },
        { QStringLiteral("key-5g"), { Value, SettingsCmd } },
        { QStringLiteral("channel-5g"), { Value, SettingsCmd } },
        { QStringLiteral("txpower-5g"), { Value, SettingsCmd } },
        { QStringLiteral("reboot-schedule"), { Value, SettingsCmd } },
        { QStringLiteral("listen"), { Value, MonitorCmd } },
        { QStringLiteral("textfile"), { Value, MonitorCmd } },
        { QStringLiteral("interval"), { Value, MonitorCmd } },
    };
    return table;
}

// "help" is also a plain command word; "-h" and "--help" are caught earlier, in parse().
const QHash<QString, CliArguments::Command> &commands()
{
    static const QHash<QString, CliArguments::Command> table {
        { QStringLiteral("scan"), CliArguments::Scan },
        { QStringLiteral("firmware"), CliArguments::Firmware },
        { QStringLiteral("reboot"), CliArguments::Reboot },
        { QStringLiteral("restore"), CliArguments::Restore },
        { QStringLiteral("upgrade"), CliArguments::Upgrade },
        { QStringLiteral("settings"), CliArguments::Settings },
        { QStringLiteral("password"), CliArguments::Password },
        { QStringLiteral("monitor"), CliArguments::Monitor },
        { QStringLiteral("help"), CliArguments::Help },
    };
    return table;
}

// One of the choices (text -> value); "auto" and "disable" are words for 0.
std::optional<int> choice(const QString &text, const QList<int> &values, const QString &zeroWord)
{
    // The text is trimmed and lowercased, so " Auto " matches "auto" and gives 0. Otherwise the
    // number must be in values: "149" against the 5 GHz list gives 149, "7" gives nullopt. "0" is
    // accepted too, since 0 is listed. With an empty zeroWord no word is accepted, only numbers.
    const QString t = text.trimmed().toLower();
    if (!zeroWord.isEmpty() && t == zeroWord)
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    if (ok && values.contains(value))
        return value;
    return std::nullopt;
}

QString choiceList(const QList<int> &values, const QString &zeroWord)
{
    // Builds the choices shown in error messages, writing 0 as zeroWord. The 5 GHz list with
    // "auto" becomes "auto, 149, 153, 157, 161, 165", and the schedules with "disable" become
    // "disable, 3, 4, 5, 6".
    QStringList words;
    for (int v : values) {
        if (v == 0 && !zeroWord.isEmpty())
            words << zeroWord;
        else
            words << QString::number(v);
    }
    return words.join(QStringLiteral(", "));
}

// Accepts whole numbers from 1 to max. On failure *seconds is left as it was; "5s" or "0" both
// fail.
bool positiveSeconds(const QString &text, int max, int *seconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > max)
        return false;
    *seconds = value;
    return true;
}

// A 0 in the channel and schedule lists stands for the word auto or disable accepted by choice().
const QList<int> channels2g { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
const QList<int> channels5g { 0, 149, 153, 157, 161, 165 };
const QList<int> txPowers { 25, 50, 75, 100 };
const QList<int> schedules { 0, 3, 4, 5, 6 };

} // namespace

bool CliArguments::SettingValues::isEmpty() const
{
    // A field counts as given when it holds a value, even an empty text. So --key-2g "" alone is
    // enough to make the request non-empty.
    return !name && !ip && !mask && !gateway && !ssid2g && !key2g && !channel2g && !txPower2g && !ssid5g
        && !key5g && !channel5g && !txPower5g && !rebootSchedule;
}

bool CliArguments::SettingValues::hasSingleDeviceSettings() const
{
    // These fields suit only one device, so checkCombination demands exactly one --mac when any is
    // set.
    return name || ip || channel2g || channel5g;
}

bool CliArguments::isOperation() const
{
    // The same commands as the Operations bit set; the device-selection checks in checkCombination
    // apply only to these.
    return m_command == Reboot || m_command == Restore || m_command == Upgrade || m_command == Settings
        || m_command == Password;
}

// Always returns false, so callers can write return fail(...). Later errors never replace the
// first one.
bool CliArguments::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

// A word that names no command fails at once. A second valid command fails naming both: "scan
// reboot" gives "more than one command: scan and reboot".
bool CliArguments::setCommand(const QString &name)
{
    const auto it = commands().constFind(name);
    if (it == commands().constEnd())
        return fail(QStringLiteral("unknown command: %1").arg(name));
    if (m_command != NoCommand)
        return fail(QStringLiteral("more than one command: %1 and %2").arg(m_commandName, name));
    m_command = it.value();
    m_commandName = name;
    return true;
}

bool CliArguments::addMacs(const QString &text)
{
    // Empty pieces are skipped, so "A,,B" yields two parts, while "," alone yields none and fails.
    // A part that parses but equals InvalidMac is rejected. Repeats are dropped, and the
    // first-seen order is kept.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return fail(QStringLiteral("--mac needs a MAC address"));
    for (const QString &part : parts) {
        bool ok = false;
        const MAC mac = macFromString(part.trimmed(), &ok);
        if (!ok || mac == InvalidMac)
            return fail(QStringLiteral("not a MAC address: %1").arg(part.trimmed()));
        if (!m_macs.contains(mac))
            m_macs.append(mac);
    }
    return true;
}

bool CliArguments::takeOption(const QString &name, const QStringList &arguments, int *index,
    const QString &inlineValue, bool hasInlineValue)
{
    // Checked before the table lookup, so these names get this explanation instead of "unknown
    // option". The message names the file option and the environment variable to use instead.
    if (name == QLatin1String("password") || name == QLatin1String("new-password"))
        return fail(QStringLiteral("--%1: passwords are never taken from the command line; use --%1-file, "
                                   "the variable %2 or the prompt")
                        .arg(name,
                            name == QLatin1String("password") ? QStringLiteral("TAVRINEL_PASSWORD")
                                                              : QStringLiteral("TAVRINEL_NEW_PASSWORD")));
    // The lookup keeps the option name without its leading dashes or any "=value".
    const auto rule = options().constFind(name);
    if (rule == options().constEnd())
        return fail(QStringLiteral("unknown option: --%1").arg(name));
    // --interface may name several adapters.
    if (m_given.contains(name) && rule->kind != Macs && name != QLatin1String("interface"))
        return fail(QStringLiteral("--%1 given twice").arg(name));
    // Recorded before the value is checked; checkCombination later tests every recorded name
    // against the command.
    m_given << name;

    // A flag given inline, such as --yes=1, is rejected.
    if (rule->kind == Flag) {
        if (hasInlineValue)
            return fail(QStringLiteral("--%1 takes no value").arg(name));
        if (name == QLatin1String("verbose"))
            m_verbose = true;
        else if (name == QLatin1String("yes"))
            m_yes = true;
        else if (name == QLatin1String("all"))
            m_all = true;
        else if (name == QLatin1String("wait-back"))
            m_waitBack = true;
        else if (name == QLatin1String("json") || name == QLatin1String("csv")) {
            // --json and --csv share m_formatGiven, so giving both fails, in either order.
            if (m_formatGiven)
                return fail(QStringLiteral("--json and --csv exclude each other"));
            m_formatGiven = true;
            m_format = name == QLatin1String("json") ? Json : Csv;
        }
        return true;
    }

    // Without "=", the next word is taken as the value verbatim, even if it starts with a dash. So
    // "--name --yes" sets the name to "--yes" and advances *index past it.
    QString value = inlineValue;
    if (!hasInlineValue) {
        if (*index + 1 >= arguments.size())
            return fail(QStringLiteral("--%1 needs a value").arg(name));
        value = arguments.at(++*index);
    }

    // After the first value, the loop peeks at the following words. In "--mac A B reboot", A and B
    // are taken, and it stops at "reboot", which then becomes the command.
    if (rule->kind == Macs) {
        if (!addMacs(value))
            return false;
        // Further MACs may follow without another --mac.
        while (*index + 1 < arguments.size()) {
            const QString next = arguments.at(*index + 1);
            // A dash word starts the next option, so it ends the MAC list.
            if (next.startsWith(QLatin1Char('-')))
                break;
            bool ok = false;
            // Only the first comma-separated piece decides whether the word is taken. addMacs then
            // checks every piece and fails on a bad later one.
            macFromString(next.split(QLatin1Char(',')).first().trimmed(), &ok);
            if (!ok)
                break; // the command, or a mistake that the command check reports
            // The index moves past the word before it is parsed, so the outer loop never sees it
            // again, even when addMacs fails.
            ++*index;
            if (!addMacs(next))
                return false;
        }
        return true;
    }

    SettingValues &s = m_settings;
    // MaxSeconds bounds the collection time; the check and the message share it.
    if (name == QLatin1String("seconds")) {
        if (!positiveSeconds(value, MaxSeconds, &m_seconds))
            return fail(QStringLiteral("--seconds: a whole number from 1 to %1").arg(MaxSeconds));
    } else if (name == QLatin1String("transition-seconds")) {
        if (!positiveSeconds(value, 3600, &m_transitionSeconds))
            return fail(QStringLiteral("--transition-seconds: a whole number from 1 to 3600"));
    } else if (name == QLatin1String("serve-seconds")) {
        // Unlike the other durations, 0 is allowed here. The field is written before the range
        // check, and the error stops parsing.
        bool ok = false;
        m_serveSeconds = value.toInt(&ok);
        if (!ok || m_serveSeconds < 0 || m_serveSeconds > 3600)
            return fail(QStringLiteral("--serve-seconds: a whole number from 0 to 3600"));
    } else if (name == QLatin1String("interface")) {
        // An inline empty value, "--interface=", is rejected. Repeated names collapse to one entry
        // and keep the order in which they were given.
        if (value.isEmpty())
            return fail(QStringLiteral("--interface needs an adapter name"));
        if (!m_interfaceNames.contains(value))
            m_interfaceNames << value;
    } else if (name == QLatin1String("password-file")) {
        // Only the file name is stored; the password itself is not read here.
        m_passwordFile = value;
    } else if (name == QLatin1String("new-password-file")) {
        m_newPasswordFile = value;
    } else if (name == QLatin1String("name")) {
        // The text values are stored as given. Their validity is judged later, by
        // SettingsRequest::check in checkCombination.
        s.name = value;
    } else if (name == QLatin1String("ip")) {
        s.ip = value;
    } else if (name == QLatin1String("mask")) {
        s.mask = value;
    } else if (name == QLatin1String("gateway")) {
        s.gateway = value;
    } else if (name == QLatin1String("ssid-2g")) {
        s.ssid2g = value;
    } else if (name == QLatin1String("ssid-5g")) {
        s.ssid5g = value;
    } else if (name == QLatin1String("key-2g")) {
        s.key2g = value;
    } else if (name == QLatin1String("key-5g")) {
        s.key5g = value;
    } else if (name == QLatin1String("channel-2g") || name == QLatin1String("channel-5g")) {
        // Both bands share one parser: "auto" gives 0, and any other value must appear in that
        // band's list.
        const bool is2g = name == QLatin1String("channel-2g");
        const QList<int> &values = is2g ? channels2g : channels5g;
        const auto channel = choice(value, values, QStringLiteral("auto"));
        if (!channel)
            return fail(
                QStringLiteral("--%1: one of %2").arg(name, choiceList(values, QStringLiteral("auto"))));
        (is2g ? s.channel2g : s.channel5g) = channel;
    } else if (name == QLatin1String("txpower-2g") || name == QLatin1String("txpower-5g")) {
        // A trailing percent sign is allowed. " 75 %" is trimmed to "75 %", chopped to "75 ", and
        // choice() trims it to 75.
        QString percent = value.trimmed();
        if (percent.endsWith(QLatin1Char('%')))
            percent.chop(1);
        const auto power = choice(percent, txPowers, QString());
        if (!power)
            return fail(
                QStringLiteral("--%1: one of %2 (percent)").arg(name, choiceList(txPowers, QString())));
        (name == QLatin1String("txpower-2g") ? s.txPower2g : s.txPower5g) = power;
    } else if (name == QLatin1String("listen")) {
        // parseListen fills host and port only on success, so a failure leaves the previous values
        // in place.
        if (!parseListen(value, &m_listenHost, &m_listenPort))
            return fail(QStringLiteral("--listen: ADDRESS:PORT (e.g. 127.0.0.1:9734, [::1]:9734, "
                                       "0.0.0.0:9734 for every address) or PORT"));
    } else if (name == QLatin1String("textfile")) {
        if (value.isEmpty())
            return fail(QStringLiteral("--textfile needs a file name"));
        m_textFile = value;
    } else if (name == QLatin1String("interval")) {
        // MaxIntervalSeconds bounds the time between monitor scans.
        if (!positiveSeconds(value, MaxIntervalSeconds, &m_intervalSeconds))
            return fail(QStringLiteral("--interval: a whole number from 1 to %1").arg(MaxIntervalSeconds));
    } else if (name == QLatin1String("reboot-schedule")) {
        // "disable" gives 0. Otherwise the number of days must be 3, 4, 5 or 6.
        const auto days = choice(value, schedules, QStringLiteral("disable"));
        if (!days)
            return fail(QStringLiteral("--reboot-schedule: one of %1 (days)")
                            .arg(choiceList(schedules, QStringLiteral("disable"))));
        s.rebootSchedule = days;
    }
    // Options with no branch of their own are already fully recorded in m_given.
    return true;
}

bool CliArguments::checkCombination()
{
    // Runs only when no earlier error was recorded. A command word is required, even when options
    // were given.
    if (m_command == NoCommand)
        return fail(QStringLiteral("no command given"));
    // Help ignores all options, so none of the checks below apply.
    if (m_command == Help)
        return true;
    // The same bit CommandSet uses. For example, "scan --all" fails with "scan does not take
    // --all".
    const unsigned bit = 1u << m_command;
    for (const QString &name : qAsConst(m_given)) {
        if (!(options().value(name).commands & bit))
            return fail(QStringLiteral("%1 does not take --%2").arg(m_commandName, name));
    }
    if (m_command == Monitor) {
        // The equality catches both cases at once: both options given, or neither given.
        if (m_given.contains(QStringLiteral("listen")) == m_given.contains(QStringLiteral("textfile")))
            return fail(QStringLiteral("monitor needs either --listen ADDRESS:PORT or --textfile FILE"));
        // The scan must end before the next one is due. For example, --seconds 30 with --interval
        // 30 fails.
        if (secondsGiven() && m_seconds >= m_intervalSeconds)
            return fail(QStringLiteral("--seconds must be shorter than --interval"));
        return true;
    }
    // scan and firmware have no device selection, so nothing more is checked for them.
    if (!isOperation())
        return true;
    // Exactly one way of choosing the devices is allowed: --mac, or --all.
    if (m_all && !m_macs.isEmpty())
        return fail(QStringLiteral("--mac and --all exclude each other"));
    if (!m_all && m_macs.isEmpty())
        return fail(QStringLiteral("%1 needs the devices: --mac MAC... or --all").arg(m_commandName));
    // The transition period is only used while waiting for the devices to come back.
    if (m_given.contains(QStringLiteral("transition-seconds")) && !m_waitBack)
        return fail(QStringLiteral("--transition-seconds needs --wait-back"));
    if (m_command == Settings) {
        if (m_settings.isEmpty())
            return fail(QStringLiteral("settings: nothing to set"));
        if (m_settings.hasSingleDeviceSettings() && !singleDevice())
            return fail(QStringLiteral("--name, --ip, --channel-2g and --channel-5g set one device: give "
                                       "exactly one --mac"));
        // Returns an empty text when the values are acceptable, otherwise the message to report.
        const QString problem = SettingsRequest::check(m_settings);
        if (!problem.isEmpty())
            return fail(problem);
    }
    return true;
}

bool CliArguments::parseListen(const QString &text, QString *host, int *port)
{
    QString address;
    QString portText = text;
    // The split is at the last colon, so "[::1]:9734" gives the address "[::1]" and the port
    // "9734". A text with no colon is taken as a bare port.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        address = text.left(colon);
        portText = text.mid(colon + 1);
        // Brackets are removed around an IPv6 address. An unbracketed "::1:9734" leaves colons in
        // the address part and is refused.
        if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
            address = address.mid(1, address.size() - 2);
        else if (address.contains(QLatin1Char(':')))
            return false; // an IPv6 address goes in brackets
    }
    bool ok = false;
    const int number = portText.toInt(&ok);
    // A leading '+' is refused here, because toInt would accept "+80". Ports outside 1..65535 also
    // fail.
    if (!ok || number < 1 || number > 65535 || portText.startsWith(QLatin1Char('+')))
        return false;
    if (address.isEmpty()) {
        // A port alone binds to the loopback address only.
        address = QStringLiteral("127.0.0.1");
    } else {
        // Only numeric addresses parse, so a host name such as "localhost" is refused. A valid
        // address is stored in QHostAddress's canonical text form.
        const QHostAddress parsed(address);
        if (parsed.isNull())
            return false;
        address = parsed.toString();
    }
    *host = address;
    *port = number;
    return true;
}

CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments result;
    // -h or --help anywhere wins over everything else. "reboot --bogus -h" gives Help without
    // reporting the bad option.
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        result.m_command = Help;
        result.m_commandName = QStringLiteral("help");
        return result;
    }
    for (int i = 0; i < arguments.size() && result.isValid(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("--"))) {
            const int equals = argument.indexOf(QLatin1Char('='));
            // "--seconds=5" gives the name "seconds" with inline value "5". "--key-2g=" gives an
            // empty inline value, which still counts as given. A bare "--" gives an empty name,
            // reported as an unknown option.
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const QString inlineValue = equals < 0 ? QString() : argument.mid(equals + 1);
            result.takeOption(name, arguments, &i, inlineValue, equals >= 0);
            continue;
        }
        // A single-dash word such as "-v" is an error. A lone "-" is only one character, so it
        // falls through to setCommand and is reported as an unknown command.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            result.fail(QStringLiteral("unknown option: %1").arg(argument));
            continue;
        }
        result.setCommand(argument);
    }
    // The combination rules are checked only when every word was accepted, so the first error
    // stays the one reported.
    if (result.isValid())
        result.checkCombination();
    return result;
}

QString CliArguments::usage()
{
    // The option and command names in this text match options() and commands() by hand; the text
    // is not built from the tables.
    return QStringLiteral(
        "Usage: tavrinel-cli <command> [options]\n"
        "\n"
        "Commands:\n"
        "  scan                 scan for access points and list them\n"
        "  firmware             list the firmware catalogue\n"
        "  reboot               reboot devices\n"
        "  restore              restore devices to their factory settings\n"
        "  upgrade              upgrade devices to their next catalogued firmware\n"
        "  settings             send quick settings to devices\n"
        "  password             change the management password of devices\n"
        "  monitor              scan again and again and serve the fleet's figures to Prometheus\n"
        "  help                 show this text\n"
        "\n"
        "Scanning (scan and every device command):\n"
        "  --seconds N          collect answers for N seconds (default 5)\n"
        "  --interface NAME     a network adapter to scan on; repeat it for several (default: every\n"
        "                       adapter that qualifies, or the only one with scanEveryAdapter off)\n"
        "  --verbose            discovery figures on stderr\n"
        "  --json | --csv       output format (default: a plain table)\n"
        "\n"
        "Device commands:\n"
        "  --mac MAC...         the devices (several after one --mac, comma-separated or repeated)\n"
        "  --all                every listed device the command applies to\n"
        "  --yes                do not ask for confirmation\n"
        "  --password-file F    the management password (first line of F); otherwise the\n"
        "                       variable TAVRINEL_PASSWORD, otherwise a prompt without echo\n"
        "  --wait-back          reboot, restore, upgrade: also wait until the devices are back;\n"
        "                       upgrade then scans again and prints per device \"Upgraded to\n"
        "                       svn N\", \"Still on svn M\" or \"Not seen since the upgrade\"\n"
        "                       (exit status 1 unless every device was upgraded)\n"
        "  --transition-seconds N  the period a device needs to come back (default 80)\n"
        "  --serve-seconds N    upgrade: keep serving the firmware at least N seconds after the\n"
        "                       requests left (default 60; version-1 devices download after\n"
        "                       acknowledging), and for as long as a download is in progress\n"
        "\n"
        "settings (values not given are not sent):\n"
        "  --name NAME  --ip ADDRESS  --channel-2g C  --channel-5g C   (one device only)\n"
        "  --mask MASK  --gateway ADDRESS\n"
        "  --ssid-2g SSID  --key-2g KEY  --txpower-2g P   (and the same for 5g)\n"
        "  --reboot-schedule D   disable, 3, 4, 5 or 6 days\n"
        "  channels: 2g auto, 1..13; 5g auto, 149, 153, 157, 161, 165; power 25, 50, 75, 100\n"
        "  an empty --key-2g \"\" makes an open network\n"
        "\n"
        "password:\n"
        "  --new-password-file F  the new password; otherwise TAVRINEL_NEW_PASSWORD, otherwise\n"
        "                       a prompt (asked twice)\n"
        "\n"
        "monitor (also --interface, --seconds and --verbose, as for scan):\n"
        "  --listen ADDRESS:PORT  serve the metrics on http://ADDRESS:PORT/metrics (a port alone:\n"
        "                       the loopback; 0.0.0.0:PORT for every address)\n"
        "  --textfile FILE      or write them to FILE after every scan (replaced atomically),\n"
        "                       for node_exporter's textfile collector\n"
        "  --interval N         seconds from one scan to the next (default 60)\n"
        "  it runs until interrupted (status 128 + the signal: 130 for Ctrl+C, 143 for\n"
        "  SIGTERM); status 1 when it cannot serve the address\n"
        "\n"
        "Exit status: 0 every device succeeded, 1 some failed or nothing could be done,\n"
        "2 usage error.\n");
}

} // namespace norvex::regist
