// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real main window, connected through Encoder, Connect to a kv284sim process, for the sections that
// measure the program as the operator runs it. The simulator runs as a process of its own so that its
// work never counts as the program's.
#include "mainwindow.h"
#include "scriptedseams.h"
#include "sessioninternals.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <memory>

// Sets the child process up to receive SIGTERM when the bench ends, however it ends.
void endWithParent(QProcess &process);

// A kv284sim process beside kv284bench, answering at once: no restart time, no reply delay.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts it with --restart-ms 0 and the extra arguments, and waits for the port's path on its first line.
    bool start(const QStringList &arguments, QString *error);
    QByteArray portPath() const { return m_portPath; }

private:
    QProcess m_process;
    QByteArray m_portPath;
};

// Gives the bench process a home directory of its own before anything asks for the configuration path, so
// that the operator's configuration is never read or written. Child processes inherit it.
void useTemporaryHome();

// The main window with its small windows, shown, with seams that never block.
class BenchWindow {
public:
    BenchWindow();
    ~BenchWindow();
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    // Writes a configuration naming the port (polling on, the defaults otherwise), lets the rig-control
    // server choose a free loopback port, and runs Encoder, Connect. False, with the reason, when the window
    // did not reach the connected state.
    bool connect(const QByteArray &portPath, QString *error);

    MainWindow &window() { return *m_window; }
    EncoderSession &session() { return m_window->session(); }
    ScriptedSeams seams;

private:
    std::unique_ptr<MainWindow> m_window;
};
