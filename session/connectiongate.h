// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sessiontypes.h"

// What the operator or a rig-control client asks of the encoder, as far as where the connection stands
// decides it. Every menu item, gesture, dialog and client request is one of these.
enum class Request {
    // Encoder, Connect.
    Connect,
    // Encoder, Disconnect: also stops a Connect under way and the wait for an unplugged encoder.
    Disconnect,
    // Options, Serial Port...: the dialog that Connect's own steps open too.
    ChoosePort,
    // The display lines (click, double click, wheel, keyboard), the Prog Step sign and Go to Frequency.
    Gesture,
    // The Options menu's items that talk to the encoder: the formats, the backlight and cursor, Poll Encoder,
    // Use encoder configuration, the step dialog.
    EncoderOption,
    // Save current options to encoder EEPROM and Init EEPROM.
    EepromCommand,
    // File, Backup and Restore.
    Transfer,
    // A client's set_freq.
    ClientSetFrequency,
    // Options, Radio...: choosing the radio, opening and closing its link.
    ChooseRadio,
    // A change of the radio's own dial sent to the encoder's VFO.
    RadioTunesEncoder,
    // The frequency the encoder shows set on the radio.
    EncoderTunesRadio,
    // The channel table's Read from encoder and its Write changes.
    ReadChannels,
    WriteChannels,
};

// What else runs beside the connection.
struct Activity {
    // A channel backup or restore, or the channel table's read or write, is under way.
    bool transferRunning = false;
    // The channel table's write uses the encoder's VFO to store the channels: from its first frame until the
    // operator's VFO, channel and mode are put back (after an unplug too, once the encoder is back).
    bool encoderHeld = false;
};

// How a request is met.
enum class Verdict {
    // Done as asked: queued for the encoder, or the dialog opened.
    Allowed,
    // Not offered: the item or the line is disabled; a client hears "RPRT -6" at once; nothing is queued.
    Refused,
};

// The one table of state by request: every caller asks here instead of testing the state itself.
Verdict verdict(Request request, ConnectionState state, Activity activity = {});
inline bool allowed(Request request, ConnectionState state, Activity activity = {})
{
    return verdict(request, state, activity) == Verdict::Allowed;
}
// The encoder is away: its port went and the program waits for it, or it is being taken back.
bool encoderAway(ConnectionState state);
// Connect's own steps run: the board restarts or is being identified for the first time.
bool connecting(ConnectionState state);
// The port is open and the identified encoder is sent what is asked of it (it may not answer).
bool takesFrames(ConnectionState state);
