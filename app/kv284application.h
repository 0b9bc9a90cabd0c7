#pragma once

#include <QApplication>

// The dispatch boundary: Qt must not see an exception unwind through its event dispatch. An error that
// escapes an event handler ends that handler here and goes to the main window's error report; the event
// loop goes on.
class KV284Application : public QApplication {
public:
    KV284Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
