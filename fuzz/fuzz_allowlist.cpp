// SPDX-License-Identifier: GPL-3.0-or-later
// The server's allow-list as the operator types it (the dialog, --allow, the settings file), from any
// text. A list that reads holds only whole entries of dotted numbers, each subnet with its host bits
// cleared; its text reads back to the same list; a list that does not read says why and holds nothing.
#include "allowlist.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &text)
{
    const AllowListReading reading = readAllowList(text);
    if (!reading.ok()) {
        if (!reading.subnets.empty())
            std::abort();
        return;
    }
    // Every entry taken is four numbers with dots and an optional prefix, nothing more.
    static const QRegularExpression kSeparators(QStringLiteral("[,\\s]+"));
    static const QRegularExpression kEntry(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}(/[0-9]+)?")));
    for (const QString &entry : text.split(kSeparators, Qt::SkipEmptyParts))
        if (!kEntry.match(entry).hasMatch())
            std::abort();
    for (const Ipv4Subnet &subnet : reading.subnets) {
        if (subnet.prefix < 0 || subnet.prefix > 32)
            std::abort();
        const uint32_t hostBits = subnet.prefix == 0 ? ~0u : ~(~0u << (32 - subnet.prefix));
        if ((subnet.network & hostBits) != 0 || !allowListAllows(reading.subnets, subnet.network))
            std::abort();
    }
    const AllowListReading back = readAllowList(allowListText(reading.subnets));
    if (!back.ok() || back.subnets != reading.subnets)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As typed (UTF-8), and byte for byte as a settings file may hold it.
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
