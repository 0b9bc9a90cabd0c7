// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rig-control messages that clients send: the command table, each row with its handler or fixed
// answer, and the answers.

#include "radiostate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QTcpSocket;
class RigServer;

// The protocol's error numbers (Hamlib RIG_OK, RIG_EINVAL, RIG_ENIMPL, RIG_ETIMEOUT, RIG_EIO, RIG_EINTERNAL,
// RIG_EPROTO, RIG_ENAVAIL), answered as "RPRT -n"; NoStatus sends no status line.
enum class RigResult : int32_t {
    Ok = 0,
    InvalidArgument = 1,
    NotImplemented = 4,
    Timeout = 5,
    IoError = 6,
    InternalError = 7,
    ProtocolError = 8,
    NotAvailable = 11,
    NoStatus,
    // The rig answers later, once its exchange with the encoder has completed (RigAnswer::pending).
    Pending,
};

// The status line of a result: "RPRT 0", "RPRT -1", ...
QByteArray reportLine(RigResult result);

// How the rig hands over a result that follows its exchange with the encoder; called once.
using RigLaterResult = std::function<void(RigResult)>;

// The rig as the clients see it. The encoder session implements it over the radio state and the encoder.
class RigBackend {
public:
    virtual ~RigBackend();
    virtual const RadioState &radio() const = 0;
    // Tunes the encoder: VfoFrequency := hz, the "F" exchange, the VFO line redrawn. Ok when the encoder's
    // reply told its frequency, IoError when the frame could not be written, Timeout when no valid reply came
    // within the time-outs, ProtocolError when a reply came that is not a status reply with a frequency.
    // Pending when the exchange has been queued: answerLater then gets one of those results once it has
    // completed. A call of answerLater before this returns counts as the result itself.
    virtual RigResult setFrequency(int32_t hz, RigLaterResult answerLater) = 0;
    // Replaces the text of the window's status line.
    virtual void setStatusText(const QString &text) = 0;
    // set_lock_mode: one value for the whole program, shared by all clients (radio().lockMode).
    virtual void setLockMode(int32_t mode) = 0;
};

// What one message is answered. Each entry of lines is the text of one reply line, without its LF; the
// get_split_vfo entry holds an LF inside ("0\nVFOA"), so the client receives two lines.
struct RigAnswer {
    QList<QByteArray> lines;
    // quit: the connection is to be closed gracefully once the answer is sent.
    bool closeConnection = false;
    // The answer follows later from the rig (RigResult::Pending), through the message's RigLaterAnswer;
    // nothing is to be sent now.
    bool pending = false;
};

// Where the answer of one message goes when it follows later: called once, from the event loop, after
// answerRigCommand has returned.
using RigLaterAnswer = std::function<void(const RigAnswer &)>;

// Runs a command with its argument: value lines go to answer, the result becomes its status line. A command
// whose result follows later hands it to answerLater.
using RigHandler = RigResult (*)(QByteArrayView argument, RigBackend &rig, RigAnswer &answer,
                                 const RigLaterAnswer &answerLater);

// One row of the table: the short name (one byte, or empty for a command that has only the long form), the
// long name (used after a backslash), and either a handler or a fixed answer. A fixed answer is a status
// alone, or one value line and no status.
struct RigCommand {
    constexpr RigCommand(const char *shortName, const char *longName, RigHandler handler)
        : shortName(shortName), longName(longName), handler(handler)
    {
    }
    constexpr RigCommand(const char *shortName, const char *longName, RigResult result)
        : shortName(shortName), longName(longName), result(result)
    {
    }
    constexpr RigCommand(const char *shortName, const char *longName, const char *line)
        : shortName(shortName), longName(longName), line(line)
    {
    }

    const char *shortName;
    const char *longName;
    RigHandler handler = nullptr;
    RigResult result = RigResult::NoStatus;
    const char *line = nullptr;
};

// A client's name is looked up in table order: the first row whose name matches runs.
inline constexpr int kRigCommandCount = 70;
extern const RigCommand kRigCommands[kRigCommandCount];

inline constexpr int kLevelNameCount = 31;
inline constexpr int kFuncNameCount = 32;
extern const char *const kLevelNames[kLevelNameCount];
extern const char *const kFuncNames[kFuncNameCount];

// The server never works in the protocol's VFO mode, so no command carries a VFO argument.
inline constexpr int32_t kVfoOption = 0;

// Translatable text (context "RigCommands"); %s is the unrecognised word.
extern const char kNotRecognizedText[];

// Answers one message of a client (one line; only its first 255 characters are looked at). When the answer
// follows later (RigAnswer::pending), it goes to answerLater; a caller whose rig always answers at once may
// leave it empty.
RigAnswer answerRigCommand(const QByteArray &message, RigBackend &rig, const RigLaterAnswer &answerLater = {});

// The bytes of one reply line: the text and one LF, cut to 255 characters.
QByteArray replyLineBytes(const QByteArray &text);
// The bytes of a whole answer, every line as replyLineBytes makes it, so that it can go out in one write.
QByteArray answerBytes(const RigAnswer &answer);

// Sends an answer to the client in one write and, for quit, closes the connection gracefully.
void sendAnswer(RigServer &server, QTcpSocket *client, const RigAnswer &answer);

// Answers one message of the server's client: at once, or, when its answer follows later, by holding the
// client until that answer has been sent, so that the client hears its answers in the order it asked.
void answerClientMessage(RigServer &server, QTcpSocket *client, const QByteArray &message, RigBackend &rig);
