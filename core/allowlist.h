// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who may connect to the rig-control server: IPv4 hosts and networks in CIDR form ("127.0.0.0/8",
// "192.168.1.0/24", "10.0.0.5"), as the operator types them and as the program's settings file keeps them.

#include <QString>

#include <cstdint>
#include <vector>

struct Ipv4Subnet {
    // The network's address in host order, with the bits after the prefix cleared.
    uint32_t network = 0;
    int prefix = 32;

    bool contains(uint32_t address) const;
    bool operator==(const Ipv4Subnet &) const = default;
};

// The list as typed, read once: the subnets, or none and why not (in words, naming the entry).
struct AllowListReading {
    std::vector<Ipv4Subnet> subnets;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Entries are separated by commas or blanks; an empty text is an empty list (nobody may connect). An entry is
// a dotted IPv4 address with an optional "/" and a prefix length from 0 to 32; a host address stands for /32.
// Bits after the prefix are cleared ("192.168.1.7/24" is 192.168.1.0/24).
AllowListReading readAllowList(const QString &text);
// "127.0.0.0/8, 192.168.1.0/24": readAllowList reads it back as the same list.
QString allowListText(const std::vector<Ipv4Subnet> &subnets);
bool allowListAllows(const std::vector<Ipv4Subnet> &subnets, uint32_t address);

// What the server allows until the operator says otherwise: the loopback network.
inline QString defaultAllowListText()
{
    return QStringLiteral("127.0.0.0/8");
}
