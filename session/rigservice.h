// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rigcommands.h"
#include "rigserver.h"
#include "sessiontypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

struct RadioState;

// What the rig service needs from the session that owns it.
class RigServiceHost {
public:
    virtual ~RigServiceHost() = default;

    virtual RadioState &radioState() = 0;
    virtual const RadioState &radioState() const = 0;
    // The encoder cannot follow now (its port went away): a set_freq hears so at once.
    virtual bool encoderAway() const = 0;
    // A client's set_freq: the tune request queued; answered runs from the event loop once it has completed,
    // with the result the client hears.
    virtual void tuneForClient(int32_t hz, std::function<void(RigResult)> answered) = 0;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The status line's text once connected, with the server's failure when there is one.
    virtual QString connectedStatusText() const = 0;
    virtual QString identityText() const = 0;
    // False when the save could not be done; the error report has shown why.
    virtual bool saveConfig() = 0;
};

// The rig that the rig-control clients see: the server, who may stay connected, the count of clients, the
// answers that wait for the encoder (the server holds the client meanwhile, so that its later messages wait
// behind them, in the order it asked), and the listen's outcome as the status line tells it.
class RigService : public QObject, public RigBackend {
    Q_OBJECT
public:
    explicit RigService(RigServiceHost &host, QObject *parent = nullptr);
    ~RigService() override;

    RigServer &server() { return m_server; }
    const RigServer &server() const { return m_server; }

    // The server starts with a connection and stops with a disconnect or the end.
    void start();
    void stop();
    // The address dialog's OK with the text's two fields.
    ListenStart listenAt(const QString &host, const QString &portText);
    // Why the server is not listening; empty once it listens.
    QString listenError() const { return m_listenError; }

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

    RigServiceHost &m_host;
    RigServer m_server;
    // The reason of the last failed listen, until a listen succeeds.
    QString m_listenError;
    // The listen under way was started by Connect, or by the address dialog.
    bool m_listenForConnect = false;
    bool m_listenForAddress = false;
};
