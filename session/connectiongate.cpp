// SPDX-License-Identifier: GPL-3.0-or-later
#include "connectiongate.h"

namespace {

// Rows: where the connection stands; columns: the requests, in the order of the enum. A transfer keeps off
// what would disturb it on top of this (see verdict).
constexpr int kRequests = 13;
constexpr bool Y = true;
constexpr bool N = false;
struct Row {
    ConnectionState state;
    bool allowed[kRequests];
};
// clang-format off
constexpr Row kTable[] = {
    // The radio's link is its own: it is chosen, opened and closed whatever the encoder does; the two follow
    // each other only while the encoder takes frames.
    //                             Connect Disconn Port  Gesture Option Eeprom Transfer set_freq Radio Dial Knob Read  Write
    {ConnectionState::Closed,         {Y,    N,      Y,    N,      N,     N,     N,       N,       Y,    N,   N,    N,    N}},
    {ConnectionState::Restarting,     {N,    Y,      N,    N,      N,     N,     N,       N,       Y,    N,   N,    N,    N}},
    {ConnectionState::Identifying,    {N,    Y,      N,    N,      N,     N,     N,       N,       Y,    N,   N,    N,    N}},
    {ConnectionState::Connected,      {N,    Y,      Y,    Y,      Y,     Y,     Y,       Y,       Y,    Y,   Y,    Y,    Y}},
    // The port is there and the encoder may answer again: everything is sent as usual.
    {ConnectionState::Silent,         {N,    Y,      Y,    Y,      Y,     Y,     Y,       Y,       Y,    Y,   Y,    Y,    Y}},
    {ConnectionState::WaitingForPort, {N,    Y,      Y,    N,      N,     N,     N,       N,       Y,    N,   N,    N,    N}},
    {ConnectionState::Returning,      {N,    Y,      Y,    N,      N,     N,     N,       N,       Y,    N,   N,    N,    N}},
};
// clang-format on

constexpr bool tableIsComplete()
{
    int i = 0;
    for (const Row &row : kTable)
        if (int(row.state) != i++)
            return false;
    return i == int(ConnectionState::Returning) + 1 && int(Request::WriteChannels) + 1 == kRequests;
}
static_assert(tableIsComplete(), "one row per state, in the enum's order, one column per request");

} // namespace

Verdict verdict(Request request, ConnectionState state, Activity activity)
{
    if (activity.transferRunning) {
        switch (request) {
        case Request::Connect:
        case Request::Disconnect:
        case Request::Transfer:
        case Request::EepromCommand:
        // A transfer selects channels on the encoder: the radio neither follows nor moves it meanwhile.
        case Request::RadioTunesEncoder:
        case Request::EncoderTunesRadio:
        case Request::ReadChannels:
        case Request::WriteChannels:
            return Verdict::Refused;
        default:
            break;
        }
    }
    if (activity.encoderHeld) {
        switch (request) {
        // What reads or changes the VFO, the channel or the mode would take the write's for the operator's.
        case Request::Connect:
        case Request::Gesture:
        case Request::EncoderOption:
        case Request::EepromCommand:
        case Request::Transfer:
        case Request::RadioTunesEncoder:
        case Request::EncoderTunesRadio:
        case Request::ReadChannels:
        case Request::WriteChannels:
            return Verdict::Refused;
        // A client's set_freq is queued between channels: its frequency is what is put back.
        default:
            break;
        }
    }
    return kTable[int(state)].allowed[int(request)] ? Verdict::Allowed : Verdict::Refused;
}

bool encoderAway(ConnectionState state)
{
    return state == ConnectionState::WaitingForPort || state == ConnectionState::Returning;
}

bool connecting(ConnectionState state)
{
    return state == ConnectionState::Restarting || state == ConnectionState::Identifying;
}

bool takesFrames(ConnectionState state)
{
    return state == ConnectionState::Connected || state == ConnectionState::Silent;
}
