// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window against a simulated encoder whose port also has a fixed name (a link), so that a new board can
// take its place after an unplug, and a rig-control client that waits in the event loop.
#include "freeport.h"
#include "simwindow.h"

#include <QTcpSocket>

// A client that waits in the event loop, so that the window answers it.
class Client {
public:
    explicit Client(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        ok = socket.waitForConnected(5000);
    }
    QByteArray ask(const QByteArray &request)
    {
        socket.write(request);
        QByteArray answer;
        const bool complete = QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.endsWith('\n') || socket.state() != QAbstractSocket::ConnectedState;
            },
            20000);
        return complete ? answer : answer + "(no whole line within 20 s)";
    }
    bool ok = false;
    QTcpSocket socket;
};

QString unpluggedText(const QString &port = testHome() + QLatin1String("ttyKV284"))
{
    return QStringLiteral("Encoder unplugged from %1; waiting for it to come back (Encoder, Disconnect to stop)")
        .arg(port);
}

// The window against a simulator whose port also has a fixed name, so that a new board can take its place.
struct FaultWindow : SimWindow {
    static EncoderSimulatorOptions simulatorOptions()
    {
        EncoderSimulatorOptions o = fastOptions();
        o.linkPath = linkPath();
        return o;
    }
    static QString linkPath() { return testHome() + QLatin1String("ttyKV284"); }
    FaultWindow() : SimWindow(simulatorOptions())
    {
        port = freePort();
        internals(session()).server().setPort(port);
    }
    // Encoder, Connect with the port named by its fixed link, where a new board can appear.
    bool connectByLink(ConfigValues config = {})
    {
        config.serialPortName = linkPath().toUtf8();
        writeTestConfig(config);
        return connectAndWait(session()) && internals(session()).radio().connected;
    }
    // The board is pulled out at its next exchange; true once the program waits for it.
    [[nodiscard]] bool unplugAndWait()
    {
        EncoderFaults faults;
        faults.unplugAfter = sim.exchanges() + 1;
        sim.setFaults(faults);
        return QTest::qWaitFor(
            [this] { return internals(session()).connectionState() == ConnectionState::WaitingForPort; }, 10000);
    }
    quint16 port = 0;
};
