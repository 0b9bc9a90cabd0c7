/*
 * Passes events on to QApplication and hands a std::exception that escapes a handler to the main
 * window, if FKV284 is set.
 */
#include "kv284application.h"

#include "ukv284.h"

#include <exception>

KV284Application::KV284Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool KV284Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (FKV284)
            FKV284->ReportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
