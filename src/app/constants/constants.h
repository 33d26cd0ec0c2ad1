#pragma once

#include <QString>

namespace norvex::regist {

// Texts shared by several layers. They live in this small Core-only library so that the
// protocol, firmware and environment layers can use them without linking the GUI.
namespace constants {

extern const QString firmwarePathPrefix;     // "/firmwares/self/"
extern const QString firmwareStable;         // "Stable"
extern const QString firmwareTransition;     // "Transition"
extern const QString firmwareSuffix;         // "web"
extern const QString languageSettingKey;     // "language"
extern const QString webProcessIdentifier;   // forever's uid for the web server
extern const QString productName;            // base name of the translation files
extern const QString organizationDomain;
extern const QString organizationName;
extern const QString applicationName;
extern const QString applicationVersion;

} // namespace constants
} // namespace norvex::regist
