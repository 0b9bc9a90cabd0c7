// SPDX-License-Identifier: GPL-3.0-or-later
#include "allowlist.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include <arpa/inet.h>

namespace {

uint32_t mask(int prefix)
{
    return prefix == 0 ? 0u : ~uint32_t(0) << (32 - prefix);
}

QString refusal(const QString &entry, const QString &why)
{
    return QCoreApplication::translate("AllowList", "'%1' is not an IPv4 host or network (%2)").arg(entry, why);
}

} // namespace

bool Ipv4Subnet::contains(uint32_t address) const
{
    return (address & mask(prefix)) == network;
}

AllowListReading readAllowList(const QString &text)
{
    AllowListReading reading;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    static const QRegularExpression kDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    static const QRegularExpression kDigitsAndDots(QRegularExpression::anchoredPattern(QStringLiteral("[0-9.]+")));
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        const QString host = slash < 0 ? entry : entry.left(slash);
        int prefix = 32;
        if (slash >= 0) {
            bool ok = false;
            const QString length = entry.mid(slash + 1);
            prefix = length.toInt(&ok);
            // ASCII digits only: no sign, no blank, nothing after them (the number's reading would stop at a
            // NUL and pass over what follows).
            if (!ok || !kDigits.match(length).hasMatch() || prefix < 0 || prefix > 32) {
                reading.error = refusal(entry, QCoreApplication::translate("AllowList", "the prefix is 0 to 32"));
                return {{}, reading.error};
            }
        }
        // inet_pton takes the four dotted decimal parts only: no shortened or octal forms. It is given
        // digits and dots only, since it reads up to a NUL and would pass over what follows one.
        in_addr address{};
        if (!kDigitsAndDots.match(host).hasMatch() ||
            ::inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1) {
            reading.error = refusal(entry, QCoreApplication::translate("AllowList", "four numbers 0 to 255 with dots"));
            return {{}, reading.error};
        }
        const Ipv4Subnet subnet{ntohl(address.s_addr) & mask(prefix), prefix};
        if (std::find(reading.subnets.begin(), reading.subnets.end(), subnet) == reading.subnets.end())
            reading.subnets.push_back(subnet);
    }
    return reading;
}

QString allowListText(const std::vector<Ipv4Subnet> &subnets)
{
    QStringList entries;
    for (const Ipv4Subnet &subnet : subnets) {
        in_addr address{};
        address.s_addr = htonl(subnet.network);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        entries << QString::fromLatin1(text) + QLatin1Char('/') + QString::number(subnet.prefix);
    }
    return entries.join(QStringLiteral(", "));
}

bool allowListAllows(const std::vector<Ipv4Subnet> &subnets, uint32_t address)
{
    return std::any_of(subnets.begin(), subnets.end(),
                       [address](const Ipv4Subnet &subnet) { return subnet.contains(address); });
}
