#pragma once

#include <QString>

namespace norvex::regist {

// Where the firmware files live, for the catalogue and the web server alike.
//
// The folder beside the executable (<application folder>/webserver/routes/build_firmwares) as
// long as the user can write to it: a build tree, a portable copy, an install into the user's
// own prefix. Under a prefix the user cannot write to (an installed package), the user's own
// data folder instead (<AppLocalDataLocation>/firmwares, e.g.
// ~/.local/share/Pellwyn/Tavrinel/firmwares), made when needed.
class FirmwareFolder
{
public:
    static QString locate(const QString &applicationDir);

    static QString besidePath(const QString &applicationDir);
    static QString userPath();
};

} // namespace norvex::regist
