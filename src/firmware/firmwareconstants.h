#pragma once

#include <QString>

namespace norvex::regist::constants {

// Names the firmware layer shares with the devices and the web application.
extern const QString firmwarePathPrefix; // "/firmwares/self/": where devices download from
extern const QString firmwareStable; // "Stable": last name field of a stable file
extern const QString firmwareTransition; // "Transition": name field of a transition step
extern const QString firmwareSuffix; // "web": suffix of a firmware file
extern const QString webProcessIdentifier; // forever's uid for the web server

} // namespace norvex::regist::constants
