// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bandplan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Comma-separated values as RFC 4180 has them (libcsv does the reading), in UTF-8: the channel table's files,
// its clipboard rows (tab-separated, as spreadsheets copy them), the labels and the band table.

// One record and the line of the text it begins on, from 1.
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

// The records of a text, or the first reason to refuse it and its line.
struct CsvParse {
    QList<CsvRecord> records;
    int errorLine = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads every record; blank lines are no records. A UTF-8 byte order mark at the start is skipped. Refused: a
// quote inside an unquoted field, a character after a closing quote, a quoted field that does not end, a
// byte sequence that is not UTF-8.
CsvParse parseCsv(const QByteArray &text, char delimiter = ',');
// A record left out of a reading, by the line it begins on, and why.
struct CsvSkip {
    int line = 0;
    QString reason;

    bool operator==(const CsvSkip &) const = default;
};
// What can be read of a text: a record that breaks the rules above is left out with its line and why (a quote
// out of place, a quoted field that does not end, text that is not UTF-8), and the reading goes on with the
// line after the one refused.
struct CsvSalvage {
    QList<CsvRecord> records;
    QList<CsvSkip> skipped;
};
CsvSalvage parseCsvSkipping(const QByteArray &text, char delimiter = ',');
// One record: a field that holds the delimiter, a quote, a CR or a LF, or begins with U+FEFF, is quoted, its quotes
// doubled; the line ends in CR LF as RFC 4180 writes it, or in LF alone for the clipboard.
QByteArray csvRecord(const QStringList &fields, char delimiter = ',', const char *lineEnd = "\r\n");

// A channel as the table's files and its clipboard carry it: the number, its frequency (none: empty or not
// known), its label and notes. line is where a file gave it.
struct ChannelRow {
    int channel = 0;
    std::optional<int32_t> hz;
    QString label;
    QString notes;
    int line = 0;

    bool operator==(const ChannelRow &) const = default;
};

// The two layouts the table reads and writes: its own (Channel, Frequency (Hz), Label, Notes) and the
// generic one of the most used channel editor (Location, Name, Frequency in MHz, ... Comment).
enum class ChannelCsvLayout { Own, ChannelEditor };

struct ChannelCsvRead {
    QList<ChannelRow> rows;
    ChannelCsvLayout layout = ChannelCsvLayout::Own;
    // The header has a column for the label (Label, Name) and for the notes (Notes, Comment).
    bool hasLabels = false;
    bool hasNotes = false;
    int errorLine = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads a file of either layout, told apart by its header. Refused with the line and why: a header of neither
// layout, a line with another number of fields than the header, a channel number outside 0 to 999, a channel
// given twice, a frequency that is not one or lies beyond what a channel's record can hold (999,999,999 Hz;
// whether it can be written is the table's to say). A frequency left empty is a row without one (its label and
// notes still count).
ChannelCsvRead readChannelCsv(const QByteArray &text);

// The table's own layout, one line per row in the order given, header first.
QByteArray writeOwnChannelCsv(const QList<ChannelRow> &rows);
// The channel editor's layout. Its columns beyond Location, Name, Frequency and Comment carry what that
// editor writes for a plain simplex memory; the mode is the band's (bands), or kModeOutsideBands. Rows
// without a frequency are left out: the editor has no empty memory with a number.
QByteArray writeChannelEditorCsv(const QList<ChannelRow> &rows, const QList<Band> &bands);
// The header of the channel editor's layout, in its order.
QStringList channelEditorColumns();
// The header of the table's own layout; the clipboard uses it too.
QStringList ownChannelColumns();

// The band table as its file keeps it: Band, From (Hz), To (Hz), Mode. Refused with the line and why.
struct BandCsvRead {
    QList<Band> bands;
    int errorLine = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
BandCsvRead readBandCsv(const QByteArray &text);
QByteArray writeBandCsv(const QList<Band> &bands);

// A frequency in hertz as the own layout writes it: digits only; the reason when the text is none or lies
// outside the VFO's range.
struct HertzReading {
    std::optional<int32_t> hz;
    QString error;
};
HertzReading readHertz(const QString &text);
// A frequency in hertz as a channel's record can hold it: one to nine digits, blanks around them ignored.
std::optional<int32_t> readRecordHertz(const QString &text);
