/*
 * Builds the simulator's run settings and device list from the command line and an optional JSON
 * file. parse reads the file first and then lays command-line values over it. Shared device
 * defaults come from built-in values, then the file's "defaults" object, then command-line
 * options, and are checked by readDevice. Devices from the file's "devices" array are parsed
 * against those defaults, and generated devices of each kind are appended after them with computed
 * MACs and addresses. Any unknown key, bad value or missing required field makes parse return
 * false with a message.
 */
#include "simconfig.h"

#include "wireformat.h"

#include <QCommandLineParser>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace norvex::regist::apsim {

namespace {

// Accepts only text that parses as IPv4. IPv6 or malformed text returns false and leaves *ipv4
// untouched.
bool readAddress(const QString &text, quint32 *ipv4)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *ipv4 = address.toIPv4Address();
    return true;
}

// The range is inclusive, 0 to 1. Text such as "1.5" or "abc" fails and leaves *value unchanged.
bool readProbability(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0.0 || v > 1.0)
        return false;
    *value = v;
    return true;
}

// Rejects negatives and anything above maximum. Callers pass lower caps than the default million,
// such as 600000 ms or 60000 devices.
bool readCount(const QString &text, int *value, int maximum = 1000000)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > maximum)
        return false;
    *value = v;
    return true;
}

// Maps the three configuration names onto Kind. Any other text, including an empty string, is
// rejected so that the caller can report it.
bool readKind(const QString &text, SimConfig::Kind *kind)
{
    if (text == QLatin1String("json"))
        *kind = SimConfig::Kind::Json;
    else if (text == QLatin1String("announce"))
        *kind = SimConfig::Kind::Announce;
    else if (text == QLatin1String("v1"))
        *kind = SimConfig::Kind::V1;
    else
        return false;
    return true;
}

// The i-th generated version-1 address: 250 per third octet, matching scripts/netns --v1-addrs.
quint32 v1Address(quint32 base, int i)
{
    const quint32 third = ((base >> 8) & 0xFF) + quint32(i / 250);
    const quint32 fourth = (base & 0xFF) + quint32(i % 250);
    return (base & 0xFFFF0000u) | (third << 8) | fourth;
}

} // namespace

QString SimConfig::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Json:
        return QStringLiteral("json");
    case Kind::Announce:
        return QStringLiteral("announce");
    case Kind::V1:
        return QStringLiteral("v1");
    }
    // Reached only for a value outside the three enumerators, and yields an empty string.
    return QString();
}

// These are the scan-reply fields a JSON device reports unless its configuration overrides them.
// Every value is a string, including channel and svn, and fmVersion follows svn as V1.0.<svn>.
QJsonObject SimConfig::defaultFields(quint64 mac, const QString &csid, uint svn)
{
    // The suffix is the last eight characters of the MAC text with colons removed, so generated
    // names and SSIDs differ from one MAC to the next.
    const QString tail = WireFormat::macText(mac).right(8).remove(QLatin1Char(':'));
    QJsonObject fields;
    fields.insert(QStringLiteral("APName"), QString(QStringLiteral("AP-") + tail));
    fields.insert(QStringLiteral("Mask"), QStringLiteral("255.255.0.0"));
    fields.insert(QStringLiteral("Gateway"), QStringLiteral("10.77.0.254"));
    fields.insert(QStringLiteral("Dns1"), QStringLiteral("10.77.0.254"));
    fields.insert(QStringLiteral("Dns2"), QStringLiteral(""));
    fields.insert(QStringLiteral("Ssid2g"), QString(QStringLiteral("sim-") + tail));
    fields.insert(QStringLiteral("WlanKey2g"), QStringLiteral(""));
    fields.insert(QStringLiteral("Channel2g"), QStringLiteral("6"));
    fields.insert(QStringLiteral("StaNum2g"), QStringLiteral("0"));
    fields.insert(QStringLiteral("TxPower2g"), QStringLiteral("100"));
    fields.insert(QStringLiteral("Ssid5g"), QString(QStringLiteral("sim5-") + tail));
    fields.insert(QStringLiteral("WlanKey5g"), QStringLiteral(""));
    fields.insert(QStringLiteral("Channel5g"), QStringLiteral("36"));
    fields.insert(QStringLiteral("StaNum5g"), QStringLiteral("0"));
    fields.insert(QStringLiteral("TxPower5g"), QStringLiteral("100"));
    fields.insert(QStringLiteral("CSID"), csid);
    fields.insert(QStringLiteral("Svn"), QString::number(svn));
    fields.insert(QStringLiteral("SchdReboot"), QStringLiteral("0"));
    fields.insert(QStringLiteral("fmVersion"), QString(QStringLiteral("V1.0.") + QString::number(svn)));
    fields.insert(QStringLiteral("hardwareVersion"), QStringLiteral("1.0"));
    fields.insert(QStringLiteral("softModel"), QStringLiteral("SIM"));
    return fields;
}

bool SimConfig::readFaults(const QJsonObject &object, Faults *faults, QString *error)
{
    // Starts from the faults the device already carries, so a "faults" object overrides only the
    // keys it names. For numeric keys, a non-numeric value reads as 0.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("delayMs"))
            faults->delayMs = v.toInt();
        else if (key == QLatin1String("jitterMs"))
            faults->jitterMs = v.toInt();
        else if (key == QLatin1String("drop"))
            faults->drop = v.toDouble();
        else if (key == QLatin1String("duplicate"))
            faults->duplicate = v.toDouble();
        else if (key == QLatin1String("corrupt"))
            faults->corrupt = v.toDouble();
        else if (key == QLatin1String("corruptMode"))
            faults->corruptMode = v.toString();
        else {
            *error = QStringLiteral("unknown fault key \"%1\"").arg(key);
            return false;
        }
    }
    // Checked after the loop, so the mode is validated even when this object does not mention
    // corruptMode.
    static const QStringList modes { QStringLiteral("length"), QStringLiteral("truncate"),
        QStringLiteral("header"), QStringLiteral("garbage") };
    if (!modes.contains(faults->corruptMode)) {
        *error = QStringLiteral("unknown corrupt mode \"%1\"").arg(faults->corruptMode);
        return false;
    }
    return true;
}

bool SimConfig::readSilence(const QJsonValue &value, Silence *silence, QString *error)
{
    // A bare number sets all three silences at once. For example, 500 makes reboot, restore and
    // upgrade each silent for 500 ms.
    if (value.isDouble()) {
        silence->rebootMs = silence->restoreMs = silence->upgradeMs = value.toInt();
        return true;
    }
    if (!value.isObject()) {
        *error = QStringLiteral("silentMs must be a number or an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    // Keys missing from the object keep their current value, so {"reboot": 0} changes only
    // rebootMs.
    silence->rebootMs = o.value(QStringLiteral("reboot")).toInt(silence->rebootMs);
    silence->restoreMs = o.value(QStringLiteral("restore")).toInt(silence->restoreMs);
    silence->upgradeMs = o.value(QStringLiteral("upgrade")).toInt(silence->upgradeMs);
    return true;
}

// Copies defaults into *device and then applies each key of object over them. On failure, *device
// may be partly updated and *error holds the message.
bool SimConfig::readDevice(
    const QJsonObject &object, const Device &defaults, Device *device, QString *error) const
{
    *device = defaults;
    // Field overrides are held until after the loop. That way mac, csid and svn are final, in
    // whatever order they appear, when defaultFields builds the base set.
    QJsonObject fieldChanges;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("kind")) {
            if (!readKind(v.toString(), &device->kind)) {
                *error = QStringLiteral("unknown device kind \"%1\"").arg(v.toString());
                return false;
            }
        } else if (key == QLatin1String("mac")) {
            if (!WireFormat::parseMac(v.toString(), &device->mac)) {
                *error = QStringLiteral("bad MAC \"%1\"").arg(v.toString());
                return false;
            }
        } else if (key == QLatin1String("ip")) {
            if (!readAddress(v.toString(), &device->ip)) {
                *error = QStringLiteral("bad address \"%1\"").arg(v.toString());
                return false;
            }
        } else if (key == QLatin1String("password")) {
            // Only an explicit "password" key sets hasPassword. Without it the device keeps
            // whatever the defaults gave it.
            device->hasPassword = true;
            device->password = v.toString();
        } else if (key == QLatin1String("factoryPassword")) {
            device->factoryPassword = v.toString();
        } else if (key == QLatin1String("fields")) {
            fieldChanges = v.toObject();
        } else if (key == QLatin1String("csid")) {
            device->csid = v.toString();
        } else if (key == QLatin1String("middle")) {
            device->middle = v.toString();
        } else if (key == QLatin1String("svn")) {
            // Read as a double and truncated to uint, so 1000.7 becomes 1000.
            device->svn = uint(v.toDouble());
        } else if (key == QLatin1String("upgradeSvn")) {
            // A missing or non-numeric value reads as -1, which means the svn is taken from the
            // firmware file name.
            device->upgradeSvn = qint64(v.toDouble(-1));
        } else if (key == QLatin1String("afterUpgrade")) {
            device->afterUpgrade = v.toString();
            if (device->afterUpgrade != QLatin1String("new") && device->afterUpgrade != QLatin1String("old")
                && device->afterUpgrade != QLatin1String("away")) {
                *error = QStringLiteral("afterUpgrade must be new, old or away");
                return false;
            }
        } else if (key == QLatin1String("quietOnSignal")) {
            device->quietOnSignal = v.toBool();
        } else if (key == QLatin1String("silentMs")) {
            if (!readSilence(v, &device->silence, error))
                return false;
        } else if (key == QLatin1String("faults")) {
            if (!readFaults(v.toObject(), &device->faults, error))
                return false;
        } else if (key == QLatin1String("v1NotifyFormat")) {
            device->v1NotifyFormat = v.toString();
        } else if (key == QLatin1String("v1FirstByte")) {
            // A non-numeric value falls back to 0x11. The quint8 cast keeps only the low byte, so
            // 0x111 becomes 0x11.
            device->v1FirstByte = quint8(v.toInt(0x11));
        } else {
            *error = QStringLiteral("unknown device key \"%1\"").arg(key);
            return false;
        }
    }
    // Both JSON kinds get a field set. A null in "fields" deletes a default key and any other
    // value adds or replaces one, so {"Dns2": null} removes Dns2 from the scan reply.
    if (device->kind == Kind::Json || device->kind == Kind::Announce) {
        QJsonObject fields = defaultFields(device->mac, device->csid, device->svn);
        for (auto it = fieldChanges.begin(); it != fieldChanges.end(); ++it) {
            if (it.value().isNull())
                fields.remove(it.key()); // a device that does not report this key
            else
                fields.insert(it.key(), it.value());
        }
        device->fields = fields;
    } else {
        device->fields = QJsonObject(); // a version-1 device reports through its CsidReply only
    }
    return true;
}

// The order of steps matters because later steps read earlier results. For example, the defaults
// must be final before any device entry or generated device is built from them.
bool SimConfig::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("AP simulator for both device protocols (see README.md)."));
    parser.addHelpOption();
    const QCommandLineOption configOpt(
        QStringLiteral("config"), QStringLiteral("JSON configuration file."), QStringLiteral("file"));
    const QCommandLineOption logOpt(
        QStringLiteral("log"), QStringLiteral("Datagram log (one JSON line each)."), QStringLiteral("file"));
    const QCommandLineOption jsonOpt(
        QStringLiteral("json"), QStringLiteral("Generated answering JSON devices."), QStringLiteral("n"));
    const QCommandLineOption announceOpt(QStringLiteral("announce"),
        QStringLiteral("Generated announcing-only JSON devices."), QStringLiteral("n"));
    const QCommandLineOption v1Opt(
        QStringLiteral("v1"), QStringLiteral("Generated version-1 devices."), QStringLiteral("n"));
    const QCommandLineOption v1BaseOpt(QStringLiteral("v1-addr-base"),
        QStringLiteral("First version-1 source address (10.77.1.1)."), QStringLiteral("address"));
    const QCommandLineOption passwordOpt(QStringLiteral("password"),
        QStringLiteral("Management password of every device."), QStringLiteral("text"));
    const QCommandLineOption factoryOpt(QStringLiteral("factory-password"),
        QStringLiteral("Password after a factory restore."), QStringLiteral("text"));
    const QCommandLineOption csidOpt(
        QStringLiteral("csid"), QStringLiteral("Model code of generated devices."), QStringLiteral("text"));
    const QCommandLineOption svnOpt(
        QStringLiteral("svn"), QStringLiteral("Firmware number of generated devices."), QStringLiteral("n"));
    const QCommandLineOption replyToOpt(QStringLiteral("reply-to"),
        QStringLiteral("JSON replies to the group (default) or the sender."), QStringLiteral("group|sender"));
    const QCommandLineOption spreadOpt(QStringLiteral("spread-ms"),
        QStringLiteral("Spread the replies to one scan over this many ms."), QStringLiteral("ms"));
    const QCommandLineOption delayOpt(
        QStringLiteral("delay-ms"), QStringLiteral("Delay every reply."), QStringLiteral("ms"));
    const QCommandLineOption jitterOpt(
        QStringLiteral("jitter-ms"), QStringLiteral("Random extra delay."), QStringLiteral("ms"));
    const QCommandLineOption dropOpt(
        QStringLiteral("drop"), QStringLiteral("Probability of dropping a reply."), QStringLiteral("p"));
    const QCommandLineOption dupOpt(QStringLiteral("duplicate"),
        QStringLiteral("Probability of sending a reply twice."), QStringLiteral("p"));
    const QCommandLineOption corruptOpt(
        QStringLiteral("corrupt"), QStringLiteral("Probability of damaging a reply."), QStringLiteral("p"));
    const QCommandLineOption corruptModeOpt(QStringLiteral("corrupt-mode"),
        QStringLiteral("length|truncate|header|garbage"), QStringLiteral("mode"));
    const QCommandLineOption silentOpt(QStringLiteral("silent-ms"),
        QStringLiteral("Silence after reboot, restore and upgrade."), QStringLiteral("ms"));
    const QCommandLineOption seedOpt(
        QStringLiteral("seed"), QStringLiteral("Random seed of the faults."), QStringLiteral("n"));
    const QCommandLineOption httpOpt(QStringLiteral("http-timeout-ms"),
        QStringLiteral("Firmware download time limit."), QStringLiteral("ms"));
    const QCommandLineOption notifyOpt(QStringLiteral("v1-notify-format"),
        QStringLiteral("UpgradeNotify text accepted: any|port-first|colon-first"), QStringLiteral("form"));
    parser.addOptions({ configOpt, logOpt, jsonOpt, announceOpt, v1Opt, v1BaseOpt, passwordOpt, factoryOpt,
        csidOpt, svnOpt, replyToOpt, spreadOpt, delayOpt, jitterOpt, dropOpt, dupOpt, corruptOpt,
        corruptModeOpt, silentOpt, seedOpt, httpOpt, notifyOpt });
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Help is reported as a failure that carries the help text, so main prints it and exits with
    // status 2 without starting the simulator.
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return false;
    }

    QJsonObject file;
    if (parser.isSet(configOpt)) {
        QFile f(parser.value(configOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString());
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
        // Rejects both unparsable text and a valid document whose top level is not an object.
        if (!doc.isObject()) {
            *error
                = QStringLiteral("%1 is not a JSON object (%2)").arg(f.fileName(), parseError.errorString());
            return false;
        }
        file = doc.object();
        static const QStringList known { QStringLiteral("log"), QStringLiteral("replyTo"),
            QStringLiteral("spreadMs"), QStringLiteral("seed"), QStringLiteral("httpTimeoutMs"),
            QStringLiteral("receiveBufferBytes"), QStringLiteral("defaults"), QStringLiteral("generate"),
            QStringLiteral("devices") };
        // Any top-level key outside the known list fails, so a misspelt key in the file is
        // reported instead of being ignored.
        for (auto it = file.begin(); it != file.end(); ++it) {
            if (!known.contains(it.key())) {
                *error = QStringLiteral("unknown configuration key \"%1\"").arg(it.key());
                return false;
            }
        }
    }

    // Without a config file, file is empty and every value below keeps its member default. logPath
    // becomes empty, which EventLog::open treats as no log.
    logPath = file.value(QStringLiteral("log")).toString();
    replyTo = file.value(QStringLiteral("replyTo")).toString(replyTo);
    spreadMs = file.value(QStringLiteral("spreadMs")).toInt(spreadMs);
    // Read as a double and then cast. A missing key keeps the current seed.
    seed = quint32(file.value(QStringLiteral("seed")).toDouble(seed));
    httpTimeoutMs = file.value(QStringLiteral("httpTimeoutMs")).toInt(httpTimeoutMs);
    receiveBufferBytes = file.value(QStringLiteral("receiveBufferBytes")).toInt(receiveBufferBytes);

    // Defaults every device starts from: built-in, then the file's "defaults", then the command line.
    Device defaults;
    defaults.csid = QStringLiteral("RQT201A");
    defaults.middle = QStringLiteral("0");
    defaults.svn = 1000;
    // Command-line options are written into the same JSON object as the file's defaults. They
    // override those defaults and pass through the same readDevice checks.
    QJsonObject defaultsObject = file.value(QStringLiteral("defaults")).toObject();
    auto setDefault = [&](const QCommandLineOption &opt, const QString &key, const QJsonValue &value) {
        if (parser.isSet(opt))
            defaultsObject.insert(key, value);
    };
    setDefault(passwordOpt, QStringLiteral("password"), parser.value(passwordOpt));
    setDefault(factoryOpt, QStringLiteral("factoryPassword"), parser.value(factoryOpt));
    setDefault(csidOpt, QStringLiteral("csid"), parser.value(csidOpt));
    // svn and silentMs are inserted as numbers so that readDevice and readSilence see the types
    // they expect. A non-numeric --silent-ms becomes 0.
    setDefault(svnOpt, QStringLiteral("svn"), parser.value(svnOpt).toDouble());
    setDefault(silentOpt, QStringLiteral("silentMs"), parser.value(silentOpt).toInt());
    setDefault(notifyOpt, QStringLiteral("v1NotifyFormat"), parser.value(notifyOpt));
    // Command-line fault options merge key by key into the file's default faults object instead of
    // replacing it.
    QJsonObject faults = defaultsObject.value(QStringLiteral("faults")).toObject();
    auto setFault = [&](const QCommandLineOption &opt, const QString &key, bool number) {
        if (parser.isSet(opt))
            faults.insert(
                key, number ? QJsonValue(parser.value(opt).toDouble()) : QJsonValue(parser.value(opt)));
    };
    setFault(delayOpt, QStringLiteral("delayMs"), true);
    setFault(jitterOpt, QStringLiteral("jitterMs"), true);
    setFault(dropOpt, QStringLiteral("drop"), true);
    setFault(dupOpt, QStringLiteral("duplicate"), true);
    setFault(corruptOpt, QStringLiteral("corrupt"), true);
    setFault(corruptModeOpt, QStringLiteral("corruptMode"), false);
    // These checks run after setFault has already inserted the values. p only receives the parsed
    // number so that readProbability can be reused for validation.
    for (const QCommandLineOption *opt : { &dropOpt, &dupOpt, &corruptOpt }) {
        double p = 0;
        if (parser.isSet(*opt) && !readProbability(parser.value(*opt), &p)) {
            *error = QStringLiteral("--%1 takes a probability between 0 and 1").arg(opt->names().first());
            return false;
        }
    }
    // An empty faults object is not inserted, so readDevice leaves the built-in Faults as they
    // are.
    if (!faults.isEmpty())
        defaultsObject.insert(QStringLiteral("faults"), faults);
    {
        // The identity keys are stripped so that defaults cannot give every device the same kind,
        // MAC, address or field set. The rest is parsed by the same rules as a device entry.
        QJsonObject d = defaultsObject;
        d.remove(QStringLiteral("kind"));
        d.remove(QStringLiteral("mac"));
        d.remove(QStringLiteral("ip"));
        d.remove(QStringLiteral("fields"));
        Device parsed;
        if (!readDevice(d, defaults, &parsed, error)) {
            *error = QStringLiteral("defaults: ") + *error;
            return false;
        }
        defaults = parsed;
        // With no factory password given, a restore brings back the configured one. For example,
        // --password x alone also makes x the factory password.
        if (defaults.factoryPassword.isNull())
            defaults.factoryPassword = defaults.password;
    }

    // Applied after the defaults block, so these command-line values override the file's top-level
    // values read earlier.
    if (parser.isSet(logOpt))
        logPath = parser.value(logOpt);
    if (parser.isSet(replyToOpt))
        replyTo = parser.value(replyToOpt);
    // Checked after both sources are merged, so a bad value from either the file or the command
    // line is caught.
    if (replyTo != QLatin1String("group") && replyTo != QLatin1String("sender")) {
        *error = QStringLiteral("--reply-to takes group or sender");
        return false;
    }
    // The cap of 600000 ms is ten minutes. On a bad value parse fails, whatever readCount left in
    // spreadMs.
    if (parser.isSet(spreadOpt) && !readCount(parser.value(spreadOpt), &spreadMs, 600000)) {
        *error = QStringLiteral("--spread-ms takes a number of milliseconds");
        return false;
    }
    // Text that is not a number gives seed 0 through toUInt.
    if (parser.isSet(seedOpt))
        seed = parser.value(seedOpt).toUInt();
    if (parser.isSet(httpOpt) && !readCount(parser.value(httpOpt), &httpTimeoutMs, 600000)) {
        *error = QStringLiteral("--http-timeout-ms takes a number of milliseconds");
        return false;
    }

    const QJsonArray explicitDevices = file.value(QStringLiteral("devices")).toArray();
    for (int i = 0; i < explicitDevices.size(); ++i) {
        Device device;
        if (!readDevice(explicitDevices.at(i).toObject(), defaults, &device, error)) {
            *error = QStringLiteral("devices[%1]: %2").arg(i).arg(*error);
            return false;
        }
        // A MAC of 0 means the entry had no "mac" key, because the stripped defaults never set
        // one.
        if (device.mac == 0) {
            *error = QStringLiteral("devices[%1]: no MAC").arg(i);
            return false;
        }
        // A JSON device may keep ip 0, but a version-1 device answers from its own source address
        // and so must name one.
        if (device.kind == Kind::V1 && device.ip == 0) {
            *error = QStringLiteral("devices[%1]: a version-1 device needs its own \"ip\"").arg(i);
            return false;
        }
        devices.append(device);
    }

    const QJsonObject generate = file.value(QStringLiteral("generate")).toObject();
    // Counts come from the file's "generate" object and are overridden per kind by --json,
    // --announce and --v1, each capped at 60000.
    int counts[3] = { generate.value(QStringLiteral("json")).toInt(),
        generate.value(QStringLiteral("announce")).toInt(), generate.value(QStringLiteral("v1")).toInt() };
    const QCommandLineOption *countOpts[3] = { &jsonOpt, &announceOpt, &v1Opt };
    for (int k = 0; k < 3; ++k) {
        if (parser.isSet(*countOpts[k]) && !readCount(parser.value(*countOpts[k]), &counts[k], 60000)) {
            *error
                = QStringLiteral("--%1 takes a device count up to 60000").arg(countOpts[k]->names().first());
            return false;
        }
    }
    quint32 v1Base = 0;
    if (!readAddress(
            parser.isSet(v1BaseOpt) ? parser.value(v1BaseOpt) : QStringLiteral("10.77.1.1"), &v1Base)) {
        *error = QStringLiteral("--v1-addr-base takes an IPv4 address");
        return false;
    }
    const Kind kinds[3] = { Kind::Json, Kind::Announce, Kind::V1 };
    // Each kind takes MACs from its own prefix, and each JSON kind takes addresses from its own
    // header range. Version-1 addresses come from v1Address instead, so headerBase is not used for
    // them.
    const quint64 macPrefix[3]
        = { Q_UINT64_C(0x02AA17000000), Q_UINT64_C(0x02AA16000000), Q_UINT64_C(0x02AA10000000) };
    const quint32 headerBase[3] = { 0x0A4F0001u /* 10.79.0.1 */, 0x0A500001u /* 10.80.0.1 */, 0 };
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < counts[k]; ++i) {
            Device device = defaults;
            device.kind = kinds[k];
            device.mac = macPrefix[k] + quint64(i) + 1;
            device.ip = kinds[k] == Kind::V1 ? v1Address(v1Base, i) : headerBase[k] + quint32(i);
            // Generated devices take defaultFields directly, so no field overrides apply to them.
            if (device.kind != Kind::V1)
                device.fields = defaultFields(device.mac, device.csid, device.svn);
            devices.append(device);
        }
    }
    return true;
}

} // namespace norvex::regist::apsim
