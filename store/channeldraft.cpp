// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeldraft.h"

#include "channelcsv.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

namespace {

// A channel number in a draft runs from 0 to kChannels - 1, and the same bound is checked again
// after the digits have been read.
constexpr int kChannels = 1000;
constexpr int32_t kHighestHertz = 999999999;

// The reason arrives as untranslated source text and is looked up here, so a caller passes a
// literal marked with QT_TRANSLATE_NOOP in the same "ChannelDraft" context.
QString skippedLine(int line, const char *why)
{
    return QCoreApplication::translate("ChannelDraft", "line %1: %2")
        .arg(line)
        .arg(QCoreApplication::translate("ChannelDraft", why));
}

QStringList draftColumns()
{
    return {QStringLiteral("Channel"), QStringLiteral("Frequency (Hz)"), QStringLiteral("Record")};
}

// Takes plain ASCII digits only, which rules out the signs and blanks toInt would let through. The
// callers' limit of nine digits keeps the value at 999999999 or below, so toInt cannot overflow;
// "007" gives 7.
std::optional<int> digitsValue(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return text.toInt();
}

} // namespace

QByteArray writeChannelDraft(const QList<DraftChange> &changes)
{
    QByteArray text = csvRecord(draftColumns());
    // Latin-1 maps each byte of the record to one character of the same value, so the reader gets
    // the same bytes back with toLatin1. A change without a record is written as an empty third
    // field.
    for (const DraftChange &change : changes)
        text += csvRecord({QString::number(change.channel), QString::number(change.hz),
                           change.record ? QString::fromLatin1(*change.record) : QString()});
    return text;
}

DraftReading readChannelDraft(const QByteArray &text)
{
    DraftReading reading;
    const CsvSalvage parse = parseCsvSkipping(text);
    // What the CSV reading left out is listed first; the rows refused below follow it, so the list
    // is not in line order throughout.
    for (const CsvSkip &skip : parse.skipped)
        reading.skipped << QCoreApplication::translate("ChannelDraft", "line %1: %2").arg(skip.line).arg(skip.reason);
    QSet<int> seen;
    for (const CsvRecord &record : parse.records) {
        // The header is passed over wherever it stands and is not reported; a draft without one is
        // read just the same.
        if (record.fields == draftColumns())
            continue;
        const auto skip = [&](const char *why) { reading.skipped << skippedLine(record.line, why); };
        if (record.fields.size() != 3) {
            skip(QT_TRANSLATE_NOOP("ChannelDraft", "not three fields"));
            continue;
        }
        const std::optional<int> channel = digitsValue(record.fields[0], 3);
        const std::optional<int> hz = digitsValue(record.fields[1], 9);
        if (!channel || *channel >= kChannels) {
            skip(QT_TRANSLATE_NOOP("ChannelDraft", "not a channel from 0 to 999"));
            continue;
        }
        if (!hz || *hz > kHighestHertz) {
            skip(QT_TRANSLATE_NOOP("ChannelDraft", "not a frequency in hertz"));
            continue;
        }
        // A record is the encoder's bytes: anything outside Latin-1 did not come from it.
        const QString &recordText = record.fields[2];
        // This must be settled before toLatin1 below, which has no byte for a character above
        // U+00FF and would change the record.
        bool latin1 = true;
        for (const QChar c : recordText)
            latin1 = latin1 && c.unicode() < 0x100;
        if (!latin1) {
            skip(QT_TRANSLATE_NOOP("ChannelDraft", "a record the encoder cannot have given"));
            continue;
        }
        // The first good row of a channel wins. Only accepted rows enter the set, so "5,x," is
        // skipped and a later "5,145500000," still counts.
        if (seen.contains(*channel)) {
            skip(QT_TRANSLATE_NOOP("ChannelDraft", "the channel is named again"));
            continue;
        }
        seen.insert(*channel);
        // An empty third field turns back into no record, the counterpart of what
        // writeChannelDraft puts out.
        reading.changes << DraftChange{
            *channel, *hz, recordText.isEmpty() ? std::nullopt : std::optional<QByteArray>(recordText.toLatin1())};
    }
    return reading;
}
