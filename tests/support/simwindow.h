// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window against a simulated encoder on a real pseudo-terminal, with scripted seams and a home
// directory of its own, so that window tests drive the real exchange and read the frames on the pty.
#include "awaitconnect.h"
#include "configfile.h"
#include "displayline.h"
#include "encodersession.h"
#include "encodersim.h"
#include "mainwindow.h"
#include "scriptedseams.h"
#include "sessioninternals.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The test process's home: set before anything asks for the configuration path, which is kept for the
// rest of the process.
inline QString testHome()
{
    static QTemporaryDir dir;
    static const bool set = [] {
        qputenv("HOME", dir.path().toUtf8());
        // The program's own settings and data follow the home, whatever the machine's environment says.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QLatin1String("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QLatin1String("/.local/share")).toUtf8());
        return true;
    }();
    Q_UNUSED(set);
    return dir.path() + QLatin1Char('/');
}

inline QString testConfigPath()
{
    return testHome() + QLatin1String(kConfigFileName);
}

inline void writeTestConfig(const ConfigValues &values)
{
    QFile f(testConfigPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(serializeConfig(values).bytes);
}

inline QByteArray readTestConfig()
{
    QFile f(testConfigPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SimWindow {
public:
    // The simulator restarts quickly here; the program still waits its own 1.5 s after opening the port.
    static EncoderSimulatorOptions fastOptions()
    {
        EncoderSimulatorOptions o;
        o.restartMs = 100;
        return o;
    }

    explicit SimWindow(EncoderSimulatorOptions options = fastOptions()) : sim(options)
    {
        testHome();
        QString error;
        if (!sim.start(&error))
            qFatal("simulator: %s", qPrintable(error));
        w = std::make_unique<MainWindow>(seams);
        w->show();
    }
    ~SimWindow()
    {
        w.reset();
        sim.stop();
    }

    // A configuration naming the simulator's port, with the given options, then Encoder, Connect.
    bool connect(ConfigValues config = {})
    {
        config.serialPortName = sim.portPath();
        writeTestConfig(config);
        sim.clearReceived();
        return connectAndWait(session()) && internals(session()).radio().connected &&
               !w->menus().connectEncoder->isEnabled();
    }

    // Runs the event loop until every exchange in the queue has completed (a wheel notch's, a client's).
    [[nodiscard]] bool settle(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([this] { return internals(session()).exchanges().idle(); }, timeoutMs);
    }

    QList<QByteArray> framesSinceClear() const { return sim.frames(); }
    EncoderSession &session() const { return w->session(); }

    ScriptedSeams seams;
    EncoderSimulator sim;
    std::unique_ptr<MainWindow> w;
};
