#pragma once

#include <QString>

namespace norvex::regist::constants {

extern const QString languageSettingKey; // "language": the user setting of the chosen language
extern const QString productName; // "Skeldra": base name of the translation files

} // namespace norvex::regist::constants
