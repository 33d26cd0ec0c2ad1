#pragma once

#include <QString>

namespace norvex::regist {

// The IP text as a number, as the device table sorts IPs: the "."-separated parts read as
// decimal (non-numbers count 0), each step value * 256 + part, wrapping at 32 bits; the number
// of parts is not checked.
quint32 ipToUInt(const QString &ip);

} // namespace norvex::regist
