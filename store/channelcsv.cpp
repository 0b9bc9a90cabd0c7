// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelcsv.h"

#include "channelrecord.h"
#include "frequencytext.h"
#include "tuning.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>

namespace {

// A text the operator's file held, inside a reason, cut short when it is long.
QString quoted(const QString &text)
{
    constexpr qsizetype kLongest = 24;
    return QLatin1Char('"') + (text.size() > kLongest ? text.left(kLongest) + QStringLiteral("...") : text) +
           QLatin1Char('"');
}

// libcsv's reading, with the line each record begins on: the text is handed over a line at a time, and every
// end of a record (a blank line's too) says that the next one begins on the line after.
struct CsvReading {
    CsvParse result;
    QStringList fields;
    // currentLine is the line being handed to libcsv, recordLine the one the record in progress
    // began on. They differ while a quoted field runs over several lines.
    int currentLine = 1;
    int recordLine = 1;
    // Records with bytes that are not UTF-8 are left out of result, by the line each begins on.
    bool recordBadText = false;
    QList<int> badTextLines;
};

// libcsv calls this at the end of each field, with the CsvReading that csvPass() handed over as
// state. One field that is not UTF-8 marks the whole record, which recordRead() then leaves out.
void fieldRead(void *data, size_t size, void *state)
{
    auto &reading = *static_cast<CsvReading *>(state);
    // The file's byte order mark is skipped before the reading; one that begins a field is the field's text. A
    // field that ends inside a character is no UTF-8: it is refused, not cut short.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(static_cast<const char *>(data), data ? qsizetype(size) : 0));
    if (decoder.hasError())
        reading.recordBadText = true;
    reading.fields << std::move(text);
}

// libcsv calls this at each line end outside quotes, and from csv_fini() for a last record without
// one. After CR LF it runs twice: the LF brings a record without fields, which counts as blank and
// sets recordLine to the same number again.
void recordRead(int, void *state)
{
    auto &reading = *static_cast<CsvReading *>(state);
    // A record of empty fields is a blank row a spreadsheet left at the end.
    const bool blank = std::all_of(reading.fields.cbegin(), reading.fields.cend(),
                                   [](const QString &field) { return field.trimmed().isEmpty(); });
    if (reading.recordBadText)
        reading.badTextLines << reading.recordLine;
    else if (!blank)
        reading.result.records << CsvRecord{reading.recordLine, reading.fields};
    reading.recordBadText = false;
    reading.fields.clear();
    reading.recordLine = reading.currentLine + 1;
}

// RFC 4180 keeps the blanks around a field as part of it.
int noSpace(unsigned char)
{
    // Tells libcsv that no byte is a blank to strip. A blank between a quote and the delimiter is
    // then ordinary text, so under CSV_STRICT the quote is refused as out of place.
    return 0;
}

CsvParse refused(int line, const QString &reason)
{
    CsvParse parse;
    parse.errorLine = line;
    parse.error = reason;
    return parse;
}

// The columns of a header, by name without regard to case; -1 for a column it lacks.
int column(const QStringList &header, const char *name)
{
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// One to three digits are 0 to 999 by themselves, so no range check follows. "007" reads as 7;
// "1000", "-1" and an empty text are refused.
std::optional<int> channelNumber(const QString &text)
{
    static const QRegularExpression kNumber(QStringLiteral("^\\d{1,3}$"));
    const QString trimmed = text.trimmed();
    if (!kNumber.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

// Padding the remainder to six places keeps the value right: 7005000 splits into 7 and 5000 and
// gives 7.005000, where plain joining would give 7.5000.
QString megahertz(int32_t hz)
{
    return QStringLiteral("%1.%2").arg(hz / 1000000).arg(hz % 1000000, 6, 10, QLatin1Char('0'));
}

// A frequency in megahertz as the channel editor writes it: digits, and a point with up to six after it (more
// only when they are zeros). Any frequency a channel's record can hold reads.
FrequencyReading readMegahertz(const QString &text)
{
    static const QRegularExpression kMegahertz(QStringLiteral("^(\\d{1,3})(?:\\.(\\d+))?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = kMegahertz.match(trimmed);
    if (!match.hasMatch())
        return {std::nullopt,
                QCoreApplication::translate("ChannelCsv", "%1 is not a frequency in MHz").arg(quoted(trimmed))};
    const QString fraction = match.captured(2);
    // "7.1000000" passes, as its seventh digit is a zero; "7.1234567" is refused. readFrequency()
    // is called here for the wording of its error alone.
    if (fraction.size() > 6 && fraction.mid(6).count(QLatin1Char('0')) != fraction.size() - 6)
        return {std::nullopt, readFrequency(trimmed + QStringLiteral(" MHz")).error};
    // The fraction is filled with zeros on the right to whole hertz: "7.1" gives 7 * 1000000 +
    // 100000 = 7100000, and "14" adds 0. The largest, 999.999999, is 999999999 and fits 32 bits.
    return {match.captured(1).toInt() * 1000000 + fraction.left(6).leftJustified(6, QLatin1Char('0')).toInt(),
            QString()};
}

FrequencyReading hertzReading(const QString &text)
{
    if (const std::optional<int32_t> hz = readRecordHertz(text))
        return {hz, QString()};
    return {std::nullopt,
            QCoreApplication::translate("ChannelCsv", "%1 is not a frequency in hertz").arg(quoted(text.trimmed()))};
}

// Starts a fresh result, so the rows read before the refused line are not handed out: a channel
// file is read whole or not at all.
ChannelCsvRead channelCsvRefused(int line, const QString &reason)
{
    ChannelCsvRead read;
    read.errorLine = line;
    read.error = reason;
    return read;
}

QString fieldCountText(qsizetype fields, qsizetype headerFields)
{
    return QCoreApplication::translate("ChannelCsv", "%1 fields where the header has %2").arg(fields).arg(headerFields);
}

// One reading of a text from its start up to its end or the first place libcsv refuses: the records read
// before it, those with text that is not UTF-8, and the refusal with its line. Lines are counted from
// firstLine.
struct CsvPass {
    CsvReading reading;
    bool refused = false;
};

// Feeds libcsv line by line, so that currentLine is right whenever a callback runs; the parser
// keeps its state between the calls, which lets a quoted field continue on the next line. A
// refusal keeps the records completed before it, for parseCsvSkipping().
CsvPass csvPass(QByteArrayView text, char delimiter, int firstLine)
{
    CsvPass pass;
    CsvReading &reading = pass.reading;
    reading.currentLine = firstLine;
    reading.recordLine = firstLine;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
        reading.result = refused(firstLine, QCoreApplication::translate("ChannelCsv", "out of memory"));
        pass.refused = true;
        return pass;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&parser, noSpace);
    QByteArrayView rest = text;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end + 1);
        rest = rest.sliced(line.size());
        // libcsv stops at the byte it refuses, so a count short of the line's length is the sign
        // of an error.
        if (csv_parse(&parser, line.data(), size_t(line.size()), fieldRead, recordRead, &reading) !=
            size_t(line.size())) {
            // refused() builds a result without records, so they are set aside here and put back
            // below.
            const QList<CsvRecord> records = reading.result.records;
            reading.result =
                refused(reading.currentLine, QCoreApplication::translate("ChannelCsv", "a quote out of place"));
            reading.result.records = records;
            pass.refused = true;
            break;
        }
        // Only after the line is parsed, because recordRead() counts from the line in progress.
        ++reading.currentLine;
    }
    if (!pass.refused && csv_fini(&parser, fieldRead, recordRead, &reading) != 0) {
        const QList<CsvRecord> records = reading.result.records;
        reading.result =
            refused(reading.recordLine, QCoreApplication::translate("ChannelCsv", "a quoted field that does not end"));
        reading.result.records = records;
        pass.refused = true;
    }
    csv_free(&parser);
    return pass;
}

// The view points into text, which must outlive it; both callers hold the text for the whole
// reading.
QByteArrayView withoutByteOrderMark(const QByteArray &text)
{
    QByteArrayView rest(text);
    return rest.startsWith("\xEF\xBB\xBF") ? rest.sliced(3) : rest;
}

QString notUtf8Text()
{
    return QCoreApplication::translate("ChannelCsv", "bytes that are not UTF-8 text");
}

} // namespace

// All or nothing: one refused place gives a result without records. A quote error is told before
// bytes that are not UTF-8, even when those stand on an earlier line.
CsvParse parseCsv(const QByteArray &text, char delimiter)
{
    const CsvPass pass = csvPass(withoutByteOrderMark(text), delimiter, 1);
    if (pass.refused)
        return refused(pass.reading.result.errorLine, pass.reading.result.error);
    if (!pass.reading.badTextLines.isEmpty())
        return refused(pass.reading.badTextLines.first(), notUtf8Text());
    return pass.reading.result;
}

CsvSalvage parseCsvSkipping(const QByteArray &text, char delimiter)
{
    CsvSalvage salvage;
    QByteArrayView rest = withoutByteOrderMark(text);
    int firstLine = 1;
    for (;;) {
        const CsvPass pass = csvPass(rest, delimiter, firstLine);
        // The records of a pass come in line order, and so do the places it refused.
        QList<CsvSkip> skipped;
        for (int line : pass.reading.badTextLines)
            skipped << CsvSkip{line, notUtf8Text()};
        if (pass.refused)
            skipped << CsvSkip{pass.reading.result.errorLine, pass.reading.result.error};
        salvage.records += pass.reading.result.records;
        salvage.skipped += skipped;
        if (!pass.refused)
            break;
        // Reading goes on with the line after the one refused.
        const int errorLine = pass.reading.result.errorLine;
        qsizetype at = 0;
        for (int line = firstLine; line <= errorLine && at >= 0; ++line) {
            const qsizetype end = rest.indexOf('\n', at);
            at = end < 0 ? -1 : end + 1;
        }
        if (at < 0 || at >= rest.size())
            break;
        rest = rest.sliced(at);
        firstLine = errorLine + 1;
    }
    std::stable_sort(salvage.skipped.begin(), salvage.skipped.end(),
                     [](const CsvSkip &a, const CsvSkip &b) { return a.line < b.line; });
    return salvage;
}

// Quotes only the fields that need it and doubles the quotes inside: a"b becomes "a""b". Blanks
// around a field need no quotes, as csvPass() keeps them.
QByteArray csvRecord(const QStringList &fields, char delimiter, const char *lineEnd)
{
    QByteArray record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += delimiter;
        QByteArray field = fields[i].toUtf8();
        // A field that begins with U+FEFF is quoted, so that at the start of a file it is not taken for the
        // byte order mark.
        if (field.contains(delimiter) || field.contains('"') || field.contains('\r') || field.contains('\n') ||
            field.startsWith("\xEF\xBB\xBF"))
            field = '"' + field.replace('"', "\"\"") + '"';
        record += field;
    }
    return record + lineEnd;
}

QStringList ownChannelColumns()
{
    return {QStringLiteral("Channel"), QStringLiteral("Frequency (Hz)"), QStringLiteral("Label"),
            QStringLiteral("Notes")};
}

// The names stand in the order in which writeChannelEditorCsv() lists its fields. Reading refuses
// a record whose field count differs from the header's, so a new column has to be added in both
// places.
QStringList channelEditorColumns()
{
    return QStringLiteral("Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
                          "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE")
        .split(QLatin1Char(','));
}

// Nine digits at most, so the value fits 32 bits and toInt() cannot overflow. Leading zeros are
// accepted, "07100000" being 7100000, and so is 0.
std::optional<int32_t> readRecordHertz(const QString &text)
{
    static const QRegularExpression kDigits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!kDigits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

// Reads the band edges. Only plain digits pass the pattern, so a text with a unit of its own is
// refused before " Hz" is added. Ten digits may exceed 32 bits; the conversion is left to
// readFrequency().
HertzReading readHertz(const QString &text)
{
    static const QRegularExpression kDigits(QStringLiteral("^\\d{1,10}$"));
    const QString trimmed = text.trimmed();
    if (!kDigits.match(trimmed).hasMatch())
        return {std::nullopt,
                QCoreApplication::translate("ChannelCsv", "%1 is not a frequency in hertz").arg(quoted(trimmed))};
    const FrequencyReading reading = readFrequency(trimmed + QStringLiteral(" Hz"));
    return {reading.hz, reading.error};
}

ChannelCsvRead readChannelCsv(const QByteArray &text)
{
    const CsvParse parse = parseCsv(text);
    if (!parse.ok())
        return channelCsvRefused(parse.errorLine, parse.error);
    if (parse.records.isEmpty())
        return channelCsvRefused(1, QCoreApplication::translate("ChannelCsv", "no header naming the columns"));
    const CsvRecord &header = parse.records.first();
    ChannelCsvRead read;
    int channelColumn = -1, frequencyColumn = -1, labelColumn = -1, notesColumn = -1;
    // Location and Frequency are looked for first, so a header with the columns of both layouts is
    // read as the channel editor's. The label and notes columns may be missing and then stay -1.
    if (column(header.fields, "Location") >= 0 && column(header.fields, "Frequency") >= 0) {
        read.layout = ChannelCsvLayout::ChannelEditor;
        channelColumn = column(header.fields, "Location");
        frequencyColumn = column(header.fields, "Frequency");
        labelColumn = column(header.fields, "Name");
        notesColumn = column(header.fields, "Comment");
    } else if (column(header.fields, "Channel") >= 0 && column(header.fields, "Frequency (Hz)") >= 0) {
        read.layout = ChannelCsvLayout::Own;
        channelColumn = column(header.fields, "Channel");
        frequencyColumn = column(header.fields, "Frequency (Hz)");
        labelColumn = column(header.fields, "Label");
        notesColumn = column(header.fields, "Notes");
    } else {
        return channelCsvRefused(header.line,
                                 QCoreApplication::translate("ChannelCsv",
                                                             "the header names neither Channel and Frequency (Hz) nor "
                                                             "Location and Frequency"));
    }
    // Lets the caller tell a file without the column from one whose fields are empty.
    read.hasLabels = labelColumn >= 0;
    read.hasNotes = notesColumn >= 0;
    QHash<int, int> lineOfChannel;
    for (const CsvRecord &record : parse.records.sliced(1)) {
        // Must come before the fields are indexed by the header's column numbers.
        if (record.fields.size() != header.fields.size())
            return channelCsvRefused(record.line, fieldCountText(record.fields.size(), header.fields.size()));
        const QString channelText = record.fields[channelColumn];
        const std::optional<int> channel = channelNumber(channelText);
        if (!channel)
            return channelCsvRefused(
                record.line, QCoreApplication::translate("ChannelCsv", "%1 is not a channel number from 0 to 999")
                                 .arg(quoted(channelText.trimmed())));
        if (const auto first = lineOfChannel.constFind(*channel); first != lineOfChannel.cend())
            return channelCsvRefused(
                record.line, QCoreApplication::translate("ChannelCsv", "channel %1 is given twice, first on line %2")
                                 .arg(*channel)
                                 .arg(*first));
        lineOfChannel.insert(*channel, record.line);
        ChannelRow row;
        row.channel = *channel;
        row.line = record.line;
        const QString frequencyText = record.fields[frequencyColumn].trimmed();
        // An empty frequency leaves hz unset, the form in which writeOwnChannelCsv() writes a
        // channel without one; the row is kept with its label and notes.
        if (!frequencyText.isEmpty()) {
            // The layout decides the unit: 7100000 in the program's own file is 7.100000 in the
            // channel editor's.
            const FrequencyReading frequency =
                read.layout == ChannelCsvLayout::Own ? hertzReading(frequencyText) : readMegahertz(frequencyText);
            if (!frequency.hz)
                return channelCsvRefused(record.line, frequency.error);
            row.hz = frequency.hz;
        }
        if (labelColumn >= 0)
            row.label = record.fields[labelColumn];
        if (notesColumn >= 0)
            row.notes = record.fields[notesColumn];
        read.rows << row;
    }
    return read;
}

QByteArray writeOwnChannelCsv(const QList<ChannelRow> &rows)
{
    QByteArray file = csvRecord(ownChannelColumns());
    for (const ChannelRow &row : rows)
        file += csvRecord(
            {QString::number(row.channel), row.hz ? QString::number(*row.hz) : QString(), row.label, row.notes});
    return file;
}

QByteArray writeChannelEditorCsv(const QList<ChannelRow> &rows, const QList<Band> &bands)
{
    QByteArray file = csvRecord(channelEditorColumns());
    for (const ChannelRow &row : rows) {
        // Channels without a frequency are left out, so their labels and notes do not reach this
        // file, unlike the one from writeOwnChannelCsv().
        if (!row.hz)
            continue;
        const std::optional<Band> band = bandOf(*row.hz, bands);
        // kModeOutsideBands steps in both for a frequency outside the bands and for a band whose
        // mode is empty.
        const QString mode = band && !band->mode.isEmpty() ? band->mode : QString::fromLatin1(kModeOutsideBands);
        // A plain simplex memory: no shift, no tone (the tone fields keep their defaults), 5 kHz steps.
        file += csvRecord({QString::number(row.channel),
                           row.label,
                           megahertz(*row.hz),
                           QString(),
                           QStringLiteral("0.000000"),
                           QString(),
                           QStringLiteral("88.5"),
                           QStringLiteral("88.5"),
                           QStringLiteral("023"),
                           QStringLiteral("NN"),
                           QStringLiteral("023"),
                           QStringLiteral("Tone->Tone"),
                           mode,
                           QStringLiteral("5.00"),
                           QString(),
                           QString(),
                           row.notes,
                           QString(),
                           QString(),
                           QString(),
                           QString()});
    }
    return file;
}

BandCsvRead readBandCsv(const QByteArray &text)
{
    BandCsvRead read;
    const CsvParse parse = parseCsv(text);
    if (!parse.ok()) {
        read.errorLine = parse.errorLine;
        read.error = parse.error;
        return read;
    }
    const QStringList expected{QStringLiteral("Band"), QStringLiteral("From (Hz)"), QStringLiteral("To (Hz)"),
                               QStringLiteral("Mode")};
    // The columns may come in another order and case. Four fields in which four different names
    // are found leave no room for an extra or repeated column. isEmpty() is tested first because
    // first() needs a record.
    if (parse.records.isEmpty() || parse.records.first().fields.size() != expected.size() ||
        std::any_of(expected.cbegin(), expected.cend(),
                    [&](const QString &name) { return column(parse.records.first().fields, qPrintable(name)) < 0; })) {
        read.errorLine = parse.records.isEmpty() ? 1 : parse.records.first().line;
        read.error = QCoreApplication::translate("ChannelCsv", "the header is not Band, From (Hz), To (Hz), Mode");
        return read;
    }
    const QStringList &header = parse.records.first().fields;
    for (const CsvRecord &record : parse.records.sliced(1)) {
        // Clears the bands already read, so that a refused file hands out none, and returns a copy
        // of read for the loop to return.
        const auto refuse = [&](const QString &reason) {
            read.bands.clear();
            read.errorLine = record.line;
            read.error = reason;
            return read;
        };
        if (record.fields.size() != header.size())
            return refuse(fieldCountText(record.fields.size(), header.size()));
        const HertzReading from = readHertz(record.fields[column(header, "From (Hz)")]);
        const HertzReading to = readHertz(record.fields[column(header, "To (Hz)")]);
        if (!from.hz || !to.hz)
            return refuse(from.hz ? to.error : from.error);
        // Equal edges pass; only an upper edge below the lower one is refused.
        if (*to.hz < *from.hz)
            return refuse(QCoreApplication::translate("ChannelCsv", "the band ends before it begins"));
        read.bands << Band{record.fields[column(header, "Band")].trimmed(), *from.hz, *to.hz,
                           record.fields[column(header, "Mode")].trimmed()};
    }
    return read;
}

QByteArray writeBandCsv(const QList<Band> &bands)
{
    // The header has to stay the one readBandCsv() expects, and the edges are written as plain
    // digits, the form readHertz() takes.
    QByteArray file = csvRecord(
        {QStringLiteral("Band"), QStringLiteral("From (Hz)"), QStringLiteral("To (Hz)"), QStringLiteral("Mode")});
    for (const Band &band : bands)
        file += csvRecord({band.name, QString::number(band.fromHz), QString::number(band.toHz), band.mode});
    return file;
}
