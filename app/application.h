// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <functional>

// The dispatch boundary: Qt must not see an exception unwind through its event dispatch. An error that
// escapes an event handler ends that handler here and goes to the error report; the event loop goes on.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Where such an error's text goes.
    void setErrorReport(std::function<void(const QString &)> report) { m_report = std::move(report); }

private:
    std::function<void(const QString &)> m_report;
};
