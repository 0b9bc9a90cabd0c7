// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "encoderrequests.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class EncoderLink;

// How one exchange ended.
enum class ExchangeResult {
    // The frame went out and the encoder answered (the first line, the second being "OK").
    Replied,
    // The frame went out; no reply came within the time-outs, or it was not followed by "OK".
    NoReply,
    // The frame could not be written, the port still being there.
    NotWritten,
    // The port's device went away, before or after the frame went out.
    PortGone,
    // The program closed the port before the exchange completed: nothing is known of the device.
    Cancelled,
};

struct ExchangeOutcome {
    ExchangeResult result = ExchangeResult::NoReply;
    // The reply; empty unless Replied.
    QByteArray reply = {};
    // The frame went out whole (whatever came after).
    bool written = false;
    // The frame as it went out (the latest argument, for an exchange that was retargeted).
    QByteArray command = {};
    QByteArray argument = {};
};

// The exchanges with the encoder, one at a time and in the order asked: each frame is sent when the one
// before it has completed, its reply is collected from the event loop, and it completes with its outcome.
// The pauses some commands need, before their frame or before their reply is read, are timed steps of the
// exchange. The window and the clients go on meanwhile.
class ExchangeQueue {
public:
    using Done = std::function<void(const ExchangeOutcome &)>;
    using BeforeSend = std::function<void()>;
    using Id = quint64;

    explicit ExchangeQueue(EncoderLink &link);
    ExchangeQueue(const ExchangeQueue &) = delete;
    ExchangeQueue &operator=(const ExchangeQueue &) = delete;

    // Queues one exchange; done is called from the event loop when it has completed, never inside this call
    // (a frame that cannot be written completes on the next turn), and only while context lives: the
    // completion of an owner that is gone is dropped. Without a context done always runs. beforeSend, when
    // given, runs right before the frame is written, once the exchanges ahead of it have completed (to discard
    // what the encoder sent unasked, for one); it must not queue.
    Id enqueue(const EncoderRequest &request, const QObject *context, Done done, BeforeSend beforeSend = {});
    // The same, spelled out (for tests and tools that speak frames of their own).
    Id enqueue(const QByteArray &command, const QByteArray &argument, Done done,
               std::chrono::milliseconds pauseBeforeReply = std::chrono::milliseconds(0), BeforeSend beforeSend = {});
    // The last exchange in the queue, not sent yet, takes the request's argument in place of its own when
    // both are the same command; false once it has gone out (or completed) or another exchange waits behind
    // it, so that a change never overtakes a later request.
    bool retarget(Id id, const EncoderRequest &request);
    // The exchange waits in the queue and has not been sent.
    bool waiting(Id id) const;
    // Takes an exchange that waits out of the queue: it is never sent and never completes. False once it has
    // gone out (or completed).
    bool withdraw(Id id);
    // Nothing is under way and nothing waits.
    bool idle() const { return !m_current && m_waiting.empty(); }
    // Closes the port: every exchange not yet completed ends at once, in order, as cancelled.
    void abandon();
    // How deep completions have been nested in one another at most: a completion that queues, and whose new
    // exchange completes inside it, would be 2. Stays 1 as long as every exchange completes from the event loop.
    int deepestNesting() const { return m_deepestNesting; }

private:
    struct Exchange {
        Id id = 0;
        EncoderRequest request;
        bool hasContext = false;
        QPointer<const QObject> context;
        Done done;
        BeforeSend beforeSend;
        bool written = false;
    };
    // What the timer of the exchange in flight waits for.
    enum class Step { BeforeSend, BeforeReply, NotWritten };

    void startNext();
    void send();
    void timedStep();
    void collectReply();
    void complete(const QByteArray &reply);
    void finish(const Exchange &exchange, const ExchangeOutcome &outcome);

    EncoderLink &m_link;
    std::deque<Exchange> m_waiting;
    std::optional<Exchange> m_current;
    QTimer m_pause;
    Step m_step = Step::BeforeReply;
    Id m_nextId = 1;
    int m_nesting = 0;
    int m_deepestNesting = 0;
};
