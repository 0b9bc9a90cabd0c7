// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control messages: splitting, the command table and every command's answer, byte for byte.
#include "dumpstate.h"
#include "recordingrig.h"
#include "rigcommands.h"

#include <QTest>

namespace {

// The frequency a newly made RecordingRig reports. The rows that ask "f" rely on it because
// messages() and everyCommand() leave the rig's state as it was constructed.
const QByteArray InitialFrequency = "12345600\n";

// The full dump_state answer as one string. At 290 bytes it is longer than the 255 a single reply
// line may hold (see replyLine_data), so it cannot pass through replyLineBytes as one text. The
// three LFs after the "0" that follows 8000 make two empty lines, which belong to the answer.
const QByteArray DumpState = "1\n11003\n0\n"
                             "00100.000000 29999900.000000 0x2f -1 -1 0x1 0x0\n"
                             "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                             "0x2f 1\n0 0\n"
                             "0x10 1000\n0x10 2700\n0x10 500\n"
                             "0x08 2700\n0x08 2700\n0x08 2700\n"
                             "0x04 2700\n0x04 2700\n0x04 2700\n"
                             "0x02 500\n0x02 6000\n0x02 500\n"
                             "0x01 6000\n0x01 20000\n0x01 500\n"
                             "0 0\n0\n0\n8000\n0\n\n\n"
                             "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\n"
                             "done\n";

// The status text expected for a word that the command table does not hold. The word is given
// without its backslash: the message "\F" is reported as "F".
QString notRecognized(const QString &word)
{
    // An empty word leaves the text ending in the blank after the colon, which the "backslash
    // alone" row compares as well.
    return QStringLiteral("Remote command not recognized: ") + word;
}

} // namespace

// Messages go through answerRigCommand() against a RecordingRig, which stands in for the encoder
// and keeps the frequencies and status texts it is given. A slot ending in _data fills the rows,
// and Qt Test then runs the slot of the same name once per row. The tests take a new rig for each
// message, so rows cannot influence one another; lockModeIsKeptBetweenMessages() shares one rig on
// purpose. replyLine() and reportLine() check the formatting functions without a rig.
class TestRigctl : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void everyCommand_data();
    void everyCommand();
    void setFreqReportsTheEncoder_data();
    void setFreqReportsTheEncoder();
    void getFreq_data();
    void getFreq();
    void lockModeIsKeptBetweenMessages();
    void replyLine_data();
    void replyLine();
    void reportLine_data();
    void reportLine();
    void nameTables();
};

// One row per message, with everything it may cause: the bytes sent back, the frequencies that
// reach the rig and the status text. The rows go from trimming and splitting, through prefixes and
// the number format of set_freq, to name lookups and the length limit.
void TestRigctl::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("reply");
    // What the rig was asked to set, after clamping. An empty list means that the message never
    // reached the rig.
    QTest::addColumn<QList<int32_t>>("frequencies");
    // Null: the status line is not touched.
    QTest::addColumn<QString>("status");

    const QList<int32_t> none;
    const QByteArray ok = "RPRT 0\n";
    // The same report answers an unknown command and a bad argument. The status column tells them
    // apart: the unknown command is named there, while a bad argument leaves the status line
    // alone.
    const QByteArray invalid = "RPRT -1\n";

    // A message with no command in it gets no answer at all, not even an error report.
    QTest::newRow("empty") << QByteArray() << QByteArray() << none << QString();
    QTest::newRow("blanks only") << QByteArray("    ") << QByteArray() << none << QString();
    QTest::newRow("blanks, CRs and LFs only") << QByteArray(" \r\n \r\n\n") << QByteArray() << none << QString();
    // The length is passed because a QByteArray built from the bare literal would end at its first
    // NUL and be empty.
    QTest::newRow("NUL and control bytes only")
        << QByteArray("\0\x01\t\x1f \0", 6) << QByteArray() << none << QString();

    QTest::newRow("f") << QByteArray("f") << InitialFrequency << none << QString();
    QTest::newRow("f CR LF") << QByteArray("f\r\n") << InitialFrequency << none << QString();
    // NULs, tabs and blanks are stripped at both ends of a message. Inside it a tab is an ordinary
    // character, as the row "tab does not separate" shows.
    QTest::newRow("f between NULs, tabs and blanks")
        << QByteArray("\0\t f \t\0", 7) << InitialFrequency << none << QString();
    QTest::newRow("long form of f") << QByteArray("\\get_freq") << InitialFrequency << none << QString();
    // The backslash decides which names are searched: without it only short names match, after it
    // only long ones. So "get_freq" and "\F" are both unknown, although each name exists in the
    // other form.
    QTest::newRow("long name without backslash")
        << QByteArray("get_freq") << invalid << none << notRecognized("get_freq");
    QTest::newRow("short name after backslash") << QByteArray("\\F") << invalid << none << notRecognized("F");
    QTest::newRow("backslash alone") << QByteArray("\\") << invalid << none << notRecognized("");
    QTest::newRow("upper-case Q") << QByteArray("Q") << invalid << none << notRecognized("Q");
    QTest::newRow("long name in other case")
        << QByteArray("\\Get_Freq") << invalid << none << notRecognized("Get_Freq");
    QTest::newRow("short name plus a letter") << QByteArray("ff") << invalid << none << notRecognized("ff");
    // The expected word is given as UTF-16 text, since each byte must appear as the character with
    // the same number: 0xE9 as U+00E9, 0xFF as U+00FF. Decoding the message as UTF-8 would fail
    // here.
    QTest::newRow("bytes above 0x7f shown one for one")
        << QByteArray("\xe9\xff") << invalid << none << notRecognized(QStringLiteral(u"\u00e9\u00ff"));

    // A message carries one command. The second "f" becomes an argument that get_freq does not
    // use, so a single answer goes back.
    QTest::newRow("two commands in one message: the second is the argument")
        << QByteArray("f\nf\n") << InitialFrequency << none << QString();
    QTest::newRow("LF separates command and argument")
        << QByteArray("F\n7074000") << ok << QList<int32_t>{7074000} << QString();
    // With no separator found, the whole text including the tab is looked up as the command and
    // shown in the status text.
    QTest::newRow("tab does not separate")
        << QByteArray("F\t14074000") << invalid << none << notRecognized("F\t14074000");
    // Splitting at the LF leaves "7074000" with a CR behind it, which must go before the number is
    // read, because other trailing characters make it invalid. The "f" after it is a third word
    // and gets no answer.
    QTest::newRow("CR before the LF is stripped from the argument")
        << QByteArray("F 7074000\r\nf\r\n") << ok << QList<int32_t>{7074000} << QString();
    QTest::newRow("third word ignored") << QByteArray("F 14074000 7000000") << ok << QList<int32_t>{14074000}
                                        << QString();

    // A message starting with one of the four prefix characters is answered as not implemented,
    // whatever follows, and the status line stays untouched.
    QTest::newRow("+ prefix") << QByteArray("+f") << QByteArray("RPRT -4\n") << none << QString();
    QTest::newRow("; prefix") << QByteArray(";f") << QByteArray("RPRT -4\n") << none << QString();
    QTest::newRow("| prefix") << QByteArray("|f") << QByteArray("RPRT -4\n") << none << QString();
    QTest::newRow(", prefix") << QByteArray(",f") << QByteArray("RPRT -4\n") << none << QString();
    QTest::newRow("+ prefix before a long name")
        << QByteArray("+\\get_freq") << QByteArray("RPRT -4\n") << none << QString();
    // The empty frequency list matters here: the refusal comes before the command is carried out,
    // so the rig is not tuned.
    QTest::newRow("+ prefix before set_freq")
        << QByteArray("+F 14074000") << QByteArray("RPRT -4\n") << none << QString();
    // The prefix is recognized before any command is looked for, so it is refused even with
    // nothing behind it.
    QTest::newRow("prefix alone") << QByteArray("|") << QByteArray("RPRT -4\n") << none << QString();

    QTest::newRow("F") << QByteArray("F 14074000") << ok << QList<int32_t>{14074000} << QString();
    QTest::newRow("set_freq long form") << QByteArray("\\set_freq 7074000") << ok << QList<int32_t>{7074000}
                                        << QString();
    // The number ends at the decimal point and the fraction is dropped.
    QTest::newRow("F with decimals") << QByteArray("F 14074000.000000") << ok << QList<int32_t>{14074000} << QString();
    // A comma ends the number as a point does, which leaves 14. That is below the range, so the
    // rig is set to 100000 and the client still reads success.
    QTest::newRow("F with decimal comma") << QByteArray("F 14,5") << ok << QList<int32_t>{100000} << QString();
    // Values outside 100000 to 29999900 are moved to the nearer end and reported as success. Only
    // text that is not a 32-bit number is refused.
    QTest::newRow("F below the range") << QByteArray("F 50000") << ok << QList<int32_t>{100000} << QString();
    QTest::newRow("F above the range") << QByteArray("F 35000000") << ok << QList<int32_t>{29999900} << QString();
    QTest::newRow("F lowest") << QByteArray("F 100000") << ok << QList<int32_t>{100000} << QString();
    QTest::newRow("F highest") << QByteArray("F 29999900") << ok << QList<int32_t>{29999900} << QString();
    QTest::newRow("F negative") << QByteArray("F -5") << ok << QList<int32_t>{100000} << QString();
    QTest::newRow("F plus sign") << QByteArray("F +7074000") << ok << QList<int32_t>{7074000} << QString();
    // The 32-bit ends are still numbers and are clamped. One more, 2147483648 in a row further
    // down, is refused and sets nothing.
    QTest::newRow("F largest 32-bit") << QByteArray("F 2147483647") << ok << QList<int32_t>{29999900} << QString();
    QTest::newRow("F smallest 32-bit") << QByteArray("F -2147483648") << ok << QList<int32_t>{100000} << QString();
    QTest::newRow("F leading zeros") << QByteArray("F 0007074000") << ok << QList<int32_t>{7074000} << QString();
    QTest::newRow("F alone") << QByteArray("F") << invalid << none << QString();
    QTest::newRow("F abc") << QByteArray("F abc") << invalid << none << QString();
    QTest::newRow("F beyond 32 bits") << QByteArray("F 99999999999") << invalid << none << QString();
    QTest::newRow("F just beyond 32 bits") << QByteArray("F 2147483648") << invalid << none << QString();
    // Each blank separates, so two in a row enclose an empty word. That empty word is the
    // argument, and the digits after it are the ignored third word.
    QTest::newRow("F two blanks: empty argument") << QByteArray("F  14074000") << invalid << none << QString();
    QTest::newRow("F digits then letters") << QByteArray("F 14074000abc") << invalid << none << QString();
    QTest::newRow("F hexadecimal") << QByteArray("F 0x100000") << invalid << none << QString();
    // At least one digit must stand before the point; ".5" is not read as zero and then clamped.
    QTest::newRow("F nothing before the point") << QByteArray("F .5") << invalid << none << QString();
    QTest::newRow("F sign alone") << QByteArray("F -") << invalid << none << QString();
    QTest::newRow("F two signs") << QByteArray("F +-5") << invalid << none << QString();
    // The argument is "14" and "074000" is an ignored third word, so the rig goes to the lower end
    // of the range, as with the decimal comma.
    QTest::newRow("F blank inside the number")
        << QByteArray("F 14 074000") << ok << QList<int32_t>{100000} << QString();

    // Some short names are a single byte above 0x7F. The byte has to survive trimming and be
    // compared as it is, not as text in some encoding.
    QTest::newRow("get_dcd as the single byte 0x8B")
        << QByteArray("\x8b") << QByteArray("RPRT -11\n") << none << QString();
    QTest::newRow("dump_state") << QByteArray("\\dump_state") << DumpState << none << QString();
    QTest::newRow("dump_state needs its backslash")
        << QByteArray("dump_state") << invalid << none << notRecognized("dump_state");
    QTest::newRow("get_split_vfo") << QByteArray("s") << QByteArray("0\nVFOA\n") << none << QString();
    // Refusing the option keeps the client's view consistent with chk_vfo, which answers 0 in
    // everyCommand_data().
    QTest::newRow("set_vfo_opt refused, chk_vfo unchanged")
        << QByteArray("\\set_vfo_opt 1") << QByteArray("RPRT -4\n") << none << QString();

    // The name is checked before the command is declined: a known name gives -11 (not available),
    // an unknown, misspelled or missing one gives -1 (invalid).
    QTest::newRow("level name known") << QByteArray("l STRENGTH") << QByteArray("RPRT -11\n") << none << QString();
    QTest::newRow("level set known") << QByteArray("L RFPOWER 0.5") << QByteArray("RPRT -11\n") << none << QString();
    QTest::newRow("level name in lower case") << QByteArray("l strength") << invalid << none << QString();
    // Levels and functions have separate name tables. NB is a function, so it is known to "u" and
    // unknown to "l".
    QTest::newRow("function name asked as level") << QByteArray("l NB") << invalid << none << QString();
    QTest::newRow("level without name") << QByteArray("l") << invalid << none << QString();
    QTest::newRow("function name known") << QByteArray("u NB") << QByteArray("RPRT -11\n") << none << QString();
    QTest::newRow("function set known") << QByteArray("U XIT 1") << QByteArray("RPRT -11\n") << none << QString();
    QTest::newRow("level name asked as function") << QByteArray("u STRENGTH") << invalid << none << QString();
    QTest::newRow("function name unknown") << QByteArray("\\set_func XX 1") << invalid << none << QString();

    // Only the first 255 characters are seen: the number ends in its first digit, 7.
    QTest::newRow("255-character cut inside the argument")
        << (QByteArray("F ") + QByteArray(252, '0') + "7074000") << ok << QList<int32_t>{100000} << QString();
    // The backslash takes one of the 255 characters, so 254 of the 300 letters remain in the word
    // shown.
    QTest::newRow("255-character cut inside the command")
        << (QByteArray("\\") + QByteArray(300, 'x')) << invalid << none << notRecognized(QString(254, 'x'));
    // The cut comes before the trimming. If the blanks were stripped first, the "f" would be found
    // and answered.
    QTest::newRow("command after the first 255 characters unseen")
        << (QByteArray(255, ' ') + "f") << QByteArray() << none << QString();
}

void TestRigctl::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, reply);
    QFETCH(QList<int32_t>, frequencies);
    QFETCH(QString, status);

    RecordingRig rig;
    // No function for late answers is passed, so the comparison below needs the rig to give its
    // result during the call.
    const RigAnswer answer = answerRigCommand(message, rig);
    QCOMPARE(answerBytes(answer), reply);
    // The one command that closes the connection is quit, which everyCommand() checks.
    QVERIFY(!answer.closeConnection);
    QCOMPARE(rig.frequencies, frequencies);
    // The test is for null, not empty: a row with a null status expects no call at all, any other
    // expects exactly one text.
    QCOMPARE(rig.statusTexts, status.isNull() ? QStringList() : QStringList{status});
}

// One row for each entry of kRigCommands, in the table's own order. The position ties a row to its
// entry, so a command inserted in the table needs its row at the same place here.
void TestRigctl::everyCommand_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("longName");
    QTest::addColumn<QByteArray>("shortName");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("reply");

    int position = 0;
    // The counter is captured by reference and moves on with each row, so the order of the calls
    // below is the numbering. The long name also serves as the row's name.
    const auto row = [&position](const char *longName, const char *shortName, const char *argument,
                                 const QByteArray &reply) {
        QTest::newRow(longName) << position++ << QByteArray(longName) << QByteArray(shortName) << QByteArray(argument)
                                << reply;
    };
    const QByteArray ok = "RPRT 0\n";
    const QByteArray notAvailable = "RPRT -11\n";
    const QByteArray notImplemented = "RPRT -4\n";

    row("set_freq", "F", "7074000", ok);
    row("get_freq", "f", "", InitialFrequency);
    // An empty short name means that the command can be reached by its long name alone;
    // everyCommand() then sends one form instead of two.
    row("set_lock_mode", "", "3", ok);
    // Unlike the other getters, this one sends its value followed by a report line.
    row("get_lock_mode", "", "", "0\nRPRT 0\n");
    row("set_mode", "M", "USB 2400", notAvailable);
    row("get_mode", "m", "", notAvailable);
    row("set_vfo", "V", "VFOB", ok);
    row("get_vfo", "v", "", "VFOA\n");
    row("set_rit", "J", "100", notAvailable);
    row("get_rit", "j", "", notAvailable);
    row("set_xit", "Z", "100", notAvailable);
    row("get_xit", "z", "", notAvailable);
    // Accepted with success, yet nothing reaches the rig: everyCommand() requires an empty
    // frequency list for each command but set_freq.
    row("set_ptt", "T", "1", ok);
    row("get_ptt", "t", "", "0\n");
    row("set_split_vfo", "S", "1", notAvailable);
    row("get_split_vfo", "s", "", "0\nVFOA\n");
    row("set_split_freq", "I", "7074000", notAvailable);
    row("get_split_freq", "i", "", notAvailable);
    row("set_split_mode", "X", "USB", notAvailable);
    row("get_split_mode", "x", "", notAvailable);
    row("set_ant", "Y", "1", notAvailable);
    row("get_ant", "y", "", notAvailable);
    row("send_morse", "b", "CQ", notAvailable);
    row("get_dcd", "\x8b", "", notAvailable);
    row("set_rptr_shift", "R", "+", notAvailable);
    row("get_rptr_shift", "r", "", notAvailable);
    row("set_rptr_offs", "O", "600", notAvailable);
    row("get_rptr_offs", "o", "", notAvailable);
    row("set_ctcss_tone", "C", "885", notAvailable);
    row("get_ctcss_tone", "c", "", notAvailable);
    row("set_dcs_code", "D", "23", notAvailable);
    row("get_dcs_code", "d", "", notAvailable);
    row("set_ctcss_sql", "\x90", "885", notAvailable);
    row("get_ctcss_sql", "\x91", "", notAvailable);
    row("set_dcs_sql", "\x92", "23", notAvailable);
    row("get_dcs_sql", "\x93", "", notAvailable);
    row("set_ts", "N", "100", notAvailable);
    row("get_ts", "n", "", notAvailable);
    row("set_func", "U", "NB", notAvailable);
    row("get_func", "u", "LOCK", notAvailable);
    row("set_level", "L", "AF", notAvailable);
    row("get_level", "l", "PREAMP", notAvailable);
    // Two refusals have to be kept apart here: -4 for a command that is not implemented, -11 for
    // one that is not available.
    row("set_parm", "P", "BACKLIGHT", notImplemented);
    row("get_parm", "p", "BACKLIGHT", notImplemented);
    row("set_bank", "B", "1", notAvailable);
    row("set_mem", "E", "1", notAvailable);
    row("get_mem", "e", "", notAvailable);
    row("vfo_op", "G", "UP", notImplemented);
    row("scan", "g", "VFO", notImplemented);
    row("set_channel", "H", "1", notImplemented);
    row("get_channel", "h", "1", notImplemented);
    row("set_trn", "A", "OFF", notAvailable);
    row("get_trn", "a", "", notAvailable);
    row("reset", "*", "1", notAvailable);
    row("set_powerstat", "\x87", "1", notAvailable);
    row("get_powerstat", "\x88", "", "1\n");
    row("send_dtmf", "\x89", "123", notAvailable);
    row("recv_dtmf", "\x8a", "", notAvailable);
    row("get_info", "_", "", notAvailable);
    row("get_rig_info", "\xf5", "", notImplemented);
    row("get_vfo_info", "\xf3", "VFOA", notImplemented);
    row("dump_state", "", "", DumpState);
    row("dump_caps", "1", "", notImplemented);
    row("power2mW", "2", "0.5 14074000 USB", notAvailable);
    row("mW2power", "4", "5000 14074000 USB", notAvailable);
    row("set_clock", "", "2024-01-01T00:00:00", notAvailable);
    row("get_clock", "", "", notAvailable);
    row("chk_vfo", "", "", "0\n");
    row("set_vfo_opt", "", "1", notImplemented);
    row("quit", "q", "", ok);
    // Compares the number of rows with the table's length, so a command added to kRigCommands
    // without a row here is noticed.
    QCOMPARE(position, kRigCommandCount);
}

// Checks the table entry itself, then sends the command in its long form and, where it has one,
// its short form. Both must give the same answer.
void TestRigctl::everyCommand()
{
    QFETCH(int, position);
    QFETCH(QByteArray, longName);
    QFETCH(QByteArray, shortName);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, reply);

    const RigCommand &entry = kRigCommands[position];
    QCOMPARE(QByteArray(entry.longName), longName);
    QCOMPARE(QByteArray(entry.shortName), shortName);

    // The blank is added only with an argument, so a command without one is sent as the bare name.
    const QByteArray tail = argument.isEmpty() ? QByteArray() : " " + argument;
    QList<QByteArray> forms{"\\" + longName + tail};
    if (!shortName.isEmpty())
        forms << shortName + tail;
    for (const QByteArray &message : forms) {
        // A new rig for each form: with a shared one, the second form of set_freq would bring the
        // list to two frequencies and fail the size check below.
        RecordingRig rig;
        const RigAnswer answer = answerRigCommand(message, rig);
        QCOMPARE(answerBytes(answer), reply);
        // quit is answered with success like other commands, and the closing is asked for
        // separately in the answer.
        QCOMPARE(answer.closeConnection, longName == "quit");
        QVERIFY(rig.statusTexts.isEmpty());
        QCOMPARE(rig.frequencies.size(), longName == "set_freq" ? 1 : 0);
    }
}

// Crosses four outcomes of the encoder with three moments at which the rig may report them, twelve
// rows in all. The reply depends on the outcome alone; the moment decides whether it is the direct
// answer or a later one.
void TestRigctl::setFreqReportsTheEncoder_data()
{
    QTest::addColumn<RigResult>("result");
    QTest::addColumn<RecordingRig::Answering>("answering");
    QTest::addColumn<QByteArray>("reply");
    const struct {
        const char *name;
        RigResult result;
        QByteArray reply;
    } outcomes[] = {
        {"encoder answered", RigResult::Ok, "RPRT 0\n"},
        {"silent encoder", RigResult::Timeout, "RPRT -5\n"},
        {"frame not written", RigResult::IoError, "RPRT -6\n"},
        {"reply not a status reply", RigResult::ProtocolError, "RPRT -8\n"},
    };
    // The ways differ in when the result is known: as set_freq is called, through the callback
    // while the call still runs, or after it has returned.
    const struct {
        const char *name;
        RecordingRig::Answering answering;
    } ways[] = {
        {"at once", RecordingRig::Answering::AtOnce},
        {"inside the call", RecordingRig::Answering::InsideTheCall},
        {"later", RecordingRig::Answering::Later},
    };
    for (const auto &outcome : outcomes)
        for (const auto &way : ways)
            QTest::addRow("%s, %s", outcome.name, way.name) << outcome.result << way.answering << outcome.reply;
}

// Follows one set_freq from the request to the encoder's outcome. The client must get the reply
// exactly once, either as the returned answer or through the function for late answers.
void TestRigctl::setFreqReportsTheEncoder()
{
    QFETCH(RigResult, result);
    QFETCH(RecordingRig::Answering, answering);
    QFETCH(QByteArray, reply);
    RecordingRig rig;
    rig.result = result;
    rig.answering = answering;
    // Collects what arrives through the callback, which holds a reference to this list; it stays
    // empty unless the result comes after the call.
    QList<QByteArray> later;
    const RigAnswer answer =
        answerRigCommand("F 35000000", rig, [&later](const RigAnswer &sent) { later << answerBytes(sent); });
    // The rig is asked for the clamped value whatever the encoder then does.
    QCOMPARE(rig.frequencies, QList<int32_t>{29999900});
    // A result handed over inside the call is the answer itself: nothing ever comes later for it.
    QVERIFY(later.isEmpty());
    // Only a result still outstanding when the call returns makes the answer pending. It then has
    // no bytes, so nothing is sent to the client yet.
    const bool pending = answering == RecordingRig::Answering::Later;
    QCOMPARE(answer.pending, pending);
    QCOMPARE(answerBytes(answer), pending ? QByteArray() : reply);
    // This call also matters for its effect: it hands over a result the rig still holds, which is
    // why the late reply is in the list on the next line. The check that the list is empty has to
    // stay before it.
    QCOMPARE(rig.answerWaiting(), pending);
    QCOMPARE(later, pending ? QList<QByteArray>{reply} : QList<QByteArray>());
}

// get_freq follows the display mode. The two frequencies differ in each row, so reading the wrong
// one shows up in the reply.
void TestRigctl::getFreq_data()
{
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<int>("vfo");
    QTest::addColumn<int>("memory");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("VFO mode") << DisplayMode::Vfo << 7074000 << 3573000 << QByteArray("7074000\n");
    QTest::newRow("memory mode") << DisplayMode::Memory << 7074000 << 3573000 << QByteArray("3573000\n");
    // The -1 of an empty channel is sent as a frequency line of its own, not as an "RPRT" error.
    QTest::newRow("memory mode, empty channel") << DisplayMode::Memory << 7074000 << -1 << QByteArray("-1\n");
}

void TestRigctl::getFreq()
{
    QFETCH(DisplayMode, mode);
    QFETCH(int, vfo);
    QFETCH(int, memory);
    QFETCH(QByteArray, reply);
    RecordingRig rig;
    rig.state.displayMode = mode;
    rig.state.vfoFrequency = vfo;
    rig.state.memoryFrequency = memory;
    QCOMPARE(answerBytes(answerRigCommand("f", rig)), reply);
}

void TestRigctl::lockModeIsKeptBetweenMessages()
{
    // The lock mode belongs to the program, which is the one rig behind every client's messages.
    const QList<std::pair<QByteArray, QByteArray>> exchanges{
        {"\\get_lock_mode", "0\nRPRT 0\n"}, {"\\set_lock_mode 7", "RPRT 0\n"},  {"\\get_lock_mode", "7\nRPRT 0\n"},
        {"\\set_lock_mode x", "RPRT -1\n"}, {"\\set_lock_mode", "RPRT -1\n"},   {"\\get_lock_mode", "7\nRPRT 0\n"},
        {"\\set_lock_mode 12", "RPRT 0\n"}, {"\\get_lock_mode", "1\nRPRT 0\n"}, {"\\set_lock_mode 0", "RPRT 0\n"},
        {"\\get_lock_mode", "0\nRPRT 0\n"},
    };
    // One rig for the whole list, so each answer depends on the messages before it. After 7 is
    // set, the two refused messages ("x" and no argument) must leave it at 7. Then 12 is accepted
    // and reads back as 1.
    RecordingRig program;
    for (const auto &[message, reply] : exchanges)
        QCOMPARE(answerBytes(answerRigCommand(message, program)), reply);
}

// A reply line holds at most 255 bytes with its LF included. 254 characters plus the LF just fit;
// with 255 there is no room for the LF, and 300 are cut to 255.
void TestRigctl::replyLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("short") << QByteArray("VFOA") << QByteArray("VFOA\n");
    // An empty text still gives a line, so the client receives an LF and not silence.
    QTest::newRow("empty") << QByteArray() << QByteArray("\n");
    QTest::newRow("two lines in one reply") << QByteArray("0\nVFOA") << QByteArray("0\nVFOA\n");
    QTest::newRow("254 characters keep their LF") << QByteArray(254, 'a') << QByteArray(254, 'a') + '\n';
    QTest::newRow("255 characters lose their LF") << QByteArray(255, 'a') << QByteArray(255, 'a');
    QTest::newRow("longer text cut") << QByteArray(300, 'a') << QByteArray(255, 'a');
}

void TestRigctl::replyLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(replyLineBytes(text), bytes);
}

// The lines are compared without their LF, which is added when the answer is turned into bytes.
// The codes skip some numbers, so they cannot be derived from the order of the results.
void TestRigctl::reportLine_data()
{
    QTest::addColumn<RigResult>("result");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("Ok") << RigResult::Ok << QByteArray("RPRT 0");
    QTest::newRow("InvalidArgument") << RigResult::InvalidArgument << QByteArray("RPRT -1");
    QTest::newRow("NotImplemented") << RigResult::NotImplemented << QByteArray("RPRT -4");
    QTest::newRow("Timeout") << RigResult::Timeout << QByteArray("RPRT -5");
    QTest::newRow("IoError") << RigResult::IoError << QByteArray("RPRT -6");
    QTest::newRow("InternalError") << RigResult::InternalError << QByteArray("RPRT -7");
    QTest::newRow("ProtocolError") << RigResult::ProtocolError << QByteArray("RPRT -8");
    QTest::newRow("NotAvailable") << RigResult::NotAvailable << QByteArray("RPRT -11");
}

void TestRigctl::reportLine()
{
    QFETCH(RigResult, result);
    QFETCH(QByteArray, line);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // hides the function under test.
    QCOMPARE(::reportLine(result), line);
}

// Pins the first and last entry of each name table, which also catches a count that no longer fits
// its table, then sends each name through its get command.
void TestRigctl::nameTables()
{
    QCOMPARE(QByteArray(kLevelNames[0]), QByteArray("PREAMP"));
    QCOMPARE(QByteArray(kLevelNames[kLevelNameCount - 1]), QByteArray("STRENGTH"));
    QCOMPARE(QByteArray(kFuncNames[0]), QByteArray("FAGC"));
    QCOMPARE(QByteArray(kFuncNames[kFuncNameCount - 1]), QByteArray("XIT"));
    // The entry has no LF of its own, while the DumpState text above ends in "done" and an LF.
    QCOMPARE(QByteArray(kDumpStateLines[kDumpStateLineCount - 1]), QByteArray("done"));
    // Every level and every function is answered as known, in its own command only where it belongs.
    for (const char *level : kLevelNames) {
        RecordingRig rig;
        // -11 shows that the lookup found the name; a name the lookup misses would come back as
        // -1.
        QCOMPARE(answerBytes(answerRigCommand(QByteArray("l ") + level, rig)), QByteArray("RPRT -11\n"));
    }
    for (const char *function : kFuncNames) {
        RecordingRig rig;
        QCOMPARE(answerBytes(answerRigCommand(QByteArray("u ") + function, rig)), QByteArray("RPRT -11\n"));
    }
}

// Runs with a QCoreApplication and no GUI, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRigctl)
#include "tst_rigctl.moc"
