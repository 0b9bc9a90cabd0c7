// SPDX-License-Identifier: GPL-3.0-or-later
#include "programbench.h"

#include "benchtable.h"
#include "benchwindow.h"
#include "encodersession.h"
#include "mainwindow.h"
#include "qtseams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

// Measures the whole program by running this executable again in two child modes and reading the
// one line of numbers each child prints. The parent side takes the median start time over several
// runs, then starts a simulator and has one child connect to it and idle. The child side builds
// the real window, waits in the event loop and prints its figures only on success. Parent and
// child must agree on the number and order of the printed fields, as the parent checks only how
// many there are.
const QString Section = QStringLiteral("program");
// An odd number, so that the median is the middle run.
constexpr int kStartRuns = 5;
// The peak memory row spells out "10 s" in its text, so a change here needs one there too.
constexpr int kIdleSeconds = 10;

// Notes the first paint of any widget of the window, and when the painting it belongs to has finished.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> painted) : m_window(window), m_painted(std::move(painted)) {}

protected:
    // Installed on the application, this sees the events of every object on the GUI thread, so it
    // must first narrow them down to widgets inside the watched window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isWidgetType() has to come before the cast, as watched may be any QObject.
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            m_seen = true;
            // Called once the rest of this round of painting is done.
            QTimer::singleShot(0, this, m_painted);
        }
        // False lets the event go on to its widget; the painting itself happens only after this
        // returns.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_painted;
    bool m_seen = false;
};

// Takes a copy because it sorts. {310, 250, 270} gives 270; an even count gives the upper of the
// two middle values, and an empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs kv284bench in a child mode and returns its first line of output, empty when it failed.
QByteArray runChild(const QStringList &arguments, int timeoutMs, int64_t *startedNs = nullptr)
{
    QProcess child;
    // The child's error messages go straight to the parent's stderr, while its stdout is kept for
    // readLine() below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(child);
    // Stamped just before the start, so that creating the process and loading the program are part
    // of the measured time.
    if (startedNs)
        *startedNs = steadyNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        child.waitForFinished(5000);
        return {};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readLine().trimmed();
}

void startTime(BenchTable &table)
{
    std::vector<double> toPainted, mainToPainted;
    for (int run = 0; run < kStartRuns; ++run) {
        int64_t startedNs = 0;
        const QList<QByteArray> stamps = runChild({QStringLiteral("--start-child")}, 30000, &startedNs).split(' ');
        // Splitting the empty answer of a failed child gives one empty item, so the count catches
        // that case as well.
        if (stamps.size() != 2) {
            table.add(Section, "start", "failed", "the child did not paint its window");
            return;
        }
        const int64_t enteredNs = stamps[0].toLongLong();
        const int64_t paintedNs = stamps[1].toLongLong();
        toPainted.push_back(double(paintedNs - startedNs) / 1e6);
        mainToPainted.push_back(double(paintedNs - enteredNs) / 1e6);
    }
    const double start = median(toPainted);
    table.add(Section, QStringLiteral("start: exec to main window painted, median of %1").arg(kStartRuns),
              figure(start, 1, "ms"), "< 300 ms", ratio(start, 300, "limit", Want::Below));
    table.add(Section, "start: of which main() to main window painted", figure(median(mainToPainted), 1, "ms"));
}

void idleWhileConnected(BenchTable &table)
{
    SimProcess sim;
    QString error;
    if (!sim.start({}, &error)) {
        table.add(Section, "idle while connected", "failed", error);
        return;
    }
    // The limit is (10 + 60) * 1000 = 70000 ms: the idle period plus a minute for starting and
    // connecting.
    const QList<QByteArray> figures = runChild({QStringLiteral("--connected-child"), QString::fromUtf8(sim.portPath()),
                                                QString::number(kIdleSeconds)},
                                               (kIdleSeconds + 60) * 1000)
                                          .split(' ');
    if (figures.size() != 5) {
        table.add(Section, "idle while connected", "failed", "the child did not connect");
        return;
    }
    // The fields are wall seconds, process CPU seconds, GUI thread CPU seconds, peak memory in KiB
    // and the poll count, in the order connectedChild prints them. 0.05 s of CPU over 10 s of wall
    // time shows as 0.5 %.
    const double wall = figures[0].toDouble();
    const double process = figures[1].toDouble() / wall;
    const double gui = figures[2].toDouble() / wall;
    const double maxRssMiB = figures[3].toDouble() / 1024;
    table.add(Section, QStringLiteral("idle while connected: polls in %1 s").arg(wall, 0, 'f', 1),
              QString::fromLatin1(figures[4]), "one per 300 ms");
    table.add(Section, "idle while connected: process CPU s per wall s", figure(100 * process, 3, "%"), "< 1 %",
              ratio(process, 0.01, "limit", Want::Below));
    table.add(Section, "idle while connected: GUI thread CPU s per wall s", figure(100 * gui, 3, "%"));
    table.add(Section, "peak resident memory after connecting and 10 s of polling", figure(maxRssMiB, 1, "MiB"),
              "< 60 MiB", ratio(maxRssMiB, 60, "limit", Want::Below));
}

} // namespace

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the program's main() does, until the main window has been painted once.
int startChild(int argc, char **argv, int64_t enteredNs)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KV284Control"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QtSeams seams;
    MainWindow window(seams);
    seams.setMainWindow(&window);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    int64_t paintedNs = 0;
    FirstPaint watch(&window, [&] {
        paintedNs = steadyNs();
        QCoreApplication::quit();
    });
    // Must be in place before show(), or the first paint could pass unnoticed.
    app.installEventFilter(&watch);
    window.show();
    // Shorter than the 30 s the parent waits, so a child that never paints ends by itself with
    // status 1 instead of being killed.
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    if (paintedNs == 0)
        return 1;
    std::printf("%lld %lld\n", static_cast<long long>(enteredNs), static_cast<long long>(paintedNs));
    return 0;
}

// Connects through Encoder, Connect and lets the program poll for the given seconds with no client.
int connectedChild(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QByteArray port = argv[2];
    // Text that is not a number reads as 0 and is raised to 1 second.
    const int seconds = std::clamp(std::atoi(argv[3]), 1, 600);
    QApplication app(argc, argv);
    BenchWindow bench;
    QString error;
    if (!bench.connect(port, &error)) {
        std::fprintf(stderr, "kv284bench: %s\n", qPrintable(error));
        return 1;
    }
    int polls = 0;
    // Connected only after the link is up, so polls made while connecting are not counted.
    QObject::connect(&internals(bench.session()).pollTimer(), &QTimer::timeout, [&] { ++polls; });
    // Read after connecting, to keep the cost of starting and connecting out of the idle figures.
    // The peak memory below has no such starting point and covers the whole life of the process.
    const double processBefore = processCpuSeconds();
    const double threadBefore = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // A coarse timer may be off by 5 %, half a second in ten. The shares are divided by the
    // measured wall time in any case.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double process = processCpuSeconds() - processBefore;
    // app.exec() ran on this thread, so its CPU time is that of the GUI thread.
    const double thread = threadCpuSeconds() - threadBefore;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %.6f %.6f %ld %d\n", wall, process, thread, usage.ru_maxrss, polls);
    return 0;
}

void benchProgram(BenchTable &table)
{
    startTime(table);
    idleWhileConnected(table);
}
