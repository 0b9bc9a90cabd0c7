// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class RigServer;
class StatusLine;

// Where the rig-control server is open and to whom: the allow-list in use (this run's from the command
// line, or the operator's, kept in the program's settings file) handed to the server, the peers it refused
// told in the status line at most once a minute, and the status bar's words while the server listens on
// anything but a loopback address. The protocol has no authentication: the allow-list is what keeps other
// hosts from setting the frequency.
class ServerGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefusalReportMs = 60000;

    ServerGuard(RigServer &server, StatusLine &status, QObject *parent = nullptr);

    // The list as the address dialog shows it.
    QString allowListText() const;
    // The address dialog's list: read, saved and in use from now on. Empty when taken, else why not (nothing
    // changes then).
    QString chooseAllowList(const QString &text);
    // The command line's list, for this run only: not saved, until the operator chooses one in the dialog.
    QString setAllowListForThisRun(const QString &text);
    // "Rig control open to the network on <address>:<port>"; empty while the server listens on loopback only
    // or does not listen.
    QString exposureText() const { return m_exposure; }
    // Peers refused since the program started.
    int refusedTotal() const { return m_refusedTotal; }

signals:
    void exposureChanged(const QString &text);

private:
    void peerRefused(const QString &peer);
    void tellRefusals();
    void updateExposure();

    RigServer &m_server;
    StatusLine &m_status;
    std::optional<QString> m_forThisRun;
    QString m_exposure;
    int m_refusedTotal = 0;
    int m_refusedUntold = 0;
    QString m_lastRefused;
    // After a refusal is told, the next ones wait until a minute has passed.
    QTimer m_reportPause;
};
