// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// Keeps the encoder and the radio on one frequency, without a widget, a thread or a device: it is told what
// the radio read and what the encoder shows, and answers what to send where.
//
// - Nothing is set on the radio until the radio's own frequency has reached the encoder: after the link
//   opens, after the encoder comes (back), and after a set that failed, the radio's next reading goes to
//   the encoder first.
// - One set is in flight at a time; while it is, the latest frequency the encoder shows waits, and it goes
//   out when the set completes. A fast spin never queues a backlog, and the last value always arrives.
// - A reading within the radio's tuning step of the program's last set is the program's own; any other
//   change of the reading is the radio's dial (or another program) and goes to the encoder.
// - While the radio is outside the encoder's range, the knob sets nothing.
// - The radio's frequency is the encoder's plus the offset (a transverter, an up- or downconverter): what is
//   read from the radio and set on it is the radio's frequency, what goes to and comes from the encoder is
//   the encoder's, and the range and the tuning step are judged on the encoder's side.
class RadioFollower {
public:
    RadioFollower(int64_t lowestHz, int64_t highestHz, int64_t offsetHz = 0)
        : m_lowest(lowestHz), m_highest(highestHz), m_offset(offsetHz)
    {
    }

    // The link has opened the radio: everything known of it is forgotten. The tolerance is the radio's
    // tuning step in hertz.
    void radioOpened(int64_t toleranceHz);
    // The encoder went away or came back: its frequency no longer says anything of the radio's.
    void encoderReset();

    // The radio's frequency as just read. Returns the encoder's frequency to send to it, if any; once sent,
    // encoderAnswered() must follow. encoderCanTake: the encoder is there to take a frequency now.
    std::optional<int64_t> reading(double hz, bool encoderCanTake);
    // The frequency sent to the encoder has been answered (taken: the encoder's reply was read).
    void encoderAnswered(bool taken);
    // The frequency the encoder shows now (its VFO, or its channel's in memory mode). Returns the radio's
    // frequency to set it to at once, if any.
    std::optional<int64_t> encoderShows(int64_t hz);
    // The set in flight has completed. Returns the radio's next frequency to set, if one waited.
    std::optional<int64_t> setFinished(bool ok);

    // What is known of the radio's frequency: its last reading or the last set it took.
    std::optional<int64_t> radioFrequency() const
    {
        return m_radio ? std::optional<int64_t>(*m_radio + m_offset) : std::nullopt;
    }
    // The same on the encoder's side: the radio's frequency less the offset.
    std::optional<int64_t> encoderSideFrequency() const { return m_radio; }
    int64_t offset() const { return m_offset; }
    // The radio's frequency is one the encoder can show (true while nothing is known).
    bool radioInRange() const { return !m_radio || inRange(*m_radio); }
    // The encoder shows the radio's frequency, and the knob moves the radio.
    bool following() const { return m_synced && radioInRange(); }
    bool setInFlight() const { return m_setTarget.has_value(); }

private:
    bool inRange(int64_t hz) const { return hz >= m_lowest && hz <= m_highest; }

    int64_t m_lowest;
    int64_t m_highest;
    int64_t m_offset;
    int64_t m_tolerance = 0;
    // Everything below is on the encoder's side: the radio's frequencies less the offset.
    std::optional<int64_t> m_radio;
    std::optional<int64_t> m_encoder;
    // The radio's frequency on its way to the encoder.
    std::optional<int64_t> m_awaitingEncoder;
    bool m_synced = false;
    std::optional<int64_t> m_setTarget;
    std::optional<int64_t> m_pendingSet;
    std::optional<int64_t> m_lastSet;
};
