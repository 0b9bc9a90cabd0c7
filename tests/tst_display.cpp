// SPDX-License-Identifier: GPL-3.0-or-later
// The display lines, the option rule and the tuning arithmetic: pure functions, no window.
#include "displayformat.h"
#include "radiostate.h"
#include "tuning.h"

#include <QTest>

// Pins exact results of the formatting, option and wheel functions, so a change of one character
// or one limit fails a named row. Table-driven tests come in pairs: Qt Test calls the _data slot
// first, then runs its partner once per row, and QFETCH picks the columns up by name and type. The
// zone numbers the wheel tests pass in are the same ones the zone test derives from a pixel
// position. No state is shared between tests, so they can run alone or in any order.
class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds tests through the private slots; a slot ending in _data is not run as a test
    // but supplies rows to the slot with the rest of its name.
    void vfoLine_data();
    void vfoLine();
    void memoryLine_data();
    void memoryLine();
    void anyValueFormatsWithoutFault();
    void optionRule();
    void zones_data();
    void zones();
    void vfoWheel_data();
    void vfoWheel();
    void memoryWheel_data();
    void memoryWheel();
    void progStepWheelHasNoLimit();
};

// Each expected line is 16 characters, so a digit keeps its position whatever the options: the MHz
// units are at index 7 and the hundreds of kHz at index 9, counting from 0. The wheel zones rely
// on these positions.
void TestDisplay::vfoLine_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("zeroSuppression");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QByteArray>("line");
    // The QByteArray wrapper is needed: a bare literal streamed into a row is stored as a QString,
    // which would not match the column type.
    QTest::newRow("usa zs") << 7100000 << true << true << QByteArray("FREQ:  7,100.000");
    QTest::newRow("ita zs") << 7100000 << true << false << QByteArray("FREQ:  7.100,000");
    QTest::newRow("usa no zs") << 7100000 << false << true << QByteArray("FREQ: 07,100.000");
    QTest::newRow("ita no zs") << 7100000 << false << false << QByteArray("FREQ: 07.100,000");
    // With suppression on, the separator after the megahertz is blanked along with both digits,
    // leaving four spaces after the colon so that 500 still starts at index 9.
    QTest::newRow("below 1 MHz usa zs blanks the megahertz")
        << 500000 << true << true << QByteArray("FREQ:    500.000");
    QTest::newRow("below 1 MHz ita zs blanks the megahertz")
        << 500000 << true << false << QByteArray("FREQ:    500,000");
    QTest::newRow("20 m usa") << 14074000 << true << true << QByteArray("FREQ: 14,074.000");
    QTest::newRow("20 m ita no zs") << 14074000 << false << false << QByteArray("FREQ: 14.074,000");
    QTest::newRow("lowest usa zs") << 100000 << true << true << QByteArray("FREQ:    100.000");
    QTest::newRow("lowest ita zs") << 100000 << true << false << QByteArray("FREQ:    100,000");
    QTest::newRow("lowest usa no zs") << 100000 << false << true << QByteArray("FREQ: 00,100.000");
    QTest::newRow("lowest ita no zs") << 100000 << false << false << QByteArray("FREQ: 00.100,000");
    QTest::newRow("initial value ita zs") << 12345600 << true << false << QByteArray("FREQ: 12.345,600");
}

void TestDisplay::vfoLine()
{
    QFETCH(int, frequency);
    QFETCH(bool, zeroSuppression);
    QFETCH(bool, usa);
    QFETCH(QByteArray, line);
    QCOMPARE(formatVfoLine(frequency, zeroSuppression, usa), line);
}

// Suppression also governs the channel number: channel 5 is padded to "  5" with it and to "005"
// without it.
void TestDisplay::memoryLine_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("zeroSuppression");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("usa zs") << 5 << 7100000 << true << true << QByteArray("M  5:  7,100.000");
    QTest::newRow("ita zs") << 5 << 7100000 << true << false << QByteArray("M  5:  7.100,000");
    QTest::newRow("usa no zs") << 5 << 7100000 << false << true << QByteArray("M005: 07,100.000");
    QTest::newRow("ita no zs") << 5 << 7100000 << false << false << QByteArray("M005: 07.100,000");
    QTest::newRow("below 1 MHz zs") << 5 << 500000 << true << true << QByteArray("M  5:    500.000");
    // Both -1 and 0 count as an undefined channel, and the marker replaces the frequency under
    // either separator style.
    QTest::newRow("not defined zs") << 5 << -1 << true << true << QByteArray("M  5:  [NOT DEF]");
    QTest::newRow("not defined no zs") << 5 << 0 << false << false << QByteArray("M005:  [NOT DEF]");
    QTest::newRow("channel 0 empty zs") << 0 << -1 << true << false << QByteArray("M  0:  [NOT DEF]");
    QTest::newRow("channel 0 zero no zs") << 0 << 0 << false << true << QByteArray("M000:  [NOT DEF]");
    QTest::newRow("channel 999 top zs") << 999 << 29999900 << true << true << QByteArray("M999: 29,999.900");
    QTest::newRow("channel 999 top no zs") << 999 << 29999900 << false << true << QByteArray("M999: 29,999.900");
    QTest::newRow("channel 12 at 950 kHz") << 12 << 950000 << true << true << QByteArray("M 12:    950.000");
}

void TestDisplay::memoryLine()
{
    QFETCH(int, channel);
    QFETCH(int, frequency);
    QFETCH(bool, zeroSuppression);
    QFETCH(bool, usa);
    QFETCH(QByteArray, line);
    QCOMPARE(formatMemoryLine(channel, frequency, zeroSuppression, usa), line);
}

void TestDisplay::anyValueFormatsWithoutFault()
{
    // Extreme values are not drawn meaningfully, but they must not overrun or crash.
    for (int32_t v : {INT32_MIN, -1, 0, 99999999, 100000000, INT32_MAX}) {
        // The two bits of mask run through the four option pairs: bit 0 is zero suppression, bit 1
        // the USA format.
        for (int mask = 0; mask < 4; ++mask) {
            QVERIFY(!formatVfoLine(v, mask & 1, mask & 2).isEmpty());
            QVERIFY(!formatMemoryLine(v, v, mask & 1, mask & 2).isEmpty());
            QVERIFY(!formatMemoryLine(v, 7100000, mask & 1, mask & 2).isEmpty());
        }
    }
    // Division truncates toward zero and the remainder keeps the sign, so -7100000 splits into -7
    // and -100 and both show a minus. The line grows to 17 characters, so a buffer sized for
    // exactly 16 would be too small.
    QCOMPARE(formatVfoLine(-7100000, true, true), QByteArray("FREQ: -7,-100.000"));
}

// Encoder and program values differ in all three options, so taking any one from the wrong source
// shows up.
void TestDisplay::optionRule()
{
    RadioState s;
    s.encoderUsaFormat = true;
    s.encoderZeroSuppression = false;
    s.encoderStep = 1000;
    s.stored.programUsaFormat = false;
    s.stored.programZeroSuppression = true;
    s.stored.programStep = 5000;

    s.stored.useEncoderConf = true;
    applyOptionRule(s);
    QCOMPARE(s.activeUsaFormat, true);
    QCOMPARE(s.activeZeroSuppression, false);
    QCOMPARE(s.activeStep, 1000);

    s.stored.useEncoderConf = false;
    applyOptionRule(s);
    QCOMPARE(s.activeUsaFormat, false);
    QCOMPARE(s.activeZeroSuppression, true);
    QCOMPARE(s.activeStep, 5000);

    // The format rule leaves the step alone, the step rule the format.
    s.stored.useEncoderConf = true;
    // The active step is still 5000 from the previous call; had this rule touched it, the
    // encoder's 1000 would appear.
    applyFormatRule(s);
    QCOMPARE(s.activeStep, 5000);
    QCOMPARE(s.activeUsaFormat, true);
    s.stored.useEncoderConf = false;
    // The program format is false here, so an active format that stays true shows that the step
    // rule did not copy it.
    applyStepRule(s);
    QCOMPARE(s.activeUsaFormat, true);
    QCOMPARE(s.activeStep, 5000);
}

// A zone is width / 16 pixels wide in whole numbers, and its border pixels belong to no zone. For
// 703 that gives 43: zone 5 lies between 215 and 258, so 216 to 257 count, and beyond 16 * 43 =
// 688 there is nothing.
void TestDisplay::zones_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zone"); // -1: no zone
    QTest::newRow("left edge") << 0 << 703 << -1;
    QTest::newRow("inside zone 0") << 1 << 703 << 0;
    QTest::newRow("border 5") << 215 << 703 << -1;
    QTest::newRow("first of zone 5") << 216 << 703 << 5;
    QTest::newRow("last of zone 5") << 257 << 703 << 5;
    QTest::newRow("border 6") << 258 << 703 << -1;
    QTest::newRow("last of zone 15") << 687 << 703 << 15;
    QTest::newRow("right of 16 w") << 690 << 703 << -1;
    // Zones scale with the label: 1406 / 16 = 87, and 500 falls between 435 and 522, again zone 5.
    QTest::newRow("wider window") << 500 << 1406 << 5;
    // Below 16 pixels the zone width is 0, which must give no zone rather than a division by zero.
    QTest::newRow("label narrower than 16") << 5 << 15 << -1;
}

void TestDisplay::zones()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, zone);
    QCOMPARE(tuningZone(x, width).value_or(-1), zone);
    // Zone 5 is the blank after "FREQ:", where the wheel moves by the program step; a position
    // without a zone must not count as it.
    QCOMPARE(inProgStepZone(x, width), zone == 5);
}

// Zones 6 to 15 match the character indexes of the VFO line, so 7 is the MHz digit and 8 a
// separator.
void TestDisplay::vfoWheel_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("after");
    QTest::newRow("tens of MHz up at the top stays") << 29999900 << 6 << true << 5000 << 29999900;
    // 150000 - 100000 = 50000 is below the floor, so the result is raised to 100000.
    QTest::newRow("hundreds of kHz down to the floor") << 150000 << 9 << false << 5000 << 100000;
    QTest::newRow("MHz up") << 7100000 << 7 << true << 5000 << 8100000;
    QTest::newRow("kHz down") << 7100000 << 11 << false << 5000 << 7099000;
    QTest::newRow("tens of kHz up") << 7100000 << 10 << true << 5000 << 7110000;
    QTest::newRow("hundreds of Hz up") << 7100000 << 13 << true << 5000 << 7100100;
    QTest::newRow("separator changes nothing") << 7100000 << 8 << true << 5000 << 7100000;
    QTest::newRow("tens of Hz change nothing") << 7100000 << 14 << false << 5000 << 7100000;
    // The floor is applied even when nothing is added or subtracted.
    QTest::newRow("no zone still applies the limit") << 50000 << -1 << false << 5000 << 100000;
    QTest::newRow("step zone up") << 7100000 << 5 << true << 5000 << 7105000;
    QTest::newRow("step zone down") << 7100000 << 5 << false << 5000 << 7095000;
    QTest::newRow("upper limit only when turning up") << 35000000 << 8 << false << 5000 << 35000000;
}

void TestDisplay::vfoWheel()
{
    QFETCH(int, before);
    QFETCH(int, zone);
    QFETCH(bool, up);
    QFETCH(int, step);
    QFETCH(int, after);
    const std::optional<int> z = zone < 0 ? std::nullopt : std::optional<int>(zone);
    // The leading :: is required, because inside the class the plain name finds the test slot
    // instead of the function under test.
    QCOMPARE(::vfoWheel(before, z, up, step), after);
}

// Leaving 0 to 999 lands on the opposite end and is not a modulo: 950 + 100 gives 0, not 50, and 5
// - 10 gives 999, not 995.
void TestDisplay::memoryWheel_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("after");
    QTest::newRow("999 units up wraps to 0") << 999 << 3 << true << 0;
    QTest::newRow("0 units down wraps to 999") << 0 << 3 << false << 999;
    QTest::newRow("5 tens down wraps to 999") << 5 << 2 << false << 999;
    QTest::newRow("950 hundreds up wraps to 0") << 950 << 1 << true << 0;
    QTest::newRow("50 hundreds down wraps to 999") << 50 << 1 << false << 999;
    QTest::newRow("tens up") << 12 << 2 << true << 22;
    QTest::newRow("colon zone changes nothing") << 12 << 4 << true << 12;
}

void TestDisplay::memoryWheel()
{
    QFETCH(int, before);
    QFETCH(int, zone);
    QFETCH(bool, up);
    QFETCH(int, after);
    QCOMPARE(::memoryWheel(before, zone, up), after);
}

// Unlike vfoWheel, the result may pass both 100000 and 29999900.
void TestDisplay::progStepWheelHasNoLimit()
{
    QCOMPARE(progStepWheel(100000, false, 5000), 95000);
    QCOMPARE(progStepWheel(29999900, true, 5000), 30004900);
    // Wrap-around is the expected result, but signed overflow is undefined in C++, so the function
    // cannot rely on a plain int addition here.
    QCOMPARE(progStepWheel(INT32_MAX, true, 1), INT32_MIN);
}

// This main creates no application object, so a test added here cannot use widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestDisplay)
#include "tst_display.moc"
