// SPDX-License-Identifier: GPL-3.0-or-later
// The draft of unwritten channel changes over any file content: the reader never fails whole, every change it
// keeps is a channel 0 to 999 named once with a frequency of up to nine digits, and what it keeps is written and
// read back unchanged.
#include "channeldraft.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const DraftReading reading = readChannelDraft(text);
    QSet<int> seen;
    for (const DraftChange &change : reading.changes) {
        if (change.channel < 0 || change.channel > 999 || change.hz < 0 || change.hz > 999999999 ||
            seen.contains(change.channel) || (change.record && change.record->isEmpty()))
            std::abort();
        seen.insert(change.channel);
    }
    const DraftReading again = readChannelDraft(writeChannelDraft(reading.changes));
    if (again.changes != reading.changes || !again.skipped.isEmpty())
        std::abort();
    return 0;
}
