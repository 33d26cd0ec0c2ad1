#pragma once

#include "devicemessage.h"
#include "passwordchangerequest.h"
#include "quicksettingsrequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace norvex::regist {

// Frames of the JSON channel: the discovery probe and the request the tool sends, and the
// device frames it receives. Pure functions, no sockets.
class JsonCodec
{
public:
    static constexpr quint8 Version = 0x10;
    static constexpr quint8 ProbeKind = 0x00;
    static constexpr quint8 RequestKind = 0x01;
    static constexpr quint8 ShortAnnouncement = 0x16;
    static constexpr quint8 JsonFrame = 0x17;
    static constexpr int ProbeSize = 20;
    static constexpr int RequestHeaderSize = 10;
    static constexpr int DeviceHeaderSize = 13; // up to and including the frame type
    static constexpr int DeviceJsonHeaderSize = 15; // plus the JSON length of a 0x17 frame
    // Largest payload of one IPv4 UDP datagram.
    static constexpr int MaxDatagramSize = 65507;

    static QByteArray probeFrame();
    // The request frame around the object's indented JSON text; empty when it cannot be sent
    // in one datagram.
    static QByteArray requestFrame(const QJsonObject &object);
    static DeviceMessage readDeviceFrame(const QByteArray &datagram);

    // The "QuickSetting" request of a quick setting: the management password, the settings the
    // request carries (all values JSON strings, numbers in decimal) and the action. The target
    // list is added by the sender. The one place where the settings' keys are written.
    static QJsonObject quickSettingRequest(const QuickSettingsRequest &request);
    // The start of every request: the management password the devices check, and the action.
    static QJsonObject actionRequest(const QString &action, const QString &password);
    // The password change: a "QuickSetting" with the current password as the management password
    // and the new one.
    static QJsonObject passwordChangeRequest(const PasswordChangeRequest &request);

    // "QuickSetting", "RebootSystem", "LoadDefSettings", "RemoteUpgradeFW"; None for others.
    static APAction actionFromName(const QString &name);
    // The action a request object asks for: ModifyPassword for a "QuickSetting" carrying a new
    // password.
    static APAction requestAction(const QJsonObject &request);
    // The MACs of a request's "APMACLIST" that can be read, in their order.
    static QList<MAC> requestTargets(const QJsonObject &request);
    // "Result" of an action reply: a decimal integer, as text or as a JSON number; anything
    // else is UnknownFailure.
    static ActionResult readResult(const QJsonValue &value);
    // Fills info from the keys of a Scan reply; missing keys leave their field alone. Texts
    // are kept up to DeviceMessage::MaxTextLength characters; true when one was cut.
    static bool fillFromScan(APInfo &info, const QJsonObject &scan);
};

} // namespace norvex::regist
