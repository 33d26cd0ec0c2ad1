#pragma once

#include <QString>

namespace norvex::regist {

// Who the program is: the organization and application names that scope its user settings,
// and its version. Shared by every executable so that they read and write the same settings.
// Name and version come from the build (the project's name and version), in one place.
struct ApplicationIdentity
{
    static QString organizationName(); // "Pellwyn"
    static QString organizationDomain(); // "norvex"
    static QString applicationName(); // "Tavrinel"
    static QString applicationVersion(); // the project version, e.g. "1.2.10"

    // Sets the four on QCoreApplication.
    static void apply();
};

} // namespace norvex::regist
