// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fastpollrule.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class ConfigKeeper;
class EncoderConnection;
class RadioControl;
struct RadioState;
enum class Request;

// The encoder's poll follows its knob closely while a radio follows the encoder: a poll's reply that differs
// from the encoder's last status in frequency, mode or channel makes the poll fast (FastPollRule) until the
// knob rests. Without a radio link, with Poll Encoder off, and while the gate keeps the radio from following
// the encoder (a transfer, the channel table's read or write, an encoder away), the poll rests as ever.
class KnobPoll : public QObject {
    Q_OBJECT
public:
    struct Parts {
        EncoderConnection &connection;
        const ConfigKeeper &config;
        const RadioState &radio;
        const RadioControl &radioControl;
        std::function<bool(Request)> allowed;
    };
    // Made before anyone else hears the connection's polls: a reply is compared with the encoder's last
    // status before the session applies it.
    explicit KnobPoll(Parts parts, QObject *parent = nullptr);

    // Where things stand may have changed (the gate's activity, the radio's link): a fast poll that may no
    // longer go on ends at once.
    void check();
    bool fast() const { return m_rule.fast(); }

private:
    void polled(const QByteArray &reply);
    bool mayGoFast() const;
    // The reply's mode, VFO or channel differ from the encoder's last status.
    bool changesTuning(const QByteArray &reply) const;

    Parts m_parts;
    FastPollRule m_rule;
};
