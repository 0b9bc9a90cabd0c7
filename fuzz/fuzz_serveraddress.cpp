// SPDX-License-Identifier: GPL-3.0-or-later
// The server's address as text, read both ways. --listen takes only a dotted IPv4 address or localhost, one
// colon and a port from 1 to 65535, and what it takes the address dialog's reading takes as the same host
// and port. The dialog's reading takes two non-empty fields before any second colon within its limit.
#include "serveraddress.h"

#include <cstdint>
#include <cstdlib>

#include <arpa/inet.h>

namespace {

void check(const QString &text)
{
    const std::optional<ServerAddress> typed = parseServerAddress(text);
    if (typed) {
        const QString seen = text.left(ServerAddress::kMaxAddressTextLength);
        if (typed->host.isEmpty() || typed->host.contains(QLatin1Char(':')) || !seen.startsWith(typed->host + ':'))
            std::abort();
    }

    const ListenAddressReading strict = readListenAddress(text);
    if (!strict.ok()) {
        if (!strict.host.isEmpty() || strict.port != 0)
            std::abort();
        return;
    }
    if (strict.port == 0 || text.count(QLatin1Char(':')) != 1 || !text.startsWith(strict.host + ':'))
        std::abort();
    bool ok = false;
    if (text.sliced(strict.host.size() + 1).toUInt(&ok) != strict.port || !ok)
        std::abort();
    if (strict.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        in_addr address{};
        const QByteArray host = strict.host.toLatin1();
        if (QString::fromLatin1(host) != strict.host || host.contains('\0') ||
            ::inet_pton(AF_INET, host.constData(), &address) != 1)
            std::abort();
    }
    if (!typed || typed->host != strict.host || typed->port != strict.port)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
