#include "startup.h"

#include "application.h"
#include "applicationidentity.h"
#include "basedialog.h"
#include "mainwidget.h"
#include "singleinstanceguard.h"
#include "terminationsignals.h"

#include <QObject>
#include <QWidget>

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

    // Ended by the system (a logout, `kill`, the terminal gone): the window closes as when the
    // user closes it (the web server stops), open dialogs included, and the program ends with
    // 128 + the signal; the lock goes with the process.
    int signalled = 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&app, &signalled](int signal) {
        if (signalled)
            return;
        signalled = signal;
        if (MainWidget *window = app.mainWindow())
            window->closeWithoutQuestions();
        QApplication::exit(128 + signal);
    });
    termination.watch();

    app.showMainWindow();
    if (beforeExec)
        beforeExec(app);
    const int code = app.exec();
    // However the loop ended, the window winds up as when it is closed (the web server stops).
    if (MainWidget *window = app.mainWindow(); window && window->isVisible())
        window->closeWithoutQuestions();
    return signalled ? 128 + signalled : code;
}

} // namespace norvex::regist
