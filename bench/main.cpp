// SPDX-License-Identifier: GPL-3.0-or-later
// kv284bench: measures the program's parts against the simulated encoder and its peers, and prints the
// figures with their goals. It asserts nothing; the numbers are for reading. With --check, the soak's exit
// status says whether it found a wrong answer or a failed event (a short soak runs so among the tests).
#include "benchtable.h"
#include "benchwindow.h"
#include "channelbench.h"
#include "channeltablebench.h"
#include "linkbench.h"
#include "programbench.h"
#include "radiobench.h"
#include "radiocontrol.h"
#include "rigctlbench.h"
#include "soakbench.h"
#include "unplugbench.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct Section {
    const char *name;
    void (*run)(BenchTable &);
    // Run when no section is named; the long ones run only when named.
    bool byDefault = true;
};

// The parts of the program, in the order they are measured.
const Section Sections[] = {
    {"link", benchLink},       {"rigctl", benchRigctl}, {"channels", benchChannels}, {"table", benchChannelTable},
    {"program", benchProgram}, {"unplug", benchUnplug}, {"radio", benchRadio},       {"soak", benchSoak, false},
};

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0) : QByteArray("?");
}

// What the figures depend on: the cores, the processor, and how busy the machine was with other work.
void addMachine(BenchTable &table, const QByteArray &loadBefore)
{
    QByteArray model = "?";
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = cpuinfo.readLine(); !line.isEmpty(); line = cpuinfo.readLine()) {
            if (line.startsWith("model name")) {
                model = line.mid(line.indexOf(':') + 1).trimmed();
                break;
            }
        }
    }
    table.add("machine", "cores (nproc)", QString::number(QThread::idealThreadCount()));
    table.add("machine", "CPU model", QString::fromLatin1(model));
    table.add("machine", "load average (1 min) at start / end",
              QString::fromLatin1(loadBefore + " / " + loadAverage()));
}

} // namespace

int main(int argc, char *argv[])
{
    const int64_t enteredNs = steadyNs();
    // The same figures wherever it runs: no display needed, and the operator's home is never touched.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useTemporaryHome();
    if (argc > 1 && std::strcmp(argv[1], "--start-child") == 0)
        return startChild(argc, argv, enteredNs);
    if (argc > 1 && std::strcmp(argv[1], "--connected-child") == 0)
        return connectedChild(argc, argv);

    QApplication app(argc, argv);
    // As the program's main() does, once before any window.
    RadioControl::settleNumericLocale();
    // Section names on the command line choose which sections run; none means all but the long ones.
    QStringList chosen = app.arguments().mid(1);
    // --check: the exit status tells whether the soak found anything wrong (its figures are still only shown).
    const bool check = chosen.removeAll(QStringLiteral("--check")) > 0;
    QString error;
    if (!takeSoakArguments(chosen, &error)) {
        std::fprintf(stderr, "kv284bench: %s\n", qPrintable(error));
        return 2;
    }
    for (const QString &name : chosen) {
        if (std::none_of(std::begin(Sections), std::end(Sections),
                         [&name](const Section &section) { return name == QLatin1String(section.name); })) {
            std::fprintf(stderr, "kv284bench: no section \"%s\"\n", qPrintable(name));
            return 2;
        }
    }
    BenchTable table;
    const QByteArray loadBefore = loadAverage();
    for (const Section &section : Sections) {
        if (chosen.isEmpty() ? !section.byDefault : !chosen.contains(section.name))
            continue;
        std::fprintf(stderr, "kv284bench: %s ...\n", section.name);
        section.run(table);
    }
    addMachine(table, loadBefore);
    table.print();
    if (!check)
        return 0;
    const QStringList failures = soakFailures();
    for (const QString &failure : failures)
        std::fprintf(stderr, "kv284bench: soak: wrong: %s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}
