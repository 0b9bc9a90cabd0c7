#pragma once

// UPARSE: the rig-control messages that clients send, the command table and the answers.

#include "radiostate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class QTcpSocket;
class RigServer;

// One command of the table: the long name (used after a backslash), the short name (one byte, or empty for a
// command that has only the long form) and the code that selects its handler.
struct RemoteCommand {
    const char *LongName;
    const char *ShortName;
    int32_t Code;
};

inline constexpr int RemoteCommandCount = 70;
extern const RemoteCommand RemoteCommands[RemoteCommandCount];

inline constexpr int LevelNameCount = 31;
inline constexpr int FuncNameCount = 32;
extern const char *const LevelNames[LevelNameCount];
extern const char *const FuncNames[FuncNameCount];

// The values of RemoteResult: the protocol's error numbers (Hamlib RIG_OK, RIG_EINVAL, RIG_ENIMPL,
// RIG_ETIMEOUT, RIG_EIO, RIG_EINTERNAL, RIG_EPROTO, RIG_ENAVAIL), answered as "RPRT -n"; RemoteNoStatus
// sends no status line.
enum RemoteResultCode : int32_t {
    RemoteOk = 0,
    RemoteInvalid = 1,
    RemoteNotImplemented = 4,
    RemoteTimeout = 5,
    RemoteIoError = 6,
    RemoteInternalError = 7,
    RemoteProtocolError = 8,
    RemoteNotAvailable = 11,
    RemoteNoStatus = 19,
};

// One value for the whole program, shared by all clients; 0 at start, not saved.
extern int32_t LockMode;
// The server never works in the protocol's VFO mode, so no command carries a VFO argument.
inline constexpr int32_t VfoOption = 0;

// Resource string of UPARSE (context "UPARSE"); %s is the unrecognised word.
extern const char remcmdnotrec[];

// The rig as the clients see it. The main window implements it over the radio state and the encoder.
class RemoteRig {
public:
    virtual ~RemoteRig();
    virtual const RadioState &radio() const = 0;
    // Tunes the encoder: VfoFrequency := hz, the "F" exchange, the VFO line redrawn. Returns the RemoteResult:
    // RemoteOk when the encoder's reply told its frequency, RemoteIoError when the frame could not be
    // written, RemoteTimeout when no valid reply came within the time-outs, RemoteProtocolError when a reply
    // came that is not a status reply with a frequency.
    virtual int32_t setFrequency(int32_t hz) = 0;
    // Replaces the text of the window's status line.
    virtual void setStatusText(const QString &text) = 0;
};

// What one message is answered. Each entry of lines is the text of one SendRemoteReply, without its LF; the
// get_split_vfo entry holds an LF inside ("0\nVFOA"), so the client receives two lines.
struct RemoteAnswer {
    QList<QByteArray> lines;
    // quit: the connection is to be closed gracefully once the answer is sent.
    bool closeConnection = false;
};

// Handles one message of a client (one line; only its first 255 characters are looked at).
RemoteAnswer ParseRemoteCommand(const QByteArray &message, RemoteRig &rig);

// The bytes of one SendRemoteReply: the text and one LF, cut to 255 characters.
QByteArray SendRemoteReplyBytes(const QByteArray &text);
// The bytes of a whole answer, every line as SendRemoteReply sends it, so that it can go out in one write.
QByteArray RemoteAnswerBytes(const RemoteAnswer &answer);

// Sends an answer to the client in one write and, for quit, closes the connection gracefully.
void SendRemoteAnswer(RigServer &server, QTcpSocket *client, const RemoteAnswer &answer);
