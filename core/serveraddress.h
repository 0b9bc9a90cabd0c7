// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rig-control server's address as text, read two ways: as the operator types it in the address dialog,
// which takes what it can, and as the command line's --listen, which takes only what it can serve exactly.

#include <QString>

#include <optional>

// An address as the operator types it, host:port. Every colon counts and a third field is ignored; only the
// text's first kMaxAddressTextLength characters are looked at. The port is the low 16 bits of the number
// ("70000" gives 4464, "-1" gives 65535); none when its text is not a number.
struct ServerAddress {
    static constexpr qsizetype kMaxAddressTextLength = 255;
    QString host;
    std::optional<quint16> port;
};
// None when the text is not address:port (a field empty).
std::optional<ServerAddress> parseServerAddress(const QString &text);

// --listen read strictly: the host and port, or why not (in words, naming the part at fault).
struct ListenAddressReading {
    QString host;
    quint16 port = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// An IPv4 address in dotted form (four numbers 0 to 255) or "localhost", one colon, and a port from 1 to
// 65535 in decimal digits; nothing else, not even a blank. Refused, each with its reason: an IPv6 address
// (bare or in brackets), a second colon, port 0 (which would be a port of the system's choosing), a port
// past 65535, any other host name, an empty host. What it takes, the address dialog's reading takes as the
// same host and port.
ListenAddressReading readListenAddress(const QString &text);
