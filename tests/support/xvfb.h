// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real X input for window tests: an Xvfb of the test's own and xdotool to move the pointer, turn the wheel,
// click and type, so that events reach the program through the X server as the operator's do.
#include "childprocess.h"

#include <QApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>

// An X server of the test's own, started before the application object so that Qt connects to it. Xvfb
// picks a free display itself and writes its number once it accepts connections.
class PrivateXServer {
public:
    bool start()
    {
        for (const char *tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_error = QString::fromLatin1(tool) + QStringLiteral(" is not installed (tools/deps.sh installs it)");
                return false;
            }
        }
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QByteArray number;
        while (!number.endsWith('\n') && m_process.waitForReadyRead(30000))
            number += m_process.readAllStandardOutput();
        if (!number.endsWith('\n')) {
            m_error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        m_display = ':' + number.trimmed();
        return true;
    }
    ~PrivateXServer() { endChildProcess(m_process); }
    QByteArray display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QByteArray m_display;
    QString m_error;
};

// Runs xdotool with the arguments; true when it succeeded.
inline bool xDoTool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Moves the pointer to a point of the widget and returns once the X server has it there.
inline bool movePointer(const QWidget *over, int x, int y)
{
    const QPoint global = over->mapToGlobal(QPoint(x, y));
    return xDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y())});
}

// The test's main: a private X server, the application on it, then the test object, made with the reason
// why there is no X server (empty when there is one). Without Xvfb the application runs offscreen, so
// that the test can still report that reason.
template <class Test> int execOnPrivateXServer(int argc, char **argv)
{
    PrivateXServer x;
    const bool haveX = x.start();
    // The platform is chosen when the application object is made: the X server must be known by then.
    if (haveX) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", x.display());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Test test(haveX ? QString() : x.error());
    return QTest::qExec(&test, argc, argv);
}
