// SPDX-License-Identifier: GPL-3.0-or-later
// A saved link trace read back from any bytes. Every event read is written as its line again and reads back
// the same; a line that stops the reading is named within the text; the escapes go both ways.
#include "linktrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    int badLine = 0;
    const std::vector<LinkEvent> events = parseLinkTrace(bytes, &badLine);
    if (badLine < 0 || badLine > bytes.count('\n') + 1)
        std::abort();
    QByteArray written;
    for (const LinkEvent &event : events) {
        const QByteArray line = formatLinkEvent(event);
        const std::optional<LinkEvent> back = parseLinkEvent(line);
        if (!back || !(*back == event))
            std::abort();
        written += line + '\n';
    }
    int writtenBadLine = 0;
    if (parseLinkTrace(written, &writtenBadLine) != events || writtenBadLine != 0)
        std::abort();

    // One line as it is.
    if (const std::optional<LinkEvent> event = parseLinkEvent(bytes)) {
        const std::optional<LinkEvent> back = parseLinkEvent(formatLinkEvent(*event));
        if (!back || !(*back == *event))
            std::abort();
    }

    // The escapes: any bytes escape into text that reads back to them. Text that reads holds only printable
    // ASCII (a byte may also be given as \xNN where the writer writes it as itself), and what it reads as
    // escapes and reads back the same.
    const std::optional<QByteArray> unescaped = unescapeLinkBytes(escapeLinkBytes(bytes));
    if (!unescaped || *unescaped != bytes)
        std::abort();
    if (const std::optional<QByteArray> read = unescapeLinkBytes(bytes)) {
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return c < 0x20 || c > 0x7e; }))
            std::abort();
        if (unescapeLinkBytes(escapeLinkBytes(*read)) != read)
            std::abort();
    }
    return 0;
}
