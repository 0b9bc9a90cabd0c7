// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "encodersession.h"
#include "mainwindow.h"
#include "qtseams.h"
#include "radiocontrol.h"
#include "translation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <variant>

int main(int argc, char **argv)
{
    // The command line first: --help, --version and a mistake need no display.
    setProgramIdentity();
    CommandLineResult parsed;
    {
        // In the operator's language too: a core application, which needs no display, holds the catalogues
        // for the parse and goes before the real one is made.
        QCoreApplication commandLine(argc, argv);
        installTranslations(commandLine);
        parsed = parseCommandLine(argumentsFrom(argc, argv));
    }
    if (const auto *exit = std::get_if<CommandLineExit>(&parsed)) {
        std::fputs(exit->standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(exit->standardError.toLocal8Bit().constData(), stderr);
        return exit->exitCode;
    }
    const CommandLineOptions &options = std::get<CommandLineOptions>(parsed);

    QApplication app(argc, argv);
    // libhamlib switches the numeric locale around its calls from whichever thread makes them: settled once
    // here, after the application object has set the locale and before any window.
    RadioControl::settleNumericLocale();
    // The operator's language (LANGUAGE, LC_MESSAGES, LANG), before any window is built.
    installTranslations(app);
    QtSeams seams;
    MainWindow window(seams);
    seams.setMainWindow(&window);
    if (!options.port.isEmpty())
        window.session().setPortForThisRun(options.port);
    if (options.radio)
        window.session().radioControl().setForThisRun(*options.radio);
    // Checked by the parse already; one the radio cannot take ends the program before the window is shown.
    if (options.radioOffset && !window.session().radioControl().setOffsetForThisRun(*options.radioOffset)) {
        std::fputs(
            usageErrorText(QCoreApplication::translate("CommandLine", "'%1' is not an offset in hertz that keeps the "
                                                                      "radio above 0 Hz.")
                               .arg(*options.radioOffset))
                .toLocal8Bit()
                .constData(),
            stderr);
        return kUsageExitCode;
    }
    // Checked by the parse already; given here, nothing is asked. A server other than the one named is never
    // started: what cannot be taken ends the program before the window is shown.
    const QString serverRefused = window.session().setServerForThisRun(options.listen, options.allow);
    if (!serverRefused.isEmpty()) {
        std::fputs(usageErrorText(serverRefused + QLatin1Char('.')).toLocal8Bit().constData(), stderr);
        return kUsageExitCode;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (options.connect) {
        // From the event loop, as the menu item would run it.
        EncoderSession &session = window.session();
        QTimer::singleShot(0, &session, [&session] { session.connectEncoder(); });
    }
    return app.exec();
}
