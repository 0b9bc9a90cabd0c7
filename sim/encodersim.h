// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "encoderfirmware.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// Ways in which the board can misbehave, so that the program's side can be tested against them. They can
// be changed while the simulator runs; each answer uses the faults in force when its command arrived.
struct EncoderFaults {
    // Reads every command and answers none.
    bool silent = false;
    // The first answerRFrom - 1 "R" after each opening of the port go unanswered.
    int answerRFrom = 1;
    // "ok" in place of "OK".
    bool lowerCaseOk = false;
    // A CR LF in front of every answer.
    bool strayLineEnd = false;
    // Only the "OK" line, without the answer line.
    bool okOnly = false;
    // The "OK" line this long after the answer line.
    int okDelayMs = 0;
    // Every answer this long after its command.
    int replyDelayMs = 0;
    // The status reply's VFO field one digit short, so that the next tag falls inside it.
    bool malformedFrequency = false;
    // When not empty, the line of every answer (the command still takes effect), for replies that the
    // program must refuse.
    QByteArray answerLine = {};
    // Reads of these channels' records ("M012-") go unanswered.
    QList<int> silentChannels = {};
    // Every read of these channels' records answers with a control byte in the record.
    QList<int> garbledChannels = {};
    // The same for the first read of each of these channels after setFaults(); later reads answer as the
    // board should.
    QList<int> garbledChannelsOnce = {};
    // "W" into these channels answers as usual and stores nothing, as a worn EEPROM cell would.
    QList<int> stuckChannels = {};
    // After this many exchanges the next byte from the program finds the board unplugged: the master side
    // of the pseudo-terminal is closed. Counted as exchanges() counts, from the start and across a replug(),
    // so before replugging raise it beyond exchanges() (or set 0), else the next byte pulls the plug again.
    // 0: never.
    int unplugAfter = 0;
};

struct EncoderSimulatorOptions {
    // How long the board restarts after the port is opened, ignoring its input.
    int restartMs = 1000;
    // The EEPROM file: channels and options are loaded from it at start and written on every change.
    QString eepromPath;
    // A symbolic link to the port, made at start and removed when the simulator stops or is unplugged;
    // replug() makes it again, pointing to the new port.
    QString linkPath;
    // What "R" answers after "RRR" and one blank.
    QByteArray identity = "Quelvan KV284 Encoder fw 1.2";
    // Keeps every byte the program writes, for received() and frames().
    bool recordInput = true;
    // Logs each command and answer on standard error.
    bool verbose = false;
    EncoderFaults faults;
    // The board's state at start; an EEPROM file replaces its channels and options.
    EncoderMemory memory;
    // Called on the simulator's thread after each command the board carried out (not one a fault left
    // unanswered), with the command and the board's memory after it, while the simulator's lock is held: it
    // must not call the simulator. For a benchmark that follows the board's state without recording input.
    std::function<void(const QByteArray &command, const EncoderMemory &memory)> afterCommand;
};

// The simulated encoder: the board's behaviour towards the program on a pseudo-terminal, served on a thread
// of its own. It opens the pseudo-terminal and keeps only the master side, so that it sees the program
// open the port (the master's hang-up ends) and close it (the hang-up returns), and restarts at every
// opening as the real board does. Commands end with a carriage return (line feeds are ignored); every
// answer is its line, CR LF, "OK", CR LF. All methods may be called from any thread.
class EncoderSimulator {
public:
    explicit EncoderSimulator(EncoderSimulatorOptions options = {});
    ~EncoderSimulator();
    EncoderSimulator(const EncoderSimulator &) = delete;
    EncoderSimulator &operator=(const EncoderSimulator &) = delete;

    // Opens the pseudo-terminal, loads the EEPROM file, makes the link and starts serving.
    bool start(QString *error = nullptr);
    void stop();
    // The slave side, the device the program opens; a new one after each replug().
    QByteArray portPath() const;

    EncoderMemory memory() const;
    void setMemory(const EncoderMemory &memory);
    EncoderFaults faults() const;
    void setFaults(const EncoderFaults &faults);
    void setIdentity(const QByteArray &identity);

    // Every byte the program wrote since the start or the last clearReceived().
    QByteArray received() const;
    // received() cut after each carriage return, each frame with its CR; an unfinished frame is left out.
    QList<QByteArray> frames() const;
    // When each frame of frames() arrived whole.
    QList<std::chrono::steady_clock::time_point> frameTimes() const;
    bool waitForFrames(int count, std::chrono::milliseconds timeout) const;
    void clearReceived();

    // Bytes to the program as they are, after any answer still pending.
    void sendRaw(const QByteArray &bytes);

    // The program holds the port open.
    bool portOpen() const;
    // The port is open and the restart is over: commands are answered.
    bool waitUntilReady(std::chrono::milliseconds timeout) const;
    bool waitUntilClosed(std::chrono::milliseconds timeout) const;
    int openings() const;
    // Commands taken since the start, answered or not.
    int exchanges() const;

    // Pulls the plug now: the master side is closed and the simulator stops serving. A program holding
    // the port sees a hang-up; the device and the link are gone.
    void unplug();
    bool unplugged() const;
    bool waitUntilUnplugged(std::chrono::milliseconds timeout) const;
    // Plugs the board back in once unplugged() is true: a new pseudo-terminal, the link made again at the
    // same path, serving as after start(). The memory stays as it was or as setMemory() left it (the
    // EEPROM file is not read again), and openings() and exchanges() go on counting. Refused, with the
    // reason in *error, while plugged in, before start() and after stop().
    bool replug(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
