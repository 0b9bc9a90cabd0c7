// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchtable.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // The microsecond parts may add up to more than a second; as doubles they need no carry: 1 s +
    // 0 s and 700000 + 600000 µs give 2.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

double threadCpuSeconds()
{
    // Counts the calling thread alone, so it has to be called on the thread being measured.
    return cpuSeconds(RUSAGE_THREAD);
}

double processCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

QString figure(double value, int decimals, const QString &unit)
{
    const QString number = QString::number(value, 'f', decimals);
    return unit.isEmpty() ? number : number + ' ' + unit;
}

QString ratio(double value, double reference, const QString &referenceName, Want want, double limit)
{
    // Written as a negation so that a NaN reference is turned away together with zero and negative
    // ones.
    if (!(reference > 0))
        return QStringLiteral("n/a");
    const double ratio = value / reference;
    QString cell = QString::number(ratio, 'f', 2) + QStringLiteral("x ") + referenceName;
    // The verdict uses the unrounded ratio: 0.999 against a limit of 1 shows as 1.00x and is still
    // ok. A ratio equal to its limit misses Below but meets AtLeast.
    if (want == Want::Below)
        cell += ratio < limit ? QStringLiteral("  ok") : QStringLiteral("  missed");
    else if (want == Want::AtLeast)
        cell += ratio >= limit ? QStringLiteral("  ok") : QStringLiteral("  missed");
    return cell;
}

void BenchTable::add(const QString &section, const QString &name, const QString &value, const QString &goal,
                     const QString &ratio)
{
    m_rows.push_back({section, name, value, goal, ratio});
}

void BenchTable::print() const
{
    // The widths start at the lengths of the column headings, so short or absent rows never make a
    // column narrower than its title.
    qsizetype sectionWidth = 7;
    qsizetype nameWidth = 4;
    qsizetype valueWidth = 5;
    qsizetype goalWidth = 4;
    for (const Row &row : m_rows) {
        sectionWidth = std::max(sectionWidth, row.section.size());
        nameWidth = std::max(nameWidth, row.name.size());
        valueWidth = std::max(valueWidth, row.value.size());
        goalWidth = std::max(goalWidth, row.goal.size());
    }
    const auto line = [&](const Row &row) {
        const QString text = row.section.leftJustified(sectionWidth) + QStringLiteral("  ") +
                             row.name.leftJustified(nameWidth) + QStringLiteral("  ") +
                             row.value.rightJustified(valueWidth) + QStringLiteral("  ") +
                             row.goal.leftJustified(goalWidth) + QStringLiteral("  ") + row.ratio;
        // Trimming drops the padding left at the end of a row without goal or ratio. The ratio is
        // the last column and needs no width of its own.
        std::printf("%s\n", qPrintable(text.trimmed()));
    };
    line({"section", "name", "value", "goal", "ratio"});
    for (const Row &row : m_rows)
        line(row);
}
