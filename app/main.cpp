#include "kv284application.h"
#include "programversion.h"
#include "ukv284.h"

#include <QGuiApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    KV284Application app(argc, argv);
    KV284Application::setApplicationName(QStringLiteral("KV284Control"));
    KV284Application::setApplicationVersion(QLatin1String(kProgramVersion));

    TFKV284 window;
    CreateAuxiliaryWindows(&window);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
