// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "encodersession.h"
#include "mainwindow.h"
#include "programversion.h"
#include "qtseams.h"

#include <QGuiApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("KV284Control"));
    Application::setApplicationVersion(QLatin1String(kProgramVersion));

    QtSeams seams;
    MainWindow window(seams);
    seams.setMainWindow(&window);
    app.setErrorReport([&window](const QString &text) { window.session().reportError(text); });
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
