/*
 * Builds the texts a device table shows for one APInfo record: the channel column and its sort
 * key, the device name and model line passed through PlainText, and a short protocol label. The
 * channel functions share the same test for a missing radio, so the text and its sort key always
 * agree on which radio is shown.
 */
#include "devicetexts.h"

#include "plaintext.h"

#include <QObject>
#include <QStringList>

namespace norvex::regist {

namespace {

QString oneChannel(int channel)
{
    return channel == 0 ? QObject::tr("Auto") : QString::number(channel);
}

// A radio counts as missing only when all three fields are at their empty values; an empty SSID
// alone with a real channel still counts as present.
bool radioAbsent(const QString &ssid, const QString &key, int channel)
{
    return ssid.isEmpty() && key.isEmpty() && channel == -1;
}

bool bothRadios(const APInfo &info)
{
    return !radioAbsent(info.ssid2g, info.key2g, info.channel2g)
        && !radioAbsent(info.ssid5g, info.key5g, info.channel5g);
}

// Falls back to the 5 GHz channel only when the 2.4 GHz radio is missing. If both are missing this
// returns the 2.4 GHz value, -1.
int shownChannel(const APInfo &info)
{
    return radioAbsent(info.ssid2g, info.key2g, info.channel2g) ? info.channel5g : info.channel2g;
}

} // namespace

QString DeviceTexts::channelText(const APInfo &info)
{
    // For example, channels 0 and 44 on both radios give "Auto/44".
    if (bothRadios(info))
        return QStringLiteral("%1/%2").arg(oneChannel(info.channel2g), oneChannel(info.channel5g));
    const int channel = shownChannel(info);
    // A record with both radios missing reaches here with -1 and gets an empty text.
    return channel >= 0 ? oneChannel(channel) : QString();
}

int DeviceTexts::channelKey(const APInfo &info)
{
    return bothRadios(info) ? -1 : shownChannel(info);
}

QString DeviceTexts::deviceInfoText(const APInfo &info)
{
    if (info.softModel.isEmpty())
        return QString();
    // split() never returns an empty list, so first() is always valid; an empty fmVersion leaves
    // an empty word. For example, model "M", fmVersion "2.1 beta" and svn 7 give "M 2.1.7".
    const QString firstWord = info.fmVersion.split(QLatin1Char(' ')).first();
    return PlainText::sanitized(
        info.softModel + QLatin1Char(' ') + firstWord + QLatin1Char('.') + QString::number(info.svn));
}

QString DeviceTexts::nameText(const APInfo &info)
{
    return PlainText::sanitized(info.name);
}

QString DeviceTexts::protocolName(const APInfo &info)
{
    if (!info.jsonProtocol)
        return QStringLiteral("v1");
    switch (info.protocolType) {
    case 23:
        return QStringLiteral("json");
    case 22:
        return QStringLiteral("announce");
    default:
        return QStringLiteral("type %1").arg(info.protocolType);
    }
}

} // namespace norvex::regist
