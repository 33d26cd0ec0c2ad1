/*
 * Records are equal only when all six fields match, md5 included.
 */
#include "firmwareinfo.h"

namespace norvex::regist {

bool FirmwareInfo::operator==(const FirmwareInfo &other) const
{
    return fileName == other.fileName && svn == other.svn && csid == other.csid && stable == other.stable
        && transitionNumber == other.transitionNumber && md5 == other.md5;
}

} // namespace norvex::regist
