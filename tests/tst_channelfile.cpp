// SPDX-License-Identifier: GPL-3.0-or-later
// The channel file's pure pieces: reply reduction, labels, the restore's line reader and the status texts, and
// how the channel table reads a record.
#include "channelfile.h"
#include "channellabels.h"
#include "channelrecord.h"
#include "encoderrequests.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Position and value agree here: the byte at index n has the value n, for all 256 values.
// byteRange() relies on that.
QByteArray allByteValues()
{
    QByteArray bytes;
    // The counter is an int because an eight-bit one would wrap before it reached 256 and the loop
    // would not end.
    for (int value = 0; value < 256; ++value)
        bytes += char(value);
    return bytes;
}

// Both ends are included: byteRange(11, 12) takes mid(11, 2), the two bytes 11 and 12. The slice
// works only because allByteValues() holds the values in rising order from 0.
QByteArray byteRange(int first, int last)
{
    return allByteValues().mid(first, last - first + 1);
}

// Drains the device, which must already be open, through a reader with its default length limit. A
// read failure becomes one more entry in the list, so that a comparison with the expected lines
// fails and shows the message instead of just a shorter list.
QList<QByteArray> readAllLines(QIODevice &device)
{
    ChannelLineReader reader(device);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.readLine(line))
        lines << line;
    // readLine() returns false both at the end of the data and on a failure. Only hasError() tells
    // the two apart.
    if (reader.hasError())
        lines << "<error: " + reader.errorString().toUtf8() + ">";
    return lines;
}

// Lines of 15 printable bytes and LF, enough of them to fill the size given.
QByteArray channelLines(qsizetype size)
{
    QByteArray lines;
    // Whole lines of 16 bytes are added, so the result has exactly the size asked for only when
    // that is a multiple of 16; otherwise it runs over. 1 MiB is 1048576 / 16 = 65536 lines, the
    // count checkChannelFile_data() expects.
    while (lines.size() < size)
        lines += "000,07100000 ab\n";
    return lines;
}

// A missing frequency is std::nullopt, which is not the same as a frequency of 0. The line is the
// one in the file, counted from 1, where the row begins; rows that were not read from a file keep
// 0.
ChannelRow labelRow(int channel, std::optional<int32_t> hz, const QString &label, const QString &notes = QString(),
                    int line = 0)
{
    return ChannelRow{channel, hz, label, notes, line};
}

const QByteArray kLabelsHeader = "Channel,Frequency (Hz),Label,Notes\r\n";

} // namespace

// The test tables carry their values through Qt's meta-type system, and this makes the enum known
// to it for addColumn() and QFETCH. It stands outside the unnamed namespace because it specialises
// a template of Qt's.
Q_DECLARE_METATYPE(ChannelFileFault)
Q_DECLARE_METATYPE(ChannelRecordKind)

class TestChannelFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data runs first and fills a table, then
    // its partner runs once for each row. A pair has to be renamed together, or the test loses its
    // table.
    void reduction_data();
    void reduction();
    void recordLayouts_data();
    void recordLayouts();
    void labelsRead_data();
    void labelsRead();
    void labelsMerged_data();
    void labelsMerged();
    void label_data();
    void label();
    void emptyChannelLine_data();
    void emptyChannelLine();
    void readArgument();
    void lineReader_data();
    void lineReader();
    void lineReaderReportsReadError();
    void lineReaderRefusesOverlongLine();
    void checkChannelFile_data();
    void checkChannelFile();
    void openRegularChannelFile_data();
    void openRegularChannelFile();
    void statusTexts_data();
    void statusTexts();
};

// The rows together pin one rule: if there is an opening bracket, the character before the first
// one is removed, and then the first four characters are dropped. "M012[EMPTY]" becomes
// "M01[EMPTY]" and then "EMPTY]". A reply that has four characters or fewer left gives an empty
// line.
void TestChannelFile::reduction_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no bracket drops four") << QByteArray("M012 14074000 U 1") << QByteArray(" 14074000 U 1");
    QTest::newRow("bracket as fifth character") << QByteArray("M012[EMPTY]") << QByteArray("EMPTY]");
    QTest::newRow("bracket later loses the character before it")
        << QByteArray("M012 CH [EMPTY]") << QByteArray(" CH[EMPTY]");
    // With no character before the bracket nothing is removed, and the bracket itself is among the
    // four dropped: "[abc" goes and "def" stays.
    QTest::newRow("bracket first removes nothing before it") << QByteArray("[abcdef") << QByteArray("def");
    QTest::newRow("bracket second") << QByteArray("a[bcdefg") << QByteArray("efg");
    // Only the first bracket counts: "abcd[x[y" loses the d, then "abc[" is dropped. Working from
    // the last bracket would give "[[y".
    QTest::newRow("two brackets keep the second") << QByteArray("abcd[x[y") << QByteArray("x[y");
    QTest::newRow("four characters") << QByteArray("M012") << QByteArray();
    QTest::newRow("three characters") << QByteArray("M01") << QByteArray();
    QTest::newRow("five characters ending in bracket") << QByteArray("abcd[") << QByteArray();
    QTest::newRow("five characters") << QByteArray("abcde") << QByteArray("e");
    QTest::newRow("empty reply of a silent encoder") << QByteArray() << QByteArray();
    QTest::newRow("only a bracket") << QByteArray("[") << QByteArray();
    // The lengths are given because the literals hold a NUL, where a plain C string would end.
    // Seven bytes go in, and the last three come out unchanged.
    QTest::newRow("binary kept") << QByteArray("abcd\0\x1A\xFF", 7) << QByteArray("\0\x1A\xFF", 3);
}

void TestChannelFile::reduction()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, line);
    QCOMPARE(reduceChannelReply(reply), line);
}

// A reduced record reads as a frequency only if it is the asked channel in three digits, one
// separator (comma, blank or colon) and one to nine digits, with nothing after them. "MEM
// 012,14074000" reduces to "012,14074000" and passes. Both other kinds report 0 Hz.
void TestChannelFile::recordLayouts_data()
{
    // The encoder's whole answer to "M" n "-", reduced as the backup keeps it, then read for the channel.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("channel");
    QTest::addColumn<ChannelRecordKind>("kind");
    QTest::addColumn<int>("hz");
    const auto frequency = ChannelRecordKind::Frequency;
    const auto other = ChannelRecordKind::Other;
    const auto empty = ChannelRecordKind::Empty;
    QTest::newRow("comma, as the simulator answers") << QByteArray("MEM 012,14074000") << 12 << frequency << 14074000;
    QTest::newRow("blank") << QByteArray("MEM:012 14074000") << 12 << frequency << 14074000;
    QTest::newRow("colon") << QByteArray("MEM:012:14074000") << 12 << frequency << 14074000;
    QTest::newRow("nine digits with leading zeros") << QByteArray("MEM 012,000014074") << 12 << frequency << 14074;
    // Zero is a frequency that was read, so callers have to go by the kind and not by hz to learn
    // whether the channel held one.
    QTest::newRow("one digit") << QByteArray("MEM 012,0") << 12 << frequency << 0;
    QTest::newRow("outside the VFO's range") << QByteArray("MEM 012,50313000") << 12 << frequency << 50313000;
    QTest::newRow("nine nines") << QByteArray("MEM 999,999999999") << 999 << frequency << 999999999;
    // The count of digits decides, not the value: 1234567890 would still fit 32 signed bits. Nine
    // digits give at most 999999999, so no accepted number can overflow.
    QTest::newRow("ten digits") << QByteArray("MEM 012,1234567890") << 12 << other << 0;
    QTest::newRow("another channel's number") << QByteArray("MEM 013,14074000") << 12 << other << 0;
    QTest::newRow("semicolon") << QByteArray("MEM 012;14074000") << 12 << other << 0;
    QTest::newRow("two separators") << QByteArray("MEM 012,,14074000") << 12 << other << 0;
    QTest::newRow("separator and blank") << QByteArray("MEM 012, 14074000") << 12 << other << 0;
    QTest::newRow("trailing blank") << QByteArray("MEM 012,14074000 ") << 12 << other << 0;
    QTest::newRow("trailing mode") << QByteArray("MEM 012 14074000 U") << 12 << other << 0;
    QTest::newRow("minus sign") << QByteArray("MEM 012,-14074000") << 12 << other << 0;
    QTest::newRow("plus sign") << QByteArray("MEM 012,+14074000") << 12 << other << 0;
    QTest::newRow("no digits") << QByteArray("MEM 012,") << 12 << other << 0;
    // After the three digits 012 comes a 1 where a separator has to stand, so the digits are not
    // split by guesswork.
    QTest::newRow("no separator") << QByteArray("MEM 01214074000") << 12 << other << 0;
    QTest::newRow("two-digit number") << QByteArray("MEM 12,14074000") << 12 << other << 0;
    // The reduction takes away the comma before the bracket and then "MEM ", which leaves
    // "012[empty]": the channel number directly followed by a bracket.
    QTest::newRow("empty channel") << QByteArray("MEM 012,[empty]") << 12 << empty << 0;
    QTest::newRow("empty channel, blank layout") << QByteArray("MEM:012 [") << 12 << empty << 0;
    // The colon before the bracket goes, then "MEM[" is dropped, and no bytes are left. Without a
    // channel number the record cannot be matched to the channel, so it counts as Other and not as
    // Empty.
    QTest::newRow("a bracket, reduced to nothing") << QByteArray("MEM:[") << 12 << other << 0;
    QTest::newRow("silent encoder") << QByteArray() << 12 << other << 0;
}

void TestChannelFile::recordLayouts()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, channel);
    QFETCH(ChannelRecordKind, kind);
    QFETCH(int, hz);
    // The record comes from reduceChannelReply() and is not written out by hand, so the test also
    // holds the two functions to the same layout.
    const QByteArray record = reduceChannelReply(reply);
    const ChannelRecordReading reading = readChannelRecord(record, channel);
    QCOMPARE(reading.kind, kind);
    QCOMPARE(reading.hz, hz);
}

// Each case lists the rows that are kept and the ones that are skipped, a skipped one with its
// line and the reason. One bad row does not stop the reading, and the rows keep the order of the
// file.
void TestChannelFile::labelsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<ChannelRow>>("rows");
    QTest::addColumn<QList<CsvSkip>>("skipped");
    QTest::newRow("a label given where the channel holds 50.313 MHz")
        << kLabelsHeader + "5,50313000,6 m FT8,\r\n9,999999999,top,\r\n10,0,zero,\r\n"
        << QList<ChannelRow>{labelRow(5, 50313000, "6 m FT8", "", 2), labelRow(9, 999999999, "top", "", 3),
                             labelRow(10, 0, "zero", "", 4)}
        << QList<CsvSkip>{};
    QTest::newRow("bad and repeated rows left out, each named")
        << kLabelsHeader + "5,7100000,a,\r\nx,7100000,b,\r\n6,7O74000,c,\r\n5,7200000,d,\r\n7,1234567890,e,\r\n"
                           "8,,f,n\r\n9,7100000,g\r\n1000,7100000,h,\r\n-1,7100000,i,\r\n11,-7100000,j,\r\n"
        << QList<ChannelRow>{labelRow(5, 7100000, "a", "", 2), labelRow(8, std::nullopt, "f", "n", 7)}
        << QList<CsvSkip>{{3, "\"x\" is not a channel number from 0 to 999"},
                          {4, "\"7O74000\" is not a frequency in hertz"},
                          {5, "channel 5 is given twice, first on line 2"},
                          {6, "\"1234567890\" is not a frequency in hertz"},
                          {8, "3 fields where the header has 4"},
                          {9, "\"1000\" is not a channel number from 0 to 999"},
                          {10, "\"-1\" is not a channel number from 0 to 999"},
                          {11, "\"-7100000\" is not a frequency in hertz"}};
    QTest::newRow("a quote out of place, and reading goes on")
        << kLabelsHeader + "1,7100000,a\"b,\r\n2,7100000,ok,\r\n"
        << QList<ChannelRow>{labelRow(2, 7100000, "ok", "", 3)} << QList<CsvSkip>{{2, "a quote out of place"}};
    // The open quote takes in everything up to the end of the text, so nothing after it can be
    // read. The fault is reported on the line where the record begins, and the rows before it are
    // kept.
    QTest::newRow("a quoted field that does not end") << kLabelsHeader + "1,7100000,ok,\r\n2,7100000,\"open,\r\n"
                                                      << QList<ChannelRow>{labelRow(1, 7100000, "ok", "", 2)}
                                                      << QList<CsvSkip>{{3, "a quoted field that does not end"}};
    QTest::newRow("bytes that are not UTF-8")
        << kLabelsHeader + "1,7100000,\xff,\r\n2,7100000,ok,\r\n"
        << QList<ChannelRow>{labelRow(2, 7100000, "ok", "", 3)} << QList<CsvSkip>{{2, "bytes that are not UTF-8 text"}};
    // EF BB are the first two bytes of a three-byte UTF-8 sequence, and the comma cuts it short.
    // The row is refused whole instead of being kept with a replacement character.
    QTest::newRow("a label that ends inside a character")
        << kLabelsHeader + "1,7100000,ab\xEF\xBB,\r\n2,7100000,ok,\r\n"
        << QList<ChannelRow>{labelRow(2, 7100000, "ok", "", 3)} << QList<CsvSkip>{{2, "bytes that are not UTF-8 text"}};
    QTest::newRow("lines counted past a label of two lines")
        << kLabelsHeader + "5,7100000,\"two\nlines\",\r\n5,7100000,again,\r\n6,,\"a, \"\"b\"\"\",\r\n"
        << QList<ChannelRow>{labelRow(5, 7100000, "two\nlines", "", 2), labelRow(6, std::nullopt, "a, \"b\"", "", 5)}
        << QList<CsvSkip>{{4, "channel 5 is given twice, first on line 2"}};
    // Only the mark at the very start of the file is dropped. The same three bytes at the start of
    // a field are the character U+FEFF and belong to the label.
    QTest::newRow("a label that begins with a byte order mark keeps it")
        << "\xEF\xBB\xBF" + kLabelsHeader + "1,,\xEF\xBB\xBFx,\r\n"
        << QList<ChannelRow>{labelRow(1, std::nullopt, QString(QChar(0xFEFF)) + "x", "", 2)} << QList<CsvSkip>{};
    QTest::newRow("no header: the header's order")
        << QByteArray("5,7100000,a,b\n") << QList<ChannelRow>{labelRow(5, 7100000, "a", "b", 1)} << QList<CsvSkip>{};
    // Such a row is left out without an entry among the skipped ones: a frequency alone is no
    // label, but it is no mistake either.
    QTest::newRow("a row with neither label nor notes says nothing") << kLabelsHeader + "5,7100000,,\r\n"
                                                                     << QList<ChannelRow>{} << QList<CsvSkip>{};
    QTest::newRow("empty file") << QByteArray() << QList<ChannelRow>{} << QList<CsvSkip>{};
}

void TestChannelFile::labelsRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<ChannelRow>, rows);
    QFETCH(QList<CsvSkip>, skipped);
    const LabelsRead read = readLabelsCsv(text);
    QCOMPARE(read.rows, rows);
    QCOMPARE(read.skipped, skipped);
    // What is read is written back as it was read.
    QList<ChannelRow> again = readLabelsCsv(writeLabelsCsv(read.rows)).rows;
    // Line numbers cannot survive the round trip, since refused rows are not written and the rows
    // after them move up. They are copied over so that only the content is compared. The loop
    // stops at the shorter list, so a lost row shows up in the comparison below and not as an
    // index out of range.
    for (qsizetype i = 0; i < again.size() && i < rows.size(); ++i)
        again[i].line = rows[i].line;
    QCOMPARE(again, rows);
}

// A three-way merge by channel. A channel whose row differs between "asRead" and "here" was
// changed by this copy and takes the state it has here, even if that is no row. Every other
// channel takes what is on the disk now. The result is in channel order.
void TestChannelFile::labelsMerged_data()
{
    // The file as it is now, as this copy last read or wrote it, this copy's rows, and what is written.
    QTest::addColumn<QList<ChannelRow>>("onDisk");
    QTest::addColumn<QList<ChannelRow>>("asRead");
    QTest::addColumn<QList<ChannelRow>>("here");
    QTest::addColumn<QList<ChannelRow>>("written");
    const ChannelRow a = labelRow(1, 7100000, "a");
    const ChannelRow aOther = labelRow(1, 7100000, "a from the other copy");
    const ChannelRow aHere = labelRow(1, 7100000, "a changed here");
    const ChannelRow aFollowed = labelRow(1, 7200000, "a");
    const ChannelRow aNotes = labelRow(1, 7100000, "a", "notes");
    const ChannelRow b = labelRow(2, 14074000, "b");
    const ChannelRow c = labelRow(3, 50313000, "c");
    using Rows = QList<ChannelRow>;
    // Row b is on the disk but was not there at the last reading, so the other copy added it.
    // Writing out only this copy's rows would lose it.
    QTest::newRow("nothing changed here") << Rows{a, b} << Rows{a} << Rows{a} << Rows{a, b};
    // The rows here are given as channels 3 and 1 and the disk holds channel 2; what is written
    // comes out as 1, 2, 3.
    QTest::newRow("a row set here is added") << Rows{b} << Rows{} << Rows{c, a} << Rows{a, b, c};
    QTest::newRow("a row changed here replaces the disk's") << Rows{aOther} << Rows{a} << Rows{aHere} << Rows{aHere};
    QTest::newRow("notes changed here") << Rows{a, b} << Rows{a, b} << Rows{aNotes, b} << Rows{aNotes, b};
    // The label is the same and only the frequency differs, from 7100000 to 7200000. That alone
    // makes it a change made here.
    QTest::newRow("the frequency a label followed") << Rows{a} << Rows{a} << Rows{aFollowed} << Rows{aFollowed};
    QTest::newRow("cleared here: removed") << Rows{a, b} << Rows{a, b} << Rows{b} << Rows{b};
    // When both copies changed the same channel, this copy wins, and that holds for a removal too.
    QTest::newRow("cleared here after the other copy changed it") << Rows{aOther} << Rows{a} << Rows{} << Rows{};
    QTest::newRow("the other copy's change stays") << Rows{aOther, b} << Rows{a} << Rows{a} << Rows{aOther, b};
    // The rows here are the same as when they were read, so their absence on the disk is the other
    // copy's doing and they are not brought back. Without "asRead" this could not be told from new
    // rows set here.
    QTest::newRow("the other copy's clearing stays") << Rows{} << Rows{a, b} << Rows{a, b} << Rows{};
    QTest::newRow("both set the same") << Rows{aHere} << Rows{a} << Rows{aHere} << Rows{aHere};
    QTest::newRow("an empty file and nothing here") << Rows{} << Rows{} << Rows{} << Rows{};
}

void TestChannelFile::labelsMerged()
{
    QFETCH(QList<ChannelRow>, onDisk);
    QFETCH(QList<ChannelRow>, asRead);
    QFETCH(QList<ChannelRow>, here);
    QFETCH(QList<ChannelRow>, written);
    QCOMPARE(mergeLabels(onDisk, asRead, here), written);
}

// The label is the first three bytes of a line, whatever they are, or the whole line if it is
// shorter. It is neither padded nor checked for digits.
void TestChannelFile::label_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("full line") << QByteArray("01214074000") << QByteArray("012");
    QTest::newRow("three characters") << QByteArray("999") << QByteArray("999");
    QTest::newRow("two characters") << QByteArray("12") << QByteArray("12");
    QTest::newRow("one character") << QByteArray("7") << QByteArray("7");
    QTest::newRow("empty line") << QByteArray() << QByteArray();
    QTest::newRow("NUL kept") << QByteArray("\0ab", 3) << QByteArray("\0ab", 3);
}

void TestChannelFile::label()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, label);
    QCOMPARE(channelLabel(line), label);
}

// A line counts as empty if it has no bytes or holds an opening bracket at any place. A closing
// bracket alone does not count, as "012EMPTY]" shows.
void TestChannelFile::emptyChannelLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("empty");
    QTest::newRow("channel record") << QByteArray("01214074000") << false;
    QTest::newRow("bracket at the end") << QByteArray("012EMPTY]") << false;
    QTest::newRow("bracket anywhere") << QByteArray("012 [EMPTY]") << true;
    QTest::newRow("bracket first") << QByteArray("[") << true;
    // A line with no bytes is empty here, while readChannelRecord() gives Other for a record with
    // no bytes.
    QTest::newRow("empty line of a silent channel") << QByteArray() << true;
    QTest::newRow("a space is sent") << QByteArray(" ") << false;
}

void TestChannelFile::emptyChannelLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, empty);
    QCOMPARE(isEmptyChannelLine(line), empty);
}

// The channel goes into the request without leading zeros, unlike the three digits in a reply. The
// last check also ties kChannelCount to 1000 channels, numbered 0 to 999.
void TestChannelFile::readArgument()
{
    QCOMPARE(EncoderRequests::readChannel(0).argument, QByteArray("0-"));
    QCOMPARE(EncoderRequests::readChannel(42).argument, QByteArray("42-"));
    QCOMPARE(EncoderRequests::readChannel(kChannelCount - 1).argument, QByteArray("999-"));
}

// LF, CR and CR LF each end one line. A terminator at the end of the data does not open another
// empty line, and a last line without one is still delivered.
void TestChannelFile::lineReader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("LF") << QByteArray("a\nbc\n") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("CR") << QByteArray("a\rbc\r") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("CR LF") << QByteArray("a\r\nbc\r\n") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("mixed") << QByteArray("a\nb\rc\r\nd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final terminator") << QByteArray("a\nlast") << QList<QByteArray>{"a", "last"};
    QTest::newRow("one line without terminator") << QByteArray("x") << QList<QByteArray>{"x"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    // Four LF give four lines: two empty ones, "a", and the empty one between the last two LF.
    QTest::newRow("empty lines LF") << QByteArray("\n\na\n\n") << QList<QByteArray>{"", "", "a", ""};
    QTest::newRow("empty lines CR LF") << QByteArray("\r\n\r\n") << QList<QByteArray>{"", ""};
    QTest::newRow("CR CR is two lines") << QByteArray("\r\r") << QList<QByteArray>{"", ""};
    QTest::newRow("LF CR is two lines") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    // The first CR ends "a"; the second belongs with the LF and ends one empty line, not two.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QList<QByteArray>{"a", "", "b"};
    // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
    // \x1A escape. The reader passes this byte on as content; refusing it is left to
    // checkChannelFile().
    QTest::newRow("value 26 is ordinary") << QByteArray("a\x1A"
                                                        "b\n\x1A\n\x1A")
                                          << QList<QByteArray>{"a\x1A"
                                                               "b",
                                                               "\x1A", "\x1A"};
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0\n", 6)
                               << QList<QByteArray>{QByteArray("a\0b", 3), QByteArray(1, '\0')};
    // Only the bytes 10 and 13 act as terminators. They are not next to each other here, so they
    // cut the 256 values into three lines: 0 to 9, 11 to 12 and 14 to 255.
    QTest::newRow("every byte value") << allByteValues()
                                      << QList<QByteArray>{byteRange(0, 9), byteRange(11, 12), byteRange(14, 255)};
    // One byte short of 64 KiB, so that the CR is byte 65536 and the LF the first byte after it. A
    // reader that takes 64 KiB at a time has to remember the CR across two reads, or it would
    // report an empty line that is not there.
    const QByteArray chunk(64 * 1024 - 1, 'x');
    QTest::newRow("CR LF split between reads") << chunk + "\r\ny" << QList<QByteArray>{chunk, "y"};
    QTest::newRow("CR at the end of a read then CR") << chunk + "\r\ry" << QList<QByteArray>{chunk, "", "y"};
    const QByteArray mebibyte(1024 * 1024, 'm');
    // The reader's default limit lets a line of this size through. The limit of 1024 bytes belongs
    // to checkChannelFile().
    QTest::newRow("1 MiB line") << "a\n" + mebibyte + "\r\nz" << QList<QByteArray>{"a", mebibyte, "z"};
    QTest::newRow("1 MiB last line without terminator") << mebibyte << QList<QByteArray>{mebibyte};
}

void TestChannelFile::lineReader()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, lines);

    // The buffer works on the array itself and not on a copy. It is opened for reading only, so
    // the same bytes can be written to the disk further down.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(readAllLines(buffer), lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath("KV284Channels.chn"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), file.size());
    // Closing flushes what QFile still holds in memory. Without it the second QFile could find a
    // file that is too short.
    out.close();
    QFile in(out.fileName());
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(readAllLines(in), lines);
}

void TestChannelFile::lineReaderReportsReadError()
{
    // A directory opens for reading but every read of it fails.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The descriptor comes from the system call because QFile refuses to open a directory by its
    // name.
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QFile file;
    // AutoCloseHandle hands the descriptor over to the QFile, which then closes it. Without the
    // flag it would stay open after the test.
    QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    ChannelLineReader reader(file);
    // The old content is there so that the comparison below can show that a failed call clears the
    // line and does not leave the last one in place.
    QByteArray line = "stale";
    QVERIFY(!reader.readLine(line));
    QVERIFY(reader.hasError());
    QVERIFY(!reader.errorString().isEmpty());
    QCOMPARE(line, QByteArray());
    QVERIFY(!reader.readLine(line));
}

// The limit counts a line without its terminator: with a limit of 10, "0123456789" passes and the
// 11 bytes of "01234567890" are refused.
void TestChannelFile::lineReaderRefusesOverlongLine()
{
    QByteArray bytes = "0123456789\n01234567890\nnever";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    ChannelLineReader reader(buffer, 10);
    QByteArray line;
    QVERIFY(reader.readLine(line));
    QCOMPARE(line, QByteArray("0123456789"));
    QVERIFY(!reader.hasError());
    QVERIFY(!reader.readLine(line));
    QVERIFY(reader.hasError());
    // The refusal is final. The reader does not skip ahead to the next line, so "never" is not
    // delivered.
    QVERIFY(!reader.readLine(line));
}

// On a fault "line" is the number of the bad line, counted from 1, and "lines" is 0. An accepted
// file has it the other way round: "line" is 0 and "lines" is the count. A file that is too large
// has 0 in both, since the fault belongs to no line.
void TestChannelFile::checkChannelFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ChannelFileFault>("fault");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("lines");
    const auto none = ChannelFileFault::None;
    const auto longLine = ChannelFileFault::LineTooLong;
    const auto control = ChannelFileFault::ControlByte;
    const auto tooLarge = ChannelFileFault::TooLarge;
    const QByteArray longest(1024, 'x');
    QTest::newRow("empty file") << QByteArray() << none << 0 << 0;
    // The blank third line is counted too, which makes four. A line's content, such as the
    // bracket, plays no part in this check.
    QTest::newRow("a backup with CR LF ends")
        << QByteArray("000,07100000\r\n001[empty]\r\n\r\n002,14074000\r\n") << none << 0 << 4;
    QTest::newRow("1024-byte line accepted") << "a\n" + longest + "\r\nz" << none << 0 << 3;
    QTest::newRow("1024-byte last line without terminator") << longest << none << 0 << 1;
    QTest::newRow("1025-byte line refused") << longest + "x\n" << longLine << 1 << 0;
    QTest::newRow("long line counted after CR, CR LF, LF and blank lines")
        << "a\rb\r\nc\n\n\r\r\n" + longest + "yz" << longLine << 7 << 0;
    QTest::newRow("tab inside a line") << QByteArray("000,07100000\n001,\t7100000\n") << control << 2 << 0;
    QTest::newRow("ESC inside a line") << QByteArray("\x1b[1m000,07100000\n") << control << 1 << 0;
    // The NUL is added as a single char, because "\0" followed by the digit 1 in one literal would
    // be read as the octal escape for the value 1.
    QTest::newRow("NUL after CR CR") << QByteArray("a\r\r0") + '\0' + "1\n" << control << 3 << 0;
    QTest::newRow("DEL") << QByteArray("a\nb\nc\x7f\n") << control << 3 << 0;
    QTest::newRow("value 26 at the end of the file") << QByteArray("000,07100000\r\n\x1a") << control << 2 << 0;
    QTest::newRow("control byte in a last line without terminator") << QByteArray("a\nb\x01") << control << 2 << 0;
    QTest::newRow("control byte before a long line is found first") << "\x02\n" + longest + "x" << control << 1 << 0;
    // Where char is signed these bytes are negative, and a plain comparison with 32 would take
    // them for control bytes.
    QTest::newRow("bytes above 127 and blanks accepted") << QByteArray("\xe9\xff\x80 ~\n") << none << 0 << 1;
    QTest::newRow("exactly 1 MiB accepted") << channelLines(1024 * 1024) << none << 0 << 65536;
    QTest::newRow("1 MiB and one byte refused") << channelLines(1024 * 1024) + "x" << tooLarge << 0 << 0;
    // The long line comes only after 2 MiB of good ones. The size decides first, so no line is
    // named.
    QTest::newRow("2 MiB with a long line refused for its size")
        << channelLines(2048 * 1024) + longest + "x" << tooLarge << 0 << 0;
}

void TestChannelFile::checkChannelFile()
{
    QFETCH(QByteArray, file);
    QFETCH(ChannelFileFault, fault);
    QFETCH(int, line);
    QFETCH(int, lines);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The leading colons are needed: inside the class the plain name finds the test slot, which
    // takes no arguments and hides the function under test.
    const ChannelFileCheck inBuffer = ::checkChannelFile(buffer);
    QCOMPARE(inBuffer.fault, fault);
    QCOMPARE(inBuffer.line, line);
    QCOMPARE(inBuffer.lines, lines);

    // The same through the restore's own opening of a file on the disk.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath("KV284Channels.chn"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), file.size());
    out.close();
    QFile in;
    // The QFile is passed in without a name and not yet open. On success openRegularChannelFile()
    // leaves it open and ready to be read from the start.
    QCOMPARE(::openRegularChannelFile(out.fileName(), in), ChannelFileFault::None);
    const ChannelFileCheck onDisk = ::checkChannelFile(in);
    QCOMPARE(onDisk.fault, fault);
    QCOMPARE(onDisk.line, line);
    QCOMPARE(onDisk.lines, lines);
}

// A link is judged by what it leads to, so a link to a FIFO is refused like the FIFO itself. A
// name that leads to nothing is Unreadable and not NotRegularFile.
void TestChannelFile::openRegularChannelFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ChannelFileFault>("fault");
    QTest::newRow("regular file") << "plain.chn" << ChannelFileFault::None;
    QTest::newRow("link to a regular file") << "link-to-plain" << ChannelFileFault::None;
    QTest::newRow("missing file") << "missing.chn" << ChannelFileFault::Unreadable;
    QTest::newRow("dangling link") << "link-to-missing" << ChannelFileFault::Unreadable;
    QTest::newRow("directory") << "folder.chn" << ChannelFileFault::NotRegularFile;
    QTest::newRow("FIFO without a writer") << "fifo.chn" << ChannelFileFault::NotRegularFile;
    QTest::newRow("link to a FIFO") << "link-to-fifo" << ChannelFileFault::NotRegularFile;
    QTest::newRow("device") << "/dev/null" << ChannelFileFault::NotRegularFile;
}

void TestChannelFile::openRegularChannelFile()
{
    QFETCH(QString, name);
    QFETCH(ChannelFileFault, fault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath("plain.chn"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QCOMPARE(plain.write("000,07100000\n"), 13);
    plain.close();
    QVERIFY(QDir(dir.path()).mkdir("folder.chn"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.chn")).constData(), 0600), 0);
    QVERIFY(QFile::link(dir.filePath("plain.chn"), dir.filePath("link-to-plain")));
    // A symbolic link can be made to a target that does not exist, which gives the dangling link
    // this case needs.
    QVERIFY(QFile::link(dir.filePath("missing.chn"), dir.filePath("link-to-missing")));
    QVERIFY(QFile::link(dir.filePath("fifo.chn"), dir.filePath("link-to-fifo")));

    // A FIFO's blocking open would wait here for a writer that never comes.
    QFile file;
    // A name that begins with a slash, such as /dev/null, is used as it stands; the others are
    // looked up in the temporary directory.
    QCOMPARE(::openRegularChannelFile(name.startsWith('/') ? name : dir.filePath(name), file), fault);
    // On a fault the file has to be left closed, so that a caller cannot read from something that
    // was refused.
    QCOMPARE(file.isOpen(), fault == ChannelFileFault::None);
    if (file.isOpen())
        QCOMPARE(file.readAll(), QByteArray("000,07100000\n"));
}

// The texts are made while the table is filled, so the functions under test run here and
// statusTexts() only compares the results.
void TestChannelFile::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString path = "/home/op/KV284Channels.chn";
    QTest::newRow("reading from encoder, first")
        << readingChannelFromEncoderText(0) << "Reading channel #0 from encoder.";
    QTest::newRow("reading from encoder, last")
        << readingChannelFromEncoderText(999) << "Reading channel #999 from encoder.";
    // The backup's texts take the channel as a number and show it without padding, #7. The
    // restore's texts take the label from the file and show it as it is there, #012, or nothing
    // after the # if the label is empty.
    QTest::newRow("writing to file") << writingChannelToFileText(7, path)
                                     << "Writing channel #7 to file /home/op/KV284Channels.chn";
    QTest::newRow("reading from file") << readingChannelFromFileText("012", path)
                                       << "Reading channel #012 from file /home/op/KV284Channels.chn";
    QTest::newRow("reading from file, short label")
        << readingChannelFromFileText("", path) << "Reading channel # from file /home/op/KV284Channels.chn";
    QTest::newRow("skipping") << skippingEmptyChannelText("05") << "Skipping empty channel #05";
    QTest::newRow("writing to encoder, no full stop")
        << writingChannelToEncoderText("123") << "Writing channel #123 to encoder";
    QTest::newRow("written") << channelsFileWrittenText(path) << "Channels file /home/op/KV284Channels.chn written.";
    QTest::newRow("error writing") << errorWritingChannelFileText(path)
                                   << "Error writing channel file /home/op/KV284Channels.chn";
    QTest::newRow("error reading") << errorReadingChannelFileText(path)
                                   << "Error reading channel file /home/op/KV284Channels.chn";
    QTest::newRow("encoder not reachable") << encoderNotReachableText("/dev/ttyUSB0", path)
                                           << "Encoder not reachable on /dev/ttyUSB0; channels file "
                                              "/home/op/KV284Channels.chn not changed.";
    QTest::newRow("refused: not a regular file")
        << channelFileFaultText(path, {ChannelFileFault::NotRegularFile})
        << "Channels file /home/op/KV284Channels.chn not restored: it is not a regular file";
    QTest::newRow("refused: too large") << channelFileFaultText(path, {ChannelFileFault::TooLarge})
                                        << "Channels file /home/op/KV284Channels.chn not restored: it is larger "
                                           "than 1 MiB";
    // The braces give the fault and then the line. Only the long line and the control byte put
    // that number into their text.
    QTest::newRow("refused: long line") << channelFileFaultText(path, {ChannelFileFault::LineTooLong, 12})
                                        << "Channels file /home/op/KV284Channels.chn not restored: line 12 is "
                                           "longer than 1024 bytes";
    QTest::newRow("refused: control byte") << channelFileFaultText(path, {ChannelFileFault::ControlByte, 3})
                                           << "Channels file /home/op/KV284Channels.chn not restored: line 3 holds "
                                              "a control byte";
    // This fault gives the same wording as errorReadingChannelFileText(), without "not restored".
    QTest::newRow("unreadable file keeps the reading error")
        << channelFileFaultText(path, {ChannelFileFault::Unreadable})
        << "Error reading channel file /home/op/KV284Channels.chn";
    QTest::newRow("accepted file has no text")
        << channelFileFaultText(path, {ChannelFileFault::None, 0, 5}) << QString();
    // A path may itself hold %1. Filling in the number and the path by chained calls of
    // QString::arg() could replace a mark inside the path that was just inserted.
    QTest::newRow("percent signs in a path stay")
        << writingChannelToFileText(3, "/tmp/%1%2.chn") << "Writing channel #3 to file /tmp/%1%2.chn";
    // Each byte of the label becomes one Latin-1 character, E9 becoming U+00E9, so bytes that are
    // not valid UTF-8 stay visible one by one. The literal is split to keep the letter a out of
    // the \x01 escape.
    QTest::newRow("label bytes shown one by one") << writingChannelToEncoderText("\xE9\x01"
                                                                                 "a")
                                                  << QString::fromLatin1("Writing channel #\xE9\x01"
                                                                         "a to encoder");
}

void TestChannelFile::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// This main() makes a QCoreApplication, so the tests run without a display. The moc output is
// included after it because a class with Q_OBJECT that is defined in a .cpp file needs its
// generated code in the same file.
QTEST_GUILESS_MAIN(TestChannelFile)
#include "tst_channelfile.moc"
