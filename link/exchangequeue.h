// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "encoderrequests.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class EncoderLink;

// How one exchange ended: whether its frame went out whole, whether the port's device went away, and the
// reply (the first line when the second is "OK", else empty).
struct ExchangeOutcome {
    bool written = false;
    bool portGone = false;
    QByteArray reply;
    // The argument the frame went out with (the latest, for an exchange that was retargeted).
    QByteArray argument = {};
    QByteArray command = {};
    // The program closed the port before the exchange completed (abandon): nothing is known of the device.
    bool cancelled = false;
};

// The exchanges with the encoder, one at a time and in the order asked: each frame is sent when the one
// before it has completed, its reply is collected from the event loop, and it completes with its outcome.
// The pause some commands need before their reply is read is a timed step of the exchange. The window and
// the clients go on meanwhile.
class ExchangeQueue {
public:
    using Done = std::function<void(const ExchangeOutcome &)>;
    using BeforeSend = std::function<void()>;
    using Id = quint64;

    explicit ExchangeQueue(EncoderLink &link);
    ExchangeQueue(const ExchangeQueue &) = delete;
    ExchangeQueue &operator=(const ExchangeQueue &) = delete;

    // Queues one exchange; done is called from the event loop when it has completed, and
    // must not throw. beforeSend, when given, runs right before the frame is written, once the exchanges ahead
    // of it have completed (to discard what the encoder sent unasked, for one); it must not throw or queue.
    Id enqueue(const EncoderRequest &request, Done done, BeforeSend beforeSend = {});
    // The same, spelled out (for tests and tools that speak frames of their own).
    Id enqueue(const QByteArray &command, const QByteArray &argument, Done done,
               std::chrono::milliseconds pauseBeforeReply = std::chrono::milliseconds(0), BeforeSend beforeSend = {});
    // The last exchange in the queue, not sent yet, takes the request's argument in place of its own when
    // both are the same command; false once it has gone out (or completed) or another exchange waits behind
    // it, so that a change never overtakes a later request.
    bool retarget(Id id, const EncoderRequest &request);
    // The exchange waits in the queue and has not been sent.
    bool waiting(Id id) const;
    // Nothing is under way and nothing waits.
    bool idle() const { return !m_current && m_waiting.empty(); }
    // Closes the port: every exchange not yet completed ends at once, in order, as cancelled.
    void abandon();

private:
    struct Exchange {
        Id id = 0;
        QByteArray command;
        QByteArray argument;
        std::chrono::milliseconds pause{0};
        Done done;
        BeforeSend beforeSend;
        bool written = false;
    };

    void startNext();
    void send();
    void collectReply();
    void complete(const QByteArray &reply);

    EncoderLink &m_link;
    std::deque<Exchange> m_waiting;
    std::optional<Exchange> m_current;
    QTimer m_pause;
    Id m_nextId = 1;
};
