// kv284bench: measures the program's parts against the simulated encoder and prints the figures with
// their goals. It asserts nothing; the numbers are for reading.
#include "benchtable.h"
#include "linkbench.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

struct Section {
    const char *name;
    void (*run)(BenchTable &);
};

// One row per part of the program, in the order they are measured.
const Section Sections[] = {
    {"link", BenchLink},
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Section names on the command line choose which sections run; none means all.
    const QStringList chosen = app.arguments().mid(1);
    BenchTable table;
    for (const Section &section : Sections) {
        if (!chosen.isEmpty() && !chosen.contains(section.name))
            continue;
        std::fprintf(stderr, "kv284bench: %s ...\n", section.name);
        section.run(table);
    }
    table.print();
    return 0;
}
