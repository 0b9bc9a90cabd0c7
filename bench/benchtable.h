// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

// The figures of all sections, printed together at the end: section, name, value, goal and the ratio that
// compares the value with its goal or its peer.
class BenchTable {
public:
    void add(const QString &section, const QString &name, const QString &value, const QString &goal = {},
             const QString &ratio = {});
    void print() const;

private:
    struct Row {
        QString section;
        QString name;
        QString value;
        QString goal;
        QString ratio;
    };
    std::vector<Row> m_rows;
};

// CPU seconds (user and system) of the calling thread, and of the whole process.
double threadCpuSeconds();
double processCpuSeconds();
// A figure with a fixed number of decimals.
QString figure(double value, int decimals, const QString &unit = {});

// Which side of its limit a ratio must stay on; Nothing for a ratio without a goal.
enum class Want { Nothing, Below, AtLeast };
// The ratio cell: value / reference against the named reference ("0.82x limit"), followed by "ok" or
// "missed" when the ratio has a goal (below the limit, or at least the limit).
QString ratio(double value, double reference, const QString &referenceName, Want want = Want::Nothing,
              double limit = 1.0);
