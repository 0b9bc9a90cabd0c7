// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rigcommands.h"
#include "rigserver.h"
#include "sessiontypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class ConfigKeeper;
class DisplayLines;
class EncoderConnection;
class ErrorReport;
class StatusExchanges;
class StatusLine;
struct ExchangeOutcome;
struct RadioState;
enum class Request;

// The rig that the rig-control clients see: the server, who may stay connected, the count of clients, the
// answers that wait for the encoder (the server holds the client meanwhile, so that its later messages wait
// behind them, in the order it asked), and the listen's outcome as the status line tells it.
class RigService : public QObject, public RigBackend {
    Q_OBJECT
public:
    // What the service works with: the state, the connection and its status requests, the status line, the
    // display lines, the error report, the configuration, and the gate that says whether a set_freq is sent.
    struct Parts {
        RadioState &radio;
        EncoderConnection &connection;
        StatusExchanges &exchanges;
        StatusLine &status;
        DisplayLines &lines;
        ErrorReport &errors;
        ConfigKeeper &config;
        std::function<bool(Request)> allowed;
    };
    explicit RigService(const Parts &parts, QObject *parent = nullptr);
    ~RigService() override;

    RigServer &server() { return m_server; }
    const RigServer &server() const { return m_server; }

    // The server starts with a connection and stops with a disconnect or the end.
    void start();
    void stop();
    // The address dialog's OK: the text is read once here (parseServerAddress), and the listen follows.
    ListenStart listenAt(const QString &addressText);
    // The address as the dialog shows it, host:port.
    QString addressText() const;
    // The command line's address for this run: where Connect listens. False when it is not address:port.
    bool setAddressForThisRun(const QString &addressText);
    // Why the server is not listening; empty once it listens.
    QString listenError() const { return m_listenError; }
    // The status line's text once connected: the identity, with the server's failure when there is one.
    QString connectedText() const;

    // RigBackend: the state the encoder left, and a set_freq that is answered when its exchange completes.
    const RadioState &radio() const override;
    RigResult setFrequency(int32_t hz, RigLaterResult answerLater) override;
    void setStatusText(const QString &text) override;
    void setLockMode(int32_t mode) override;

    // The address dialog's complaint about a text that is not address:port.
    static QString invalidAddressText();
    // A rig-control server's failure as the status line tells it.
    static QString netErrorText(const QString &error);

signals:
    void clientCountChanged(int count);
    // Why the server is not listening; empty once it listens.
    void serverErrorChanged(const QString &text);
    // A listen that the address dialog started has ended.
    void addressListenFinished(bool listening);

private:
    void setClientCount(int count);
    // False when the configuration could not be saved.
    bool addressAccepted();
    void clientAccepted();
    void clientDisconnected();
    void serverError(const QString &text);
    void serverListenFinished(bool listening);
    // A client's set_freq has completed: the state and the VFO line follow the reply, and the client hears
    // the result.
    void frequencySet(const ExchangeOutcome &outcome, const RigLaterResult &answered);

    RadioState &m_radio;
    EncoderConnection &m_connection;
    StatusExchanges &m_exchanges;
    StatusLine &m_status;
    DisplayLines &m_lines;
    ErrorReport &m_errors;
    ConfigKeeper &m_config;
    std::function<bool(Request)> m_allowed;
    RigServer m_server;
    // The reason of the last failed listen, until a listen succeeds.
    QString m_listenError;
    // The listen under way was started by Connect, or by the address dialog.
    bool m_listenForConnect = false;
    bool m_listenForAddress = false;
};
