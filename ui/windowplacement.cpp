// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Moves a window only while it is hidden, bringing the centre of its frame to the centre of the
// target area; showing, raising and activating follow in every case.
void showBesideWindow(QWidget *window, const QWidget *centreOver)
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
        // With neither a window nor a screen to centre on, the area stays invalid and the position
        // is left alone.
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
