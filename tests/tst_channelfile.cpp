// The channel file's pure pieces: reply reduction, labels, the restore's line reader and the status texts.
#include "channelfile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray allByteValues() {
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes += char(value);
    return bytes;
}

QByteArray byteRange(int first, int last) {
    return allByteValues().mid(first, last - first + 1);
}

QList<QByteArray> readAllLines(QIODevice &device) {
    ChannelLineReader reader(device);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.readLine(line))
        lines << line;
    if (reader.hasError())
        lines << "<error: " + reader.errorString().toUtf8() + ">";
    return lines;
}

} // namespace

class TestChannelFile : public QObject {
    Q_OBJECT
private slots:
    void reduction_data();
    void reduction();
    void label_data();
    void label();
    void emptyChannelLine_data();
    void emptyChannelLine();
    void readArgument();
    void lineReader_data();
    void lineReader();
    void lineReaderReportsReadError();
    void lineReaderRefusesOverlongLine();
    void statusTexts_data();
    void statusTexts();
};

void TestChannelFile::reduction_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no bracket drops four") << QByteArray("M012 14074000 U 1") << QByteArray(" 14074000 U 1");
    QTest::newRow("bracket as fifth character") << QByteArray("M012[EMPTY]") << QByteArray("EMPTY]");
    QTest::newRow("bracket later loses the character before it")
        << QByteArray("M012 CH [EMPTY]") << QByteArray(" CH[EMPTY]");
    QTest::newRow("bracket first removes nothing before it") << QByteArray("[abcdef") << QByteArray("def");
    QTest::newRow("bracket second") << QByteArray("a[bcdefg") << QByteArray("efg");
    QTest::newRow("two brackets keep the second") << QByteArray("abcd[x[y") << QByteArray("x[y");
    QTest::newRow("four characters") << QByteArray("M012") << QByteArray();
    QTest::newRow("three characters") << QByteArray("M01") << QByteArray();
    QTest::newRow("five characters ending in bracket") << QByteArray("abcd[") << QByteArray();
    QTest::newRow("five characters") << QByteArray("abcde") << QByteArray("e");
    QTest::newRow("empty reply of a silent encoder") << QByteArray() << QByteArray();
    QTest::newRow("only a bracket") << QByteArray("[") << QByteArray();
    QTest::newRow("binary kept") << QByteArray("abcd\0\x1A\xFF", 7) << QByteArray("\0\x1A\xFF", 3);
}

void TestChannelFile::reduction() {
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, line);
    QCOMPARE(ReduceChannelReply(reply), line);
}

void TestChannelFile::label_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("full line") << QByteArray("01214074000") << QByteArray("012");
    QTest::newRow("three characters") << QByteArray("999") << QByteArray("999");
    QTest::newRow("two characters") << QByteArray("12") << QByteArray("12");
    QTest::newRow("one character") << QByteArray("7") << QByteArray("7");
    QTest::newRow("empty line") << QByteArray() << QByteArray();
    QTest::newRow("NUL kept") << QByteArray("\0ab", 3) << QByteArray("\0ab", 3);
}

void TestChannelFile::label() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, label);
    QCOMPARE(ChannelLabel(line), label);
}

void TestChannelFile::emptyChannelLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("empty");
    QTest::newRow("channel record") << QByteArray("01214074000") << false;
    QTest::newRow("bracket at the end") << QByteArray("012EMPTY]") << false;
    QTest::newRow("bracket anywhere") << QByteArray("012 [EMPTY]") << true;
    QTest::newRow("bracket first") << QByteArray("[") << true;
    QTest::newRow("empty line of a silent channel") << QByteArray() << true;
    QTest::newRow("a space is sent") << QByteArray(" ") << false;
}

void TestChannelFile::emptyChannelLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, empty);
    QCOMPARE(IsEmptyChannelLine(line), empty);
}

void TestChannelFile::readArgument() {
    QCOMPARE(ChannelReadArgument(0), QByteArray("0-"));
    QCOMPARE(ChannelReadArgument(42), QByteArray("42-"));
    QCOMPARE(ChannelReadArgument(ChannelCount - 1), QByteArray("999-"));
}

void TestChannelFile::lineReader_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("LF") << QByteArray("a\nbc\n") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("CR") << QByteArray("a\rbc\r") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("CR LF") << QByteArray("a\r\nbc\r\n") << QList<QByteArray>{"a", "bc"};
    QTest::newRow("mixed") << QByteArray("a\nb\rc\r\nd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final terminator") << QByteArray("a\nlast") << QList<QByteArray>{"a", "last"};
    QTest::newRow("one line without terminator") << QByteArray("x") << QList<QByteArray>{"x"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("empty lines LF") << QByteArray("\n\na\n\n") << QList<QByteArray>{"", "", "a", ""};
    QTest::newRow("empty lines CR LF") << QByteArray("\r\n\r\n") << QList<QByteArray>{"", ""};
    QTest::newRow("CR CR is two lines") << QByteArray("\r\r") << QList<QByteArray>{"", ""};
    QTest::newRow("LF CR is two lines") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("value 26 is ordinary") << QByteArray("a\x1A"
                                                        "b\n\x1A\n\x1A")
                                          << QList<QByteArray>{"a\x1A"
                                                               "b",
                                                               "\x1A", "\x1A"};
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0\n", 6)
                               << QList<QByteArray>{QByteArray("a\0b", 3), QByteArray(1, '\0')};
    QTest::newRow("every byte value") << allByteValues()
                                      << QList<QByteArray>{byteRange(0, 9), byteRange(11, 12), byteRange(14, 255)};
    const QByteArray chunk(64 * 1024 - 1, 'x');
    QTest::newRow("CR LF split between reads") << chunk + "\r\ny" << QList<QByteArray>{chunk, "y"};
    QTest::newRow("CR at the end of a read then CR") << chunk + "\r\ry" << QList<QByteArray>{chunk, "", "y"};
    const QByteArray mebibyte(1024 * 1024, 'm');
    QTest::newRow("1 MiB line") << "a\n" + mebibyte + "\r\nz" << QList<QByteArray>{"a", mebibyte, "z"};
    QTest::newRow("1 MiB last line without terminator") << mebibyte << QList<QByteArray>{mebibyte};
}

void TestChannelFile::lineReader() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, lines);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(readAllLines(buffer), lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath("KV284Channels.chn"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), file.size());
    out.close();
    QFile in(out.fileName());
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(readAllLines(in), lines);
}

void TestChannelFile::lineReaderReportsReadError() {
    // A directory opens for reading but every read of it fails.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QFile file;
    QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    ChannelLineReader reader(file);
    QByteArray line = "stale";
    QVERIFY(!reader.readLine(line));
    QVERIFY(reader.hasError());
    QVERIFY(!reader.errorString().isEmpty());
    QCOMPARE(line, QByteArray());
    QVERIFY(!reader.readLine(line));
}

void TestChannelFile::lineReaderRefusesOverlongLine() {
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
    QVERIFY(!reader.readLine(line));
}

void TestChannelFile::statusTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString path = "/home/op/KV284Channels.chn";
    QTest::newRow("reading from encoder, first")
        << ReadingChannelFromEncoderText(0) << "Reading channel #0 from encoder.";
    QTest::newRow("reading from encoder, last")
        << ReadingChannelFromEncoderText(999) << "Reading channel #999 from encoder.";
    QTest::newRow("writing to file") << WritingChannelToFileText(7, path)
                                     << "Writing channel #7 to file /home/op/KV284Channels.chn";
    QTest::newRow("reading from file") << ReadingChannelFromFileText("012", path)
                                       << "Reading channel #012 from file /home/op/KV284Channels.chn";
    QTest::newRow("reading from file, short label")
        << ReadingChannelFromFileText("", path) << "Reading channel # from file /home/op/KV284Channels.chn";
    QTest::newRow("skipping") << SkippingEmptyChannelText("05") << "Skipping empty channel #05";
    QTest::newRow("writing to encoder, no full stop")
        << WritingChannelToEncoderText("123") << "Writing channel #123 to encoder";
    QTest::newRow("written") << ChannelsFileWrittenText(path) << "Channels file /home/op/KV284Channels.chn written.";
    QTest::newRow("error writing") << ErrorWritingChannelFileText(path)
                                   << "Error writing channel file /home/op/KV284Channels.chn";
    QTest::newRow("error reading") << ErrorReadingChannelFileText(path)
                                   << "Error reading channel file /home/op/KV284Channels.chn";
    QTest::newRow("percent signs in a path stay")
        << WritingChannelToFileText(3, "/tmp/%1%2.chn") << "Writing channel #3 to file /tmp/%1%2.chn";
    QTest::newRow("label bytes shown one by one") << WritingChannelToEncoderText("\xE9\x01"
                                                                                 "a")
                                                  << QString::fromLatin1("Writing channel #\xE9\x01"
                                                                         "a to encoder");
}

void TestChannelFile::statusTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

QTEST_GUILESS_MAIN(TestChannelFile)
#include "tst_channelfile.moc"
