#pragma once

#include <QString>

namespace norvex::regist {

// One catalogued firmware file. An empty record (empty texts, zero numbers, false flag) is what
// the catalogue hands back whenever it has nothing to offer; callers look at the flag that comes
// with it before using a record.
struct FirmwareInfo
{
    QString fileName; // name with suffix, no folder
    quint32 svn = 0; // firmware number, compared with APInfo::svn
    QString csid; // model code, compared with APInfo::csid
    bool stable = false; // true for a "Stable" file, false for a "Transition" file
    int transitionNumber = 0; // step number of a "Transition" file; 0 for a "Stable" one
    QString md5; // 32 lower-case hexadecimal digits over the whole file

    bool operator==(const FirmwareInfo &other) const;
    bool operator!=(const FirmwareInfo &other) const { return !(*this == other); }
};

} // namespace norvex::regist
