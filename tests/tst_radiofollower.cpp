// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that keeps the knob and the radio on one frequency, step by step: each row is a script of what the
// radio read, what the encoder showed and how the sets ended, with what the rule must send after each step.
// Beside it, the offset between the encoder and the radio as typed, and the rule of the encoder's fast poll.
#include "fastpollrule.h"
#include "radiofollower.h"
#include "radiooffset.h"
#include "tuning.h"

#include <QTest>

namespace {

// One step: "read 7074000" (the encoder can take a frequency), "read! 7074000" (it cannot), "shows 7074000",
// "answered" / "refused" (the encoder's answer to the frequency sent to it), "done" / "failed" (the set in
// flight), "open 10" (the link opened with this tolerance), "encoder" (the encoder went away or came back).
// "offset 116000000" (a rule afresh, with this offset between the encoder and the radio).
// "=> enc 7074000" or "=> set 7074000" is what the step must send; a step without it must send nothing.
QString run(RadioFollower &follower, const QString &step)
{
    // Steps are cut at semicolons, so all but the first begin with a space; skipping empty parts
    // keeps the verb at index 0.
    const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    // A missing or non-integer word gives 0 here, which is harmless for verbs that ignore it. The
    // read verbs parse the word again as a double.
    const qint64 value = words.value(1).toLongLong();
    std::optional<int64_t> sent;
    QString kind;
    if (verb == QLatin1String("offset")) {
        // Assigning a new follower drops all earlier state, including the opened link, so a script
        // has to give its offset before "open".
        follower = RadioFollower(kVfoLowerLimit, kVfoUpperLimit, value);
    } else if (verb == QLatin1String("open")) {
        follower.radioOpened(value);
    } else if (verb == QLatin1String("encoder")) {
        follower.encoderReset();
    } else if (verb == QLatin1String("read") || verb == QLatin1String("read!")) {
        // The reading is passed as a double, so a script can hold a value such as 1e300 that no
        // 64-bit integer can.
        sent = follower.reading(words.value(1).toDouble(), verb == QLatin1String("read"));
        kind = QStringLiteral("enc");
    } else if (verb == QLatin1String("answered") || verb == QLatin1String("refused")) {
        // The answer itself yields nothing to send; it only changes what later readings and
        // encoder values may do.
        follower.encoderAnswered(verb == QLatin1String("answered"));
    } else if (verb == QLatin1String("shows")) {
        sent = follower.encoderShows(value);
        kind = QStringLiteral("set");
    } else if (verb == QLatin1String("done") || verb == QLatin1String("failed")) {
        // A finished set can release a value that waited behind it, so this step may send a
        // further set.
        sent = follower.setFinished(verb == QLatin1String("done"));
        kind = QStringLiteral("set");
    } else {
        // This text matches no expectation, so a mistyped verb fails its row instead of passing as
        // a step that sent nothing.
        return QStringLiteral("unknown step ") + step;
    }
    // Nothing sent becomes an empty string, which compares equal to the empty expectation of a
    // step without an arrow.
    return sent ? kind + QLatin1Char(' ') + QString::number(*sent) : QString();
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// that slot adds.
class TestRadioFollower : public QObject {
    Q_OBJECT
private slots:
    void script_data();
    void script();
    void offsetText_data();
    void offsetText();
    void megahertz_data();
    void megahertz();
    void fastPoll_data();
    void fastPoll();
};

void TestRadioFollower::script_data()
{
    QTest::addColumn<QString>("script");
    // The encoder's 14000000 is ignored twice: before the first reading, and again while 7074000
    // is sent but not yet answered. Passing it on either time would pull the radio off its own
    // frequency.
    QTest::newRow("the radio's first frequency goes to the encoder before anything is set")
        << "open 10; shows 14000000; read 7074000 => enc 7074000; shows 14000000; answered; shows 7074000; "
           "read 7074000";
    QTest::newRow("nothing is set while the encoder cannot take the radio's frequency")
        << "open 10; read! 7074000; shows 7080000; read 7074000 => enc 7074000";
    // With both sides already equal there is no answer to wait for, so the very next knob value,
    // 7075000, is set.
    QTest::newRow("an encoder that shows the radio's frequency already is not sent it")
        << "open 10; shows 7074000; read 7074000; shows 7075000 => set 7075000";
    QTest::newRow("the knob sets the radio once they follow each other")
        << "open 10; read 7074000 => enc 7074000; shows 7074000; answered; shows 7075000 => set 7075000; done; "
           "read 7075000; shows 7076000 => set 7076000";
    // Only the newest waiting value is kept: 7076000 and 7077000 are overwritten, and the first
    // "done" sends 7078000. The second "done" finds nothing waiting.
    QTest::newRow("a fast spin: one set in flight, the latest waits and arrives")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; shows 7077000; shows 7078000; done => set 7078000; done; read 7078000";
    // Returning to 7075000 has to clear the waiting 7076000 too, otherwise "done" would send a
    // value the knob has already left.
    QTest::newRow("back to the value in flight needs no second set")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; shows 7075000; done; read 7075000";
    // The set was 7074005 and the readings are 5 Hz below and above it, inside the tolerance of
    // 10, so neither goes back to the encoder.
    QTest::newRow("the program's own set, read back within the radio's step, is not the dial")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7074005 => set 7074005; done; "
           "read 7074000; read 7074010";
    // The old 7074000 is 6 kHz from the value in flight. Taken for the dial, it would throw the
    // encoder back while the knob is being turned.
    QTest::newRow("readings while a set is in flight are not the dial")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7080000 => set 7080000; "
           "read 7074000; done; read 7080000";
    // Until the answer comes the encoder still shows 7074000, and setting that would undo the
    // dial's move to 14074000.
    QTest::newRow("the radio's dial goes to the encoder, and the encoder's answer sets nothing")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; read 14074000 => enc 14074000; "
           "shows 7074000; answered; shows 14074000; read 14074000";
    // The dial's move to 7090000 must make the rule forget its own set of 7075000; if it were
    // remembered, the later reading of 7075000 would be dropped as an echo.
    QTest::newRow("after a dial change, a return to the program's last set is the dial too")
        << "open 1; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; done; "
           "read 7090000 => enc 7090000; answered; shows 7090000; read 7075000 => enc 7075000";
    QTest::newRow("outside the encoder's range: nothing goes either way until the radio comes back")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; read 50313000; shows 7080000; "
           "read 50313000; read 14074000 => enc 14074000; answered; shows 14074000; shows 14075000 => set 14075000";
    // The failure also discards the waiting 7076000, and 7077000 is held back. The reading of
    // 7074000 is sent although the encoder was given that same value before.
    QTest::newRow("a failed set: the radio's own frequency goes to the encoder before the knob moves it again")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "shows 7076000; failed; shows 7077000; read 7074000 => enc 7074000";
    QTest::newRow("an encoder that refused the frequency gets it again at the next reading")
        << "open 10; read 7074000 => enc 7074000; refused; shows 7080000; read 7074000 => enc 7074000";
    QTest::newRow("an encoder that went away and came back gets the radio's frequency first")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; encoder; shows 12345600; "
           "read 7074000 => enc 7074000";
    // No "done" arrives for the 7075000 of the old link, so opening must clear it, or later values
    // would wait forever.
    QTest::newRow("a link opened again forgets the set in flight and the radio")
        << "open 10; read 7074000 => enc 7074000; answered; shows 7074000; shows 7075000 => set 7075000; "
           "open 10; shows 7076000; read 7074000 => enc 7074000";
    // Both limits are sent, so the range is inclusive. The tolerance of 0 makes every difference
    // count.
    QTest::newRow("the encoder's range ends are in it")
        << QString("open 0; read %1 => enc %1; answered; shows %1; read %2 => enc %2")
               .arg(kVfoLowerLimit)
               .arg(kVfoUpperLimit);
    // 144174000 - 116000000 = 28174000 for the encoder, and 28175000 + 116000000 = 144175000 for
    // the radio. The reading of 144175010 is exactly 10 Hz off and still counts as the program's
    // own set.
    QTest::newRow("a 2 m transverter: the radio's reading less the offset to the encoder, the knob plus it")
        << "offset 116000000; open 10; read 144174000 => enc 28174000; answered; shows 28174000; "
           "shows 28175000 => set 144175000; done; read 144175000; read 144175010; shows 28176000 => set 144176000";
    QTest::newRow("an upconverter's radio: the dial's change goes to the encoder less the offset")
        << "offset 125000000; open 1; read 132074000 => enc 7074000; answered; shows 7074000; "
           "read 139074000 => enc 14074000; answered; shows 14074000; read 139074000";
    // Subtracting -99000 adds 99000: a reading of 999 maps to 99999, just below the range, and
    // 1000 maps to 100000, its lowest value. Back the other way, 100500 - 99000 = 1500.
    QTest::newRow("a downconverter: a negative offset, the encoder's lowest frequency on the radio's 1 kHz")
        << "offset -99000; open 1; read 999; read 1000 => enc 100000; answered; shows 100000; "
           "shows 100500 => set 1500";
    QTest::newRow("through the offset, the encoder's range ends set the radio at both")
        << "offset 125000000; open 0; read 125100000 => enc 100000; answered; shows 100000; "
           "shows 29999900 => set 154999900; done; read 154999900";
    // 146000000 maps to 30000000, above the range, and 116099999 to 99999, 1 Hz below it. The knob
    // is ignored after each of them, until 116100000 maps to 100000.
    QTest::newRow("a radio reading that maps outside the encoder's range moves nothing either way")
        << "offset 116000000; open 10; read 144000000 => enc 28000000; answered; shows 28000000; "
           "read 146000000; shows 28001000; read 116099999; shows 28002000; read 116100000 => enc 100000";
    // Converting 1e300 to a 64-bit integer is undefined in C++, so the range has to be judged on
    // the double. The next ordinary reading must still work as the first one.
    QTest::newRow("a reading beyond any frequency is outside the range")
        << "offset 116000000; open 10; read 1e300; read 144000000 => enc 28000000";
}

void TestRadioFollower::script()
{
    QFETCH(QString, script);
    // The follower starts without an opened link, so each script has its own "open" step.
    RadioFollower follower(kVfoLowerLimit, kVfoUpperLimit);
    int index = 0;
    for (const QString &step : script.split(QLatin1Char(';'))) {
        ++index;
        // Without an arrow there is no second part and the expectation is empty, which demands
        // that the step sends nothing.
        const QStringList parts = step.split(QStringLiteral("=>"));
        const QString expected = parts.value(1).trimmed();
        const QString sent = run(follower, parts.value(0));
        // A mismatch returns from the slot at once. Later steps build on the follower's state, so
        // their results would mean little after it.
        QVERIFY2(sent == expected, qPrintable(QStringLiteral("step %1 (%2): sent \"%3\", expected \"%4\"")
                                                  .arg(index)
                                                  .arg(step.trimmed(), sent, expected)));
    }
}

void TestRadioFollower::offsetText_data()
{
    QTest::addColumn<QString>("text");
    // -1 stands for a text refused.
    QTest::addColumn<qint64>("offset");
    // The text the offset is shown as: signed unless zero, with commas between groups of three
    // whatever separators were typed.
    QTest::addColumn<QString>("shown");
    QTest::newRow("a 2 m transverter, grouped") << "+116,000,000" << qint64(116000000) << "+116,000,000";
    QTest::newRow("an upconverter, plain") << "125000000" << qint64(125000000) << "+125,000,000";
    QTest::newRow("a downconverter, grouped by underscores") << " -99_000 " << qint64(-99000) << "-99,000";
    QTest::newRow("none") << "0" << qint64(0) << "0";
    QTest::newRow("minus zero") << "-0" << qint64(0) << "0";
    QTest::newRow("grouped by spaces and apostrophes") << "1 296'000 000" << qint64(1296000000) << "+1,296,000,000";
    // The encoder's lowest frequency, 100000, plus -99999 leaves 1 Hz for the radio; one hertz
    // lower, in the next row, leaves 0 and is refused.
    QTest::newRow("the encoder's lowest frequency on the radio's 1 Hz") << "-99999" << qint64(-99999) << "-99,999";
    QTest::newRow("the radio at 0 Hz is refused") << "-100000" << qint64(-1) << "";
    QTest::newRow("below 0 Hz is refused") << "-125,000,000" << qint64(-1) << "";
    QTest::newRow("the largest") << "1000000000000" << qint64(kLargestRadioOffsetHz) << "+1,000,000,000,000";
    QTest::newRow("beyond the largest") << "1000000000001" << qint64(-1) << "";
    QTest::newRow("far beyond any integer") << "99999999999999999999999999" << qint64(-1) << "";
    QTest::newRow("empty") << "" << qint64(-1) << "";
    QTest::newRow("a sign alone") << "+" << qint64(-1) << "";
    QTest::newRow("a decimal point") << "116.5" << qint64(-1) << "";
    QTest::newRow("a separator first") << ",116" << qint64(-1) << "";
    QTest::newRow("a separator last") << "116," << qint64(-1) << "";
    QTest::newRow("two separators") << "116,,000" << qint64(-1) << "";
    QTest::newRow("two signs") << "+-116" << qint64(-1) << "";
    QTest::newRow("a unit") << "116 MHz" << qint64(-1) << "";
    // These count as digits in Unicode, so a test by character class alone would let them through.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662") << qint64(-1) << "";
}

void TestRadioFollower::offsetText()
{
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QFETCH(QString, shown);
    const std::optional<int64_t> read = readRadioOffset(text);
    // As -1 marks a refusal, no row can expect an offset of -1 Hz.
    if (offset == -1) {
        QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
        return;
    }
    // A failed check leaves the slot here, so the dereferences below always have a value.
    QVERIFY(read);
    QCOMPARE(*read, offset);
    QCOMPARE(radioOffsetText(*read), shown);
    // What the dialog shows reads back.
    QCOMPARE(readRadioOffset(radioOffsetText(*read)), read);
}

void TestRadioFollower::megahertz_data()
{
    QTest::addColumn<qint64>("hz");
    QTest::addColumn<QString>("text");
    QTest::newRow("kilohertz") << qint64(144174000) << "144.174";
    // At least three decimals are kept and zeros after them dropped: 28.174250 becomes 28.17425,
    // while 10 MHz stays 10.000.
    QTest::newRow("hertz") << qint64(28174250) << "28.17425";
    QTest::newRow("whole megahertz") << qint64(10000000) << "10.000";
    QTest::newRow("below one megahertz") << qint64(100000) << "0.100";
    // The value is larger than 32 bits can hold, and its last hertz must survive.
    QTest::newRow("gigahertz") << qint64(10368100001) << "10368.100001";
}

void TestRadioFollower::megahertz()
{
    QFETCH(qint64, hz);
    QFETCH(QString, text);
    QCOMPARE(megahertzText(hz), text);
}

void TestRadioFollower::fastPoll_data()
{
    // Steps "<ms> same|change [off] => <interval>": a poll's reply at that time, unchanged or changed, with
    // the radio following the encoder unless "off"; "end" ends the fast poll.
    QTest::addColumn<QString>("script");
    QTest::newRow("at rest the poll rests") << "0 same => 300; 300 same => 300";
    // The change comes at 300, so 2299 is 1999 ms later and still fast, while 2300 is exactly 2000
    // ms later and rests.
    QTest::newRow("a change makes it fast until two seconds pass without one")
        << "0 same => 300; 300 change => 50; 350 same => 50; 2299 same => 50; 2300 same => 300; 2600 same => 300";
    // Counted from the change at 1500, 3400 is 1900 ms and 3500 is 2000 ms. Counted from the first
    // change, 3400 would already rest.
    QTest::newRow("each change starts the quiet spell again")
        << "0 change => 50; 1500 change => 50; 3400 same => 50; 3500 same => 300";
    QTest::newRow("without a radio following, a change leaves it resting") << "0 change off => 300; 50 same => 300";
    // The radio follows again at 100, well within two seconds of the change, yet the poll stays at
    // rest: only a new change restarts it.
    QTest::newRow("a radio that stops following ends it at once")
        << "0 change => 50; 50 same off => 300; 100 same => 300";
    QTest::newRow("ended: the next change makes it fast again") << "0 change => 50; end => 300; 50 same => 300; "
                                                                   "100 change => 50";
}

void TestRadioFollower::fastPoll()
{
    QFETCH(QString, script);
    FastPollRule rule;
    for (const QString &step : script.split(QLatin1Char(';'))) {
        const QStringList parts = step.split(QStringLiteral("=>"));
        const QStringList words = parts.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qint64 expected = parts.value(1).trimmed().toLongLong();
        qint64 interval = -1;
        if (words.value(0) == QLatin1String("end")) {
            rule.end();
            interval = rule.interval().count();
        } else {
            // A missing third word is not "off", so a step means a following radio by default.
            interval = rule.replied(words.value(1) == QLatin1String("change"), words.value(2) != QLatin1String("off"),
                                    std::chrono::milliseconds(words.value(0).toLongLong()))
                           .count();
        }
        QVERIFY2(interval == expected, qPrintable(QStringLiteral("%1: %2 ms").arg(step.trimmed()).arg(interval)));
        // The flag and the interval must agree after every step, "end" included.
        QCOMPARE(rule.fast(), interval == FastPollRule::kFastInterval.count());
    }
}

// No application object is created. The rules get their times and events from the scripts, so no
// event loop is needed.
QTEST_APPLESS_MAIN(TestRadioFollower)
#include "tst_radiofollower.moc"
