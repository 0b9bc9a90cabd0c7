#pragma once

#include <QString>
#include <vector>

// The figures of all sections, printed together at the end: section, name, value, goal.
class BenchTable {
public:
    void add(const QString &section, const QString &name, const QString &value, const QString &goal = {});
    void print() const;

private:
    struct Row {
        QString section;
        QString name;
        QString value;
        QString goal;
    };
    std::vector<Row> m_rows;
};

// CPU seconds (user and system) of the calling thread, and of the whole process.
double ThreadCpuSeconds();
double ProcessCpuSeconds();
// A figure with a fixed number of decimals.
QString Figure(double value, int decimals, const QString &unit = {});
