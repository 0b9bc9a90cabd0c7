// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <exception>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (m_report)
            m_report(QString::fromLocal8Bit(e.what()));
    }
    // Reached only after a caught exception: the sender gets false, as the handler that threw has
    // given no answer of its own.
    return false;
}
