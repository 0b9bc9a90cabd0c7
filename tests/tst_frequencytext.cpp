// SPDX-License-Identifier: GPL-3.0-or-later
// A typed frequency: the spellings an operator uses, the display's own forms, and the refusals with their
// reasons.
#include "displayformat.h"
#include "frequencytext.h"
#include "tuning.h"

#include <QTest>

namespace {

// The four reasons below are compared whole with the reader's error text, so a changed wording or
// full stop there must be changed here too. The limits in this one are 100000 and 29999900 Hz.
const QString kRangeReason = QStringLiteral("Outside the VFO's range, 0.1 to 29.9999 MHz");
const QString kSeparatorReason = QStringLiteral("Decimal point or thousands separator out of place");
const QString kFinerReason = QStringLiteral("Finer than 1 Hz");
const QString kNegativeReason = QStringLiteral("A frequency cannot be negative");

} // namespace

// Qt Test calls each _data slot first and then its partner once per row. Two pairs feed typed text
// to readFrequency, for its hertz or its reason. The third pair formats frequencies and reads them
// back, and the fourth pins the text that frequencyFieldText writes. Rows share no state, so one
// can be added or removed alone.
class TestFrequencyText : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void displayLinesReadBack_data();
    void displayLinesReadBack();
    void fieldText_data();
    void fieldText();
};

// Each row pairs a typed text with the whole hertz it must give. The column names and types have
// to match the QFETCH lines in accepted().
void TestFrequencyText::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hz");

    // With a unit, the unit alone sets the scale. Its case does not matter, and a blank, a tab or
    // nothing may stand before it.
    QTest::newRow("MHz with a blank") << "7.074 MHz" << 7074000;
    QTest::newRow("kHz with a blank") << "7074 kHz" << 7074000;
    QTest::newRow("Hz with a blank") << "7074000 Hz" << 7074000;
    QTest::newRow("M") << "7.074M" << 7074000;
    QTest::newRow("k") << "7074k" << 7074000;
    QTest::newRow("hz in lower case") << "7074000hz" << 7074000;
    QTest::newRow("mhz in lower case") << "14.2 mhz" << 14200000;
    QTest::newRow("MHZ in capitals") << "14.2 MHZ" << 14200000;
    QTest::newRow("KHZ without a blank") << "7074KHZ" << 7074000;
    QTest::newRow("tab before the unit") << "7.074\tMHz" << 7074000;
    QTest::newRow("blanks around") << "   7.074 MHz  " << 7074000;
    QTest::newRow("kHz with a fraction") << "7074.5 kHz" << 7074500;
    QTest::newRow("kHz below 1 MHz") << "500 kHz" << 500000;
    QTest::newRow("MHz below 1 MHz") << "0.5 MHz" << 500000;
    QTest::newRow("grouped kHz with a unit") << "14,074.5 kHz" << 14074500;

    // Without a unit the size of the number chooses one: 14 is MHz, 1000 is already kHz and 100000
    // is already Hz. The rows sit on both sides of these steps.
    QTest::newRow("bare MHz with a fraction") << "7.074" << 7074000;
    QTest::newRow("bare whole MHz") << "14" << 14000000;
    QTest::newRow("bare MHz with blanks") << "  14  " << 14000000;
    QTest::newRow("bare lowest") << "0.1" << 100000;
    QTest::newRow("bare highest") << "29.9999" << 29999900;
    // Six decimals of a megahertz are single hertz, so 0.999999 gives 999999 with nothing rounded.
    QTest::newRow("bare MHz to the last hertz") << "0.999999" << 999999;
    QTest::newRow("bare 1000 is kHz") << "1000" << 1000000;
    QTest::newRow("bare kHz") << "7074" << 7074000;
    QTest::newRow("bare kHz with a fraction") << "7074.5" << 7074500;
    QTest::newRow("bare highest in kHz") << "29999.9" << 29999900;
    QTest::newRow("bare 100000 is Hz") << "100000" << 100000;
    QTest::newRow("bare Hz") << "7074000" << 7074000;
    QTest::newRow("leading zeros") << "0007.074" << 7074000;

    // This row gives 7074000 whether the comma marks decimals (7.074 MHz) or thousands (7074 kHz).
    // The next row, with four digits after the comma, can be a decimal comma only.
    QTest::newRow("decimal comma") << "7,074" << 7074000;
    QTest::newRow("decimal comma, four places") << "7,0745" << 7074500;
    QTest::newRow("exact fraction") << "7.0745 MHz" << 7074500;
    // Eight decimals, but the last ones are zeros, so nothing finer than 1 Hz is lost and the text
    // is accepted.
    QTest::newRow("zeros beyond the hertz") << "7.07450000 MHz" << 7074500;
    QTest::newRow("every hertz") << "14.074123" << 14074123;

    // Where both marks occur, the last one is the decimal mark and the other groups thousands:
    // 14,074.000 is 14074 and, by its size, kHz.
    QTest::newRow("USA line") << "14,074.000" << 14074000;
    QTest::newRow("ITA line") << "14.074,000" << 14074000;
    QTest::newRow("USA line with hertz") << "14,074.123" << 14074123;
    QTest::newRow("ITA line with hertz") << "14.074,123" << 14074123;
    QTest::newRow("USA zero-suppressed") << "7,100.000" << 7100000;
    QTest::newRow("ITA zero-suppressed") << "7.100,000" << 7100000;
    QTest::newRow("USA zero-suppressed with the blank") << " 7,100.000" << 7100000;
    QTest::newRow("USA without suppression") << "07,100.000" << 7100000;
    QTest::newRow("ITA without suppression") << "07.100,000" << 7100000;
    QTest::newRow("USA below 1 MHz without suppression") << "00,500.000" << 500000;
    QTest::newRow("ITA below 1 MHz without suppression") << "00.500,000" << 500000;
    // Three digits, a mark and three digits is how the display shows less than 1 MHz, so this is
    // 500 kHz and not 500 MHz.
    QTest::newRow("USA below 1 MHz suppressed") << "500.000" << 500000;
    QTest::newRow("ITA below 1 MHz suppressed") << "500,000" << 500000;
    QTest::newRow("lowest line suppressed") << "100.000" << 100000;
    QTest::newRow("highest USA line") << "29,999.900" << 29999900;

    // The same mark twice can only be grouping, which leaves the whole number 14074000, large
    // enough to be Hz.
    QTest::newRow("Hz grouped by points") << "14.074.000" << 14074000;
    QTest::newRow("Hz grouped by commas") << "14,074,000" << 14074000;
    QTest::newRow("1 MHz grouped") << "1.000.000" << 1000000;
    QTest::newRow("grouped Hz with a unit") << "14,074,000 Hz" << 14074000;
    QTest::newRow("grouped kHz with a fraction") << "14,074.5" << 14074500;
    // A fraction of zero is allowed even in Hz. Compare 7074000.5, which is refused.
    QTest::newRow("grouped Hz with a zero fraction") << "1.234.567,0" << 1234567;
}

void TestFrequencyText::accepted()
{
    QFETCH(QString, text);
    QFETCH(int, hz);
    const FrequencyReading reading = readFrequency(text);
    // Checked before the value, so that a wrongly refused text fails with its reason in the log.
    QCOMPARE(reading.error, QString());
    // QVERIFY leaves the slot on failure, so the dereference below is never reached without a
    // value.
    QVERIFY(reading.hz.has_value());
    QCOMPARE(*reading.hz, hz);
}

// The rows are grouped by reason. Where a text breaks two rules, the expected reason also fixes
// which one is reported.
void TestFrequencyText::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    // Empty and blank texts get the same prompt, not a quotation of nothing.
    QTest::newRow("empty") << ""
                           << "Type a frequency";
    QTest::newRow("blanks") << "   "
                            << "Type a frequency";
    QTest::newRow("letters") << "abc"
                             << "\"abc\" is not a frequency";
    QTest::newRow("a unit alone") << "MHz"
                                  << "\"MHz\" is not a frequency";
    QTest::newRow("letter inside") << "7a074"
                                   << "\"7a074\" is not a frequency";
    QTest::newRow("digits after the unit") << "7.074 MHz 5"
                                           << "\"7.074 MHz 5\" is not a frequency";
    QTest::newRow("blank inside the number") << "7 074"
                                             << "\"7 074\" is not a frequency";
    QTest::newRow("plus sign") << "+7"
                               << "\"+7\" is not a frequency";
    // The quoted text is cut after 24 characters and three dots are added. This one has 29.
    QTest::newRow("long text cut short") << "the twenty metre band, please"
                                         << "\"the twenty metre band, p...\" is not a frequency";

    // The number is good here, so the complaint is about the unit, quoted in the case it was typed
    // in.
    QTest::newRow("unknown unit") << "7.074 GHz"
                                  << "Unknown unit \"GHz\": use MHz, kHz or Hz";
    QTest::newRow("misspelt unit") << "7.074 mhzz"
                                   << "Unknown unit \"mhzz\": use MHz, kHz or Hz";

    // Two equal marks mean grouping, and the groups after the first must have three digits. Here
    // they have one and two.
    QTest::newRow("two decimal points") << "7.0.74" << kSeparatorReason;
    QTest::newRow("two points together") << "7..074" << kSeparatorReason;
    QTest::newRow("nothing before the point") << ".5" << kSeparatorReason;
    QTest::newRow("nothing after the point") << "7." << kSeparatorReason;
    QTest::newRow("two decimal marks after grouping") << "14,074.000.5" << kSeparatorReason;
    QTest::newRow("a group of two") << "1,23.5" << kSeparatorReason;
    // The first group may be shorter than three digits but not longer.
    QTest::newRow("first group of four") << "1234,567,000" << kSeparatorReason;
    QTest::newRow("grouped with a unit, short group") << "7.07.400 Hz" << kSeparatorReason;

    // 7.074 would be accepted without its sign, so the sign alone brings the refusal.
    QTest::newRow("negative") << "-7.074" << kNegativeReason;
    QTest::newRow("negative with a unit") << "-7074 kHz" << kNegativeReason;
    QTest::newRow("negative after blanks") << "  -14" << kNegativeReason;

    // 14.0741234 MHz is 14074123.4 Hz. Such a text is refused and not rounded.
    QTest::newRow("finer than 1 Hz in MHz") << "14.0741234 MHz" << kFinerReason;
    QTest::newRow("finer than 1 Hz in kHz") << "7074.0005 kHz" << kFinerReason;
    QTest::newRow("finer than 1 Hz in Hz") << "7074000.5 Hz" << kFinerReason;
    QTest::newRow("finer than 1 Hz by size") << "7074000.5" << kFinerReason;
    // This is 99999.9 Hz, both too fine and below the range. Fineness is reported first.
    QTest::newRow("finer than 1 Hz and out of range") << "0.0999999" << kFinerReason;

    QTest::newRow("zero") << "0" << kRangeReason;
    // 99999 Hz, one hertz under the lower limit. The next row is one hertz over the upper limit.
    QTest::newRow("just below the range") << "0.099999" << kRangeReason;
    QTest::newRow("just above the range") << "29999901 Hz" << kRangeReason;
    QTest::newRow("above in MHz") << "29.99991" << kRangeReason;
    QTest::newRow("30 MHz") << "30" << kRangeReason;
    QTest::newRow("2 m band") << "144.3" << kRangeReason;
    // One less than the first number taken as Hz, so it is 99999 kHz, far above the range.
    QTest::newRow("99999 is kHz") << "99999" << kRangeReason;
    // A written unit overrides the display form: bare 100.000 is accepted as 100 kHz, but here it
    // is 100 MHz.
    QTest::newRow("line form with MHz") << "100.000 MHz" << kRangeReason;
    QTest::newRow("grouped Hz as kHz") << "7.074.000 kHz" << kRangeReason;
    // Twenty nines do not fit in 64 bits either. Such a number has to end as out of range. The
    // next row is exactly 2 to the power 32 in hertz.
    QTest::newRow("beyond 32 bits") << "99999999999999999999" << kRangeReason;
    QTest::newRow("beyond 32 bits in MHz") << "4294.967296 MHz" << kRangeReason;
}

void TestFrequencyText::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const FrequencyReading reading = readFrequency(text);
    // On failure the message shows the hertz that were read by mistake. value_or keeps the
    // expression valid in the passing case, where there is no value.
    QVERIFY2(!reading.hz.has_value(), qPrintable(QString::number(reading.hz.value_or(0))));
    QCOMPARE(reading.error, reason);
}

void TestFrequencyText::displayLinesReadBack_data()
{
    QTest::addColumn<bool>("usa");
    QTest::addColumn<bool>("zeroSuppression");
    QTest::newRow("USA, suppressed") << true << true;
    QTest::newRow("USA, not suppressed") << true << false;
    QTest::newRow("ITA, suppressed") << false << true;
    QTest::newRow("ITA, not suppressed") << false << false;
}

// Whatever the VFO line shows, typed back as it stands, is the same frequency.
void TestFrequencyText::displayLinesReadBack()
{
    QFETCH(bool, usa);
    QFETCH(bool, zeroSuppression);
    // The limits and the places where the number of digits changes are listed by hand, because
    // steps of 7919 from the lower limit need not meet them.
    QList<int32_t> frequencies = {kVfoLowerLimit, 999999, 1000000, 9999999, 10000000, kVfoUpperLimit};
    // A step that is prime to 10 lands on every digit in every place.
    for (int32_t f = kVfoLowerLimit; f <= kVfoUpperLimit; f += 7919)
        frequencies.append(f);
    for (const int32_t f : frequencies) {
        const QString line = QString::fromLatin1(formatVfoLine(f, zeroSuppression, usa));
        // The first five characters of the line are not part of the number. What follows goes to
        // the reader unchanged, including a blank left by zero suppression.
        const FrequencyReading reading = readFrequency(line.mid(5));
        // An empty optional is unequal to any number, so a refusal fails here too, and the message
        // carries both the line and the reason.
        QVERIFY2(reading.hz == f, qPrintable(line + QLatin1Char(' ') + reading.error));
        QCOMPARE(readFrequency(frequencyFieldText(f, usa)).hz, std::optional<int32_t>(f));
    }
}

// These texts also start with no blank or zero where the number is short, and below 1 MHz the
// grouping mark is gone.
void TestFrequencyText::fieldText_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<QString>("text");
    QTest::newRow("USA") << 14074000 << true << "14,074.000";
    QTest::newRow("ITA") << 14074000 << false << "14.074,000";
    QTest::newRow("USA below 10 MHz") << 7100000 << true << "7,100.000";
    QTest::newRow("ITA below 10 MHz") << 7100000 << false << "7.100,000";
    QTest::newRow("USA below 1 MHz") << 500000 << true << "500.000";
    QTest::newRow("ITA below 1 MHz") << 500000 << false << "500,000";
}

void TestFrequencyText::fieldText()
{
    QFETCH(int, hz);
    QFETCH(bool, usa);
    QFETCH(QString, text);
    QCOMPARE(frequencyFieldText(hz, usa), text);
}

// Nothing here needs a window system, so a core application is enough. The moc include is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFrequencyText)
#include "tst_frequencytext.moc"
