// SPDX-License-Identifier: GPL-3.0-or-later
#include "frequencytext.h"

#include "displayformat.h"
#include "tuning.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("FrequencyText", text);
}

FrequencyReading refusal(const QString &reason)
{
    return {std::nullopt, reason};
}

// The operator's text inside a reason, cut short when it is long.
QString quoted(const QString &text)
{
    constexpr qsizetype kLongest = 24;
    const QString shown = text.size() > kLongest ? text.left(kLongest) + QStringLiteral("...") : text;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// A number without a unit is megahertz below the first of these, kilohertz below the second, hertz from
// there on.
constexpr int64_t kKilohertzFrom = 1000;
constexpr int64_t kHertzFrom = 100000;
// More digits before the decimal mark are far beyond the range; up to this many, the sums that read the
// number stay within 64 bits.
constexpr qsizetype kMaxWholeDigits = 12;

// The places of the decimal point behind a unit: megahertz have six, kilohertz three, hertz none.
std::optional<int> unitDecimals(const QString &unit)
{
    const QString u = unit.toLower();
    if (u == QLatin1String("mhz") || u == QLatin1String("m"))
        return 6;
    if (u == QLatin1String("khz") || u == QLatin1String("k"))
        return 3;
    if (u == QLatin1String("hz"))
        return 0;
    return std::nullopt;
}

// A number as written: the digits of its whole part with any grouping taken out, and those of its fraction.
struct WrittenNumber {
    QString whole, fraction;
};

// The whole part grouped in threes behind a first group of one to three digits, or none.
std::optional<QString> ungrouped(const QString &text, QChar separator)
{
    const QStringList groups = text.split(separator);
    QString digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &group = groups[i];
        if (!isDigits(group) || (i == 0 ? group.size() > 3 : group.size() != 3))
            return std::nullopt;
        digits += group;
    }
    return digits;
}

std::optional<WrittenNumber> splitNumber(const QString &number)
{
    const qsizetype points = number.count(QLatin1Char('.'));
    const qsizetype commas = number.count(QLatin1Char(','));
    if (points == 0 && commas == 0)
        return WrittenNumber{number, QString()};
    if (points == 0 || commas == 0) {
        const QChar separator = points ? QLatin1Char('.') : QLatin1Char(',');
        if (points + commas == 1) {
            const qsizetype at = number.indexOf(separator);
            const QString whole = number.left(at), fraction = number.mid(at + 1);
            if (!isDigits(whole) || !isDigits(fraction))
                return std::nullopt;
            return WrittenNumber{whole, fraction};
        }
        if (const std::optional<QString> digits = ungrouped(number, separator))
            return WrittenNumber{*digits, QString()};
        return std::nullopt;
    }
    // Both: the last separator is the decimal mark and stands alone; the other one groups the whole part.
    const qsizetype at = std::max(number.lastIndexOf(QLatin1Char('.')), number.lastIndexOf(QLatin1Char(',')));
    const QChar mark = number[at];
    const QChar group = mark == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    if (number.count(mark) != 1 || !isDigits(QStringView(number).mid(at + 1)))
        return std::nullopt;
    if (const std::optional<QString> digits = ungrouped(number.left(at), group))
        return WrittenNumber{*digits, number.mid(at + 1)};
    return std::nullopt;
}

// The display's forms: megahertz, kilohertz and hertz with two different separators, or kilohertz and
// hertz alone as a zero-suppressed line shows them below 1 MHz.
std::optional<int64_t> displayForm(const QString &number)
{
    static const QRegularExpression kVfoLine(QStringLiteral("^(\\d{1,2})([.,])(\\d{3})([.,])(\\d{3})$"));
    static const QRegularExpression kBelowOneMegahertz(QStringLiteral("^([1-9]\\d{2})[.,](\\d{3})$"));
    if (const QRegularExpressionMatch m = kVfoLine.match(number); m.hasMatch() && m.captured(2) != m.captured(4))
        return m.captured(1).toLongLong() * 1000000 + m.captured(3).toLongLong() * 1000 + m.captured(5).toLongLong();
    if (const QRegularExpressionMatch m = kBelowOneMegahertz.match(number); m.hasMatch())
        return m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong();
    return std::nullopt;
}

// Exact megahertz without trailing zeros: 100000 gives "0.1", 29999900 "29.9999".
QString megahertzText(int32_t hz)
{
    QString text = QString::number(hz / 1000000);
    QString fraction = QStringLiteral("%1").arg(hz % 1000000, 6, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

FrequencyReading inVfoRange(int64_t hz)
{
    if (hz < kVfoLowerLimit || hz > kVfoUpperLimit)
        return refusal(translated("Outside the VFO's range, %1 to %2 MHz")
                           .arg(megahertzText(kVfoLowerLimit), megahertzText(kVfoUpperLimit)));
    return {int32_t(hz), QString()};
}

} // namespace

FrequencyReading readFrequency(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return refusal(translated("Type a frequency"));
    if (typed.front() == QLatin1Char('-') || typed.front() == QChar(0x2212))
        return refusal(translated("A frequency cannot be negative"));

    qsizetype end = 0;
    while (end < typed.size() && (isAsciiDigit(typed[end]) || isSeparator(typed[end])))
        ++end;
    const QString number = typed.left(end);
    const QString unit = typed.mid(end).trimmed();
    if (number.isEmpty() || !std::all_of(unit.begin(), unit.end(), [](QChar c) { return c.isLetter(); }))
        return refusal(translated("%1 is not a frequency").arg(quoted(typed)));

    std::optional<int> decimals;
    if (!unit.isEmpty()) {
        decimals = unitDecimals(unit);
        if (!decimals)
            return refusal(translated("Unknown unit %1: use MHz, kHz or Hz").arg(quoted(unit)));
    } else if (const std::optional<int64_t> hz = displayForm(number)) {
        return inVfoRange(*hz);
    }

    const std::optional<WrittenNumber> written = splitNumber(number);
    if (!written)
        return refusal(translated("Decimal point or thousands separator out of place"));

    QString whole = written->whole;
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    const bool huge = whole.size() > kMaxWholeDigits;
    const int64_t wholeValue = huge ? 0 : whole.toLongLong();
    if (!decimals)
        decimals = huge || wholeValue >= kHertzFrom ? 0 : wholeValue >= kKilohertzFrom ? 3 : 6;

    QString fraction = written->fraction;
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > *decimals)
        return refusal(translated("Finer than 1 Hz"));
    if (huge)
        return inVfoRange(int64_t(kVfoUpperLimit) + 1);

    int64_t hz = wholeValue;
    for (int i = 0; i < *decimals; ++i)
        hz = hz * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    return inVfoRange(hz);
}

QString frequencyRuleText()
{
    return translated("MHz below 1000, kHz up to 99999, Hz above; or add MHz, kHz or Hz");
}

QString frequencyFieldText(int32_t hz, bool usaFormat)
{
    constexpr qsizetype kCaptionLength = sizeof("FREQ:") - 1;
    return QString::fromLatin1(formatVfoLine(hz, true, usaFormat).mid(kCaptionLength)).trimmed();
}
