// SPDX-License-Identifier: GPL-3.0-or-later
#include "serveraddress.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>

#include <arpa/inet.h>

namespace {

// Builds every refusal of readListenAddress(): host stays empty and port 0, and the non-empty
// error is what makes ok() false.
ListenAddressReading refused(const QString &text, const QString &why)
{
    ListenAddressReading reading;
    // The two texts go in through one arg() call, which fills both markers in a single pass: a
    // "%2" inside the operator's text stays as typed and is not taken for the reason's marker.
    reading.error = QCoreApplication::translate("ServerAddress", "'%1' is not address:port (%2)").arg(text, why);
    return reading;
}

// Brackets come off only as a pair around the whole text, so "[::1]" passes and "[::1]:80" does
// not; readListenAddress() catches the latter by its leading bracket.
bool isIpv6Address(QString text)
{
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.sliced(1, text.size() - 2);
    in6_addr address{};
    // inet_pton reads a C string and would stop at an embedded NUL, judging only the part before
    // it, so such a text is ruled out first.
    return !text.contains(QChar(0)) && ::inet_pton(AF_INET6, text.toLatin1().constData(), &address) == 1;
}

bool isAsciiDigits(const QString &text)
{
    // The pattern is anchored at both ends and names 0 to 9 outright, so an empty text, a sign, a
    // blank or a digit of another script does not match.
    static const QRegularExpression kDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return kDigits.match(text).hasMatch();
}

} // namespace

std::optional<ServerAddress> parseServerAddress(const QString &text)
{
    // The cut comes before the split, so a colon beyond the limit is not seen and the text then
    // counts as having no port field.
    const QStringList fields = text.left(ServerAddress::kMaxAddressTextLength).split(QLatin1Char(':'));
    // value() gives an empty string past the end of the list, so a text without a colon ends at
    // the test below instead of reading out of range.
    const QString host = fields.value(0);
    const QString portText = fields.value(1);
    if (host.isEmpty() || portText.isEmpty())
        return std::nullopt;
    ServerAddress address{host, std::nullopt};
    bool ok = false;
    // A port text that is no number or exceeds 32 bits does not refuse the address: the host is
    // returned with the port unset.
    const int32_t value = portText.toInt(&ok);
    // The conversion to unsigned comes first so that the mask works on a well-defined bit pattern
    // for negative numbers too: 65616 is 65536 + 80 and gives 80.
    if (ok)
        address.port = quint16(uint32_t(value) & 0xFFFF);
    return address;
}

ListenAddressReading readListenAddress(const QString &text)
{
    // Taking the last colon lets the text before it be tested as an IPv6 address with a port
    // behind: "1:2:3:4:5:6:7:8:4532" fails as a whole, but its left part passes. This test runs
    // ahead of the colon count, or "::1" would be refused for a second colon.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // The server listens on IPv4 only: an IPv6 address, with a port or without, bare or in brackets.
    if (text.startsWith(QLatin1Char('[')) || isIpv6Address(text) || (colon > 0 && isIpv6Address(text.left(colon))))
        return refused(
            text, QCoreApplication::translate("ServerAddress", "an IPv6 address; the server listens on IPv4 only"));
    if (colon < 0)
        return refused(text, QCoreApplication::translate("ServerAddress", "no colon before the port"));
    // Past this check there is exactly one colon, so the split below gives the same two fields as
    // the one in parseServerAddress().
    if (text.count(QLatin1Char(':')) > 1)
        return refused(text,
                       QCoreApplication::translate("ServerAddress", "a second colon; give one address and one port"));
    const QString host = text.left(colon);
    const QString portText = text.sliced(colon + 1);
    if (host.isEmpty())
        return refused(text, QCoreApplication::translate("ServerAddress", "the address before the colon is empty"));
    // "localhost" skips the IPv4 checks in whatever case it was typed, and is returned in that
    // case.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        static const QRegularExpression kDigitsAndDots(QRegularExpression::anchoredPattern(QStringLiteral("[0-9.]+")));
        static const QRegularExpression kHostName(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9.-]+")));
        in_addr address{};
        // inet_pton takes the four dotted decimal parts only: no shortened, octal or hexadecimal forms. The
        // text goes to it only when it is digits and dots, so no byte of it is passed over.
        if (!kDigitsAndDots.match(host).hasMatch()) {
            // Both branches refuse; the pattern only picks the reason. "rig.local" is called a
            // host name, "rig_1" merely not an IPv4 address.
            if (kHostName.match(host).hasMatch())
                return refused(
                    text, QCoreApplication::translate("ServerAddress",
                                                      "'%1' is a host name; give a dotted IPv4 address or localhost")
                              .arg(host));
            return refused(text, QCoreApplication::translate("ServerAddress", "'%1' is not an IPv4 address").arg(host));
        }
        if (::inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1)
            return refused(
                text,
                QCoreApplication::translate("ServerAddress", "'%1' is not four numbers 0 to 255 with dots").arg(host));
    }
    if (portText.isEmpty())
        return refused(text, QCoreApplication::translate("ServerAddress", "the port after the colon is empty"));
    // toUInt() by itself would also take blanks around the number and a plus sign, which the
    // strict reading refuses.
    if (!isAsciiDigits(portText))
        return refused(text,
                       QCoreApplication::translate("ServerAddress", "the port '%1' is not a number").arg(portText));
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // With digits only, a failed conversion can only mean overflow, so it shares the reason of a
    // number such as 70000.
    if (!ok || port > 65535)
        return refused(text, QCoreApplication::translate("ServerAddress", "the port is past 65535"));
    if (port == 0)
        return refused(
            text, QCoreApplication::translate("ServerAddress",
                                              "port 0 would be one the system chooses; give a port from 1 to 65535"));
    ListenAddressReading reading;
    reading.host = host;
    reading.port = quint16(port);
    return reading;
}
