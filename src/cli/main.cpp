// tavrinel-cli: the device operations of the tool without a window. The work is done by
// CliRunner on the fleet layer; main only parses the command line and runs the event loop.
#include "applicationidentity.h"
#include "cliarguments.h"
#include "clirunner.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

using namespace norvex::regist;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same identity as the window, so that both read the same user settings.
    ApplicationIdentity::apply();

    const CliArguments arguments = CliArguments::parse(QCoreApplication::arguments().mid(1));
    if (!arguments.isValid()) {
        std::fprintf(stderr, "tavrinel-cli: %s\nTry 'tavrinel-cli --help'.\n", qPrintable(arguments.error()));
        return CliRunner::UsageError;
    }
    if (arguments.command() == CliArguments::Help) {
        std::fputs(qPrintable(CliArguments::usage()), stdout);
        return CliRunner::AllSucceeded;
    }

    // The layers' notes (socket buffers and the like) only with --verbose; warnings always.
    // QT_LOGGING_RULES still overrides this.
    if (!arguments.verbose())
        QLoggingCategory::setFilterRules(QStringLiteral("tavrinel.*.info=false"));

    CliRunner runner(arguments);
    Terminal terminal;
    terminal.watchInterrupts();
    QObject::connect(&terminal, &Terminal::interrupted, &runner, &CliRunner::interrupt);
    QObject::connect(&runner, &CliRunner::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    QTimer::singleShot(0, &runner, &CliRunner::start);
    return app.exec();
}
