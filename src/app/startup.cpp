#include "startup.h"

#include "application.h"
#include "applicationidentity.h"
#include "basedialog.h"
#include "singleinstanceguard.h"

#include <QObject>

namespace norvex::regist {

namespace {
constexpr int kSingleInstanceWaitMs = 3000;
}

int runApplication(int &argc, char **argv, const std::function<void(Application &)> &beforeExec)
{
    Application app(argc, argv);

    // Held until the process ends; the system releases it then, or a later copy finds it stale.
    static SingleInstanceGuard guard(ApplicationIdentity::applicationName());
    if (!guard.tryAcquire(kSingleInstanceWaitMs)) {
        BaseDialog dialog(nullptr);
        dialog.setText(QObject::tr("There is already a program running!"));
        dialog.exec();
        return -1;
    }

    app.showMainWindow();
    if (beforeExec)
        beforeExec(app);
    return app.exec();
}

} // namespace norvex::regist
