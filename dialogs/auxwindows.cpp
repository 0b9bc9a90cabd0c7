#include "auxwindows.h"

#include "uabout.h"
#include "uhelp.h"
#include "ukv284.h"
#include "upstep.h"
#include "utcp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CreateAuxiliaryWindows(TFKV284 *main)
{
    // Children of the main window: they live as long as it does and never keep the program running
    // after it has been closed.
    fabout = new Tfabout(main);
    FMAN = new TFMAN(main);
    FTCP = new TFTCP(main);
    FSTEP = new TFSTEP(main);
}

void ShowAuxiliaryWindow(QWidget *window, const QWidget *centreOver)
{
    if (!window->isVisible()) {
        QRect area;
        if (centreOver) {
            area = centreOver->frameGeometry();
        } else {
            const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (screen)
                area = screen->availableGeometry();
        }
        if (area.isValid()) {
            QRect placed = window->frameGeometry();
            placed.moveCenter(area.center());
            window->move(placed.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}
