// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's plain types, as the window sees them.
#include <QByteArray>

// What the operator answered in the serial port dialog.
struct PortChoice {
    // Failed: the dialog could not be shown; whatever asked for it ends.
    enum Result { Ok, Cancel, Abort, Failed };
    Result result = Cancel;
    QByteArray name;
};

// The marks of the Options menu's items as the session last set them.
struct OptionMarks {
    bool zeroSuppression = true;
    bool usaFormat = true;
    bool backlight = false;
    bool blinkingCursor = false;
    bool useEncoderConf = true;
    bool poll = true;

    bool operator==(const OptionMarks &) const = default;
};

// Where the connection to the encoder stands. Connect and the return of an unplugged encoder take the same
// path: the port is opened, the board restarts, "R" identifies it, "S" reads its state.
enum class ConnectionState {
    // No port is open: before Connect, after Disconnect.
    Closed,
    // Connect has opened the port and the board restarts; nothing is sent yet.
    Restarting,
    // Connect asks "R", up to three times, and then "S".
    Identifying,
    // The encoder answers; the poll runs when it is on.
    Connected,
    // Connected, but the last polls went unanswered.
    Silent,
    // The port's device went away; its path is looked for until it comes back.
    WaitingForPort,
    // The port of the encoder that went away has opened again: the board restarts and is identified; only the
    // encoder that was there before is taken back.
    Returning,
};

// How a listen that the address dialog asked for started: the text is not address:port, its port is not a
// number (the server stays stopped), the listen failed, listens, or waits for a host name's lookup (the end
// comes with addressListenFinished).
// Declined: the operator chose not to open the server to the network; nothing changed.
enum class ListenStart { InvalidSyntax, InvalidPort, Failed, Listening, Resolving, Declined };
