#include "benchtable.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

double ThreadCpuSeconds() {
    return cpuSeconds(RUSAGE_THREAD);
}

double ProcessCpuSeconds() {
    return cpuSeconds(RUSAGE_SELF);
}

QString Figure(double value, int decimals, const QString &unit) {
    const QString number = QString::number(value, 'f', decimals);
    return unit.isEmpty() ? number : number + ' ' + unit;
}

void BenchTable::add(const QString &section, const QString &name, const QString &value, const QString &goal) {
    m_rows.push_back({section, name, value, goal});
}

void BenchTable::print() const {
    qsizetype sectionWidth = 7;
    qsizetype nameWidth = 4;
    qsizetype valueWidth = 5;
    for (const Row &row : m_rows) {
        sectionWidth = std::max(sectionWidth, row.section.size());
        nameWidth = std::max(nameWidth, row.name.size());
        valueWidth = std::max(valueWidth, row.value.size());
    }
    const auto line = [&](const QString &section, const QString &name, const QString &value, const QString &goal) {
        std::printf("%s  %s  %s  %s\n", qPrintable(section.leftJustified(sectionWidth)),
                    qPrintable(name.leftJustified(nameWidth)), qPrintable(value.rightJustified(valueWidth)),
                    qPrintable(goal));
    };
    line("section", "name", "value", "goal");
    for (const Row &row : m_rows)
        line(row.section, row.name, row.value, row.goal);
}
