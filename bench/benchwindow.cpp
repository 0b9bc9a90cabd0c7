// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchwindow.h"

#include "awaitconnect.h"
#include "childprocess.h"
#include "configfile.h"
#include "encodersession.h"
#include "rigserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// Must be called before the process starts, because the modifier runs in the child between fork
// and exec. Linux sends the signal when the thread that started the child ends, so that thread
// should live as long as the bench.
void endWithParent(QProcess &process)
{
    // A bench that dies leaves no simulator or peer server behind.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

SimProcess::~SimProcess()
{
    endChildProcess(m_process, 5000);
}

bool SimProcess::start(const QStringList &arguments, QString *error)
{
    // Only the error output is passed through; standard output stays with the bench, which reads
    // the port's path from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(m_process);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kv284sim"),
                    QStringList{QStringLiteral("--restart-ms"), QStringLiteral("0")} + arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("kv284sim: ") + m_process.errorString();
        return false;
    }
    // Waits in steps of 100 ms, about 10 s at most. Data may arrive as part of a line, so the test
    // is for a whole line and not for any bytes.
    for (int wait = 0; wait < 100 && !m_process.canReadLine(); ++wait)
        m_process.waitForReadyRead(100);
    if (!m_process.canReadLine()) {
        *error = QStringLiteral("kv284sim did not print its port");
        return false;
    }
    m_portPath = m_process.readLine().trimmed();
    return true;
}

void useTemporaryHome()
{
    // Static, so the directory lasts until the process exits and a second call sets the same path
    // again.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
}

// The seams member is declared before the window, so it is built first and destroyed last.
BenchWindow::BenchWindow() : m_window(std::make_unique<MainWindow>(seams))
{
    m_window->show();
}

BenchWindow::~BenchWindow()
{
    // Runs while the window and its session still exist; members are destroyed only after this
    // body.
    if (internals(session()).radio().connected)
        session().disconnectEncoder();
}

bool BenchWindow::connect(const QByteArray &portPath, QString *error)
{
    ConfigValues config;
    config.serialPortName = portPath;
    QFile file(configFilePath());
    const QByteArray bytes = serializeConfig(config).bytes;
    // QFile buffers what it is given, so a full write count alone does not show that the bytes
    // reached the file; the flush brings out a late failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("cannot write ") + file.fileName();
        return false;
    }
    file.close();
    // Port 0: the system chooses, so that the bench never meets a running program on the default port.
    internals(session()).server().setPort(0);
    if (!connectAndWait(session())) {
        *error = QStringLiteral("Connect did not end: ") + session().statusText();
        return false;
    }
    if (seams.exitStatus) {
        *error = QStringLiteral("the program ended while connecting");
        return false;
    }
    // Connect can come to its end without a connection, so the state is checked separately and the
    // status text gives the reason.
    if (!internals(session()).radio().connected) {
        *error = QStringLiteral("not connected: ") + session().statusText();
        return false;
    }
    if (!internals(session()).server().isListening()) {
        *error = QStringLiteral("the rig-control server does not listen: ") + session().statusText();
        return false;
    }
    return true;
}
