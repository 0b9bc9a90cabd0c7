// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <chrono>

// The serial line to the encoder: owns the port's descriptor and nothing else touches it. One exchange at a
// time: send a frame, then read the two reply lines.
class EncoderLink {
public:
    EncoderLink() = default;
    ~EncoderLink();
    EncoderLink(const EncoderLink &) = delete;
    EncoderLink &operator=(const EncoderLink &) = delete;

    enum class OpenResult { Opened, Failed, InUse };
    // Closes a port still open, then opens path for this program alone (see OpenPort).
    OpenResult open(const QByteArray &path);
    void close();
    bool isOpen() const { return m_fd > 0; }
    // The descriptor, for tests that look at the line itself; 0 when no port is open.
    int descriptor() const { return m_fd; }

    // Raw 115200 8N1, both queues discarded.
    void setup();
    // Discards what the encoder sent and nobody has read yet.
    void flushInput();

    // Writes the command frame (command, argument, CR) in one write; false unless every byte went out. With
    // no port open nothing is written.
    bool send(const QByteArray &command, const QByteArray &argument);
    // The first reply line when the second is "OK", else an empty text; up to lineLimit for each line.
    QByteArray readReply(std::chrono::milliseconds lineLimit = std::chrono::seconds(1));

private:
    int m_fd = 0;
};
