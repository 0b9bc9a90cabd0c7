// SPDX-License-Identifier: GPL-3.0-or-later
#include "soakbench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "channelbank.h"
#include "channelfile.h"
#include "channeltransfer.h"
#include "digitzones.h"
#include "encodersession.h"
#include "encodersim.h"
#include "linktrace.h"
#include "serve.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const QString Section = QStringLiteral("soak");
constexpr double kDaySeconds = 24 * 3600;
constexpr double kDefaultSoakSeconds = 120;
// The real time the day is scaled into; 0 until the command line or the environment has set it.
double g_soakSeconds = 0;
QStringList g_failures;

// The day's events, in minutes of the day, each kind at its own minutes so that none waits for another: an
// unplug and replug every 10 minutes (at 5, 15, ... past), a silent spell of 2 minutes every half hour (at 20
// and 50 past), a File, Backup every hour (at half past).
constexpr int kReplugEveryMinutes = 10;
constexpr int kReplugFirstMinute = 5;
constexpr int kSilentEveryMinutes = 30;
constexpr int kSilentFirstMinute = 20;
constexpr double kSilentDayMinutes = 2;
// A spell shorter than this would end before a poll went unanswered.
constexpr auto kSilentShortest = 3s;
constexpr int kBackupEveryMinutes = 60;
constexpr int kBackupFirstMinute = 30;

// What runs all the time, at the pace it has in real use whatever the scale.
constexpr int kChurningClients = 4;
constexpr auto kLoggerInterval = 100ms;
constexpr auto kCommandGap = 20ms;
constexpr auto kReconnectGap = 100ms;
constexpr int kNotchesPerRun = 10;
constexpr auto kNotchInterval = 200ms;
// A client waits this long for an answer: behind a silent encoder each queued exchange costs 2 s.
constexpr int kClientTimeoutMs = 30000;
const int32_t kSetFrequencies[] = {3573000, 7074000, 10136000, 14074000, 18100000, 21074000};

// The frequency the program answers trails the board's by the exchange under way: a get_freq is right when the
// board held that frequency at some moment from this long before the question to the answer.
constexpr auto kStateLag = 2s;
// The longest an "F" waits for its answer: two reply lines of a second each.
constexpr auto kReplyWait = 2s;
// An answer this long after a fault may still come from it.
constexpr auto kFaultGrace = 2s;
// The warm-up: the loads for this long, then one of each of the day's events.
constexpr auto kWarmUpLoads = 5s;
constexpr double kLatencyGoalMs = 50;
// How often a wait looks whether what it waits for has come.
constexpr auto kLook = 5ms;
constexpr double kGrowthGoalMiB = 2;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process's resident size in KiB (VmRSS), and its open descriptors.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int openDescriptors()
{
    // The listing's own descriptor is among them each time.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Latencies counted in 10 µs bins up to 1 s, so that a day of them takes no more memory than a minute's.
class LatencyHistogram {
public:
    LatencyHistogram() : m_bins(kBins, 0) {}
    void clear()
    {
        std::fill(m_bins.begin(), m_bins.end(), 0);
        m_count = 0;
        m_largestMs = 0;
    }
    void add(double ms)
    {
        const auto bin = std::clamp<qint64>(qint64(ms * 100), 0, kBins - 1);
        ++m_bins[size_t(bin)];
        ++m_count;
        m_largestMs = std::max(m_largestMs, ms);
    }
    qint64 count() const { return m_count; }
    double largestMs() const { return m_largestMs; }
    // The upper edge of the bin below which the fraction of the values lies.
    double percentileMs(double fraction) const
    {
        const qint64 wanted = std::max<qint64>(1, qint64(std::ceil(fraction * double(m_count))));
        qint64 seen = 0;
        for (size_t bin = 0; bin < m_bins.size(); ++bin) {
            seen += m_bins[bin];
            if (seen >= wanted)
                return std::min(double(bin + 1) / 100, m_largestMs);
        }
        return m_largestMs;
    }

private:
    static constexpr qint64 kBins = 100000;
    std::vector<quint32> m_bins;
    qint64 m_count = 0;
    double m_largestMs = 0;
};

// The board's VFO as the simulator's thread changes it, and when it last left each frequency.
class BoardVfo {
public:
    explicit BoardVfo(int32_t initial) : m_current(initial) {}
    void set(int32_t vfo)
    {
        std::lock_guard lock(m_mutex);
        if (vfo == m_current)
            return;
        m_left[m_current] = Clock::now();
        m_current = vfo;
    }
    // The board holds the frequency, or held it at some moment since from.
    bool heldSince(int32_t vfo, Clock::time_point from) const
    {
        std::lock_guard lock(m_mutex);
        if (vfo == m_current)
            return true;
        const auto it = m_left.find(vfo);
        return it != m_left.end() && it->second >= from;
    }

private:
    mutable std::mutex m_mutex;
    int32_t m_current;
    std::unordered_map<int32_t, Clock::time_point> m_left;
};

// The targets the operator's wheel set in the program's state, and when each was set last.
class WheelTargets {
public:
    void set(int32_t vfo)
    {
        std::lock_guard lock(m_mutex);
        m_set[vfo] = Clock::now();
    }
    bool setSince(int32_t vfo, Clock::time_point from) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_set.find(vfo);
        return it != m_set.end() && it->second >= from;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<int32_t, Clock::time_point> m_set;
};

enum class Fault { Unplugged, Silent };

// When the encoder was away or silent, as the GUI thread makes it so, for the clients' threads to judge by.
class FaultLog {
public:
    void begin(Fault fault)
    {
        std::lock_guard lock(m_mutex);
        m_spells.push_back({fault, Clock::now(), Clock::time_point::max()});
    }
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_spells.back().to = Clock::now();
    }
    // The earliest start of a spell of the fault that overlaps from..to, its grace after it included.
    std::optional<Clock::time_point> overlapping(Fault fault, Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard lock(m_mutex);
        std::optional<Clock::time_point> earliest;
        for (const Spell &spell : m_spells) {
            const bool overlaps =
                spell.from <= to && (spell.to == Clock::time_point::max() || spell.to + kFaultGrace >= from);
            if (spell.fault == fault && overlaps && (!earliest || spell.from < *earliest))
                earliest = spell.from;
        }
        return earliest;
    }

private:
    struct Spell {
        Fault fault;
        Clock::time_point from, to;
    };
    mutable std::mutex m_mutex;
    std::vector<Spell> m_spells;
};

// What the clients were told, judged against the board and the faults.
class Answers {
public:
    Answers(const BoardVfo &board, const WheelTargets &wheel, const FaultLog &faults)
        : m_board(board), m_wheel(wheel), m_faults(faults)
    {
    }

    void getFreq(const std::optional<QByteArray> &answer, Clock::time_point asked, Clock::time_point answered)
    {
        if (unanswered(answer, "f"))
            return;
        bool isNumber = false;
        const int32_t vfo = answer->trimmed().toInt(&isNumber);
        if (!isNumber || answer->count('\n') != 1) {
            judge(false, "f", *answer);
            return;
        }
        // Judged from the GUI thread a little later, so that the client keeps its pace.
        std::lock_guard lock(m_mutex);
        m_pending.push_back({vfo, asked, answered});
    }

    // The get_freq answers whose time has come: each is right once the board holds or held its frequency since
    // a little before the question (a notch's target is the program's state from the notch on, as the display
    // shows it, so a client may hear it a moment before the board has taken it); the rest are judged when that
    // moment is over. All of them with all.
    void judgePending(bool all = false)
    {
        std::deque<PendingGet> pending;
        {
            std::lock_guard lock(m_mutex);
            pending.swap(m_pending);
        }
        std::deque<PendingGet> later;
        for (const PendingGet &get : pending) {
            // Across an unplug the program keeps the frequency the board last confirmed before it went.
            Clock::time_point from = get.asked - kStateLag;
            const auto unplugged = m_faults.overlapping(Fault::Unplugged, get.asked, get.answered);
            if (unplugged)
                from = std::min(from, *unplugged - kStateLag);
            const QByteArray answer = QByteArray::number(get.vfo) + '\n';
            if (m_board.heldSince(get.vfo, from)) {
                judge(true, "f", answer);
                continue;
            }
            if (!all && Clock::now() < get.answered + kStateLag) {
                later.push_back(get);
                continue;
            }
            // A notch's target while its "F" still waits for the silent or gone board's answer: the state takes
            // the target at once and takes it back when the frame goes unanswered, so a target told longer
            // than the reply's wait after its notch is wrong.
            const auto silent = m_faults.overlapping(Fault::Silent, get.asked, get.answered);
            if ((silent || unplugged) && m_wheel.setSince(get.vfo, get.asked - kReplyWait - kStateLag)) {
                ++m_given;
                ++m_untakenTarget;
                continue;
            }
            judge(false, "f", answer);
        }
        std::lock_guard lock(m_mutex);
        m_pending.insert(m_pending.begin(), later.begin(), later.end());
    }

    void setFreq(int32_t frequency, const std::optional<QByteArray> &answer, Clock::time_point asked,
                 Clock::time_point answered)
    {
        const QByteArray request = "F " + QByteArray::number(frequency);
        if (unanswered(answer, request))
            return;
        bool right = false;
        if (*answer == "RPRT 0\n") {
            ++m_ok;
            right = m_board.heldSince(frequency, asked);
        } else if (*answer == "RPRT -6\n") {
            ++m_ioError;
            right = m_faults.overlapping(Fault::Unplugged, asked, answered).has_value();
        } else if (*answer == "RPRT -5\n") {
            ++m_timeout;
            right = m_faults.overlapping(Fault::Silent, asked, answered).has_value();
        }
        judge(right, request, *answer);
    }

    void connectionRefused() { ++m_refused; }

    qint64 given() const { return m_given; }
    qint64 wrong() const { return m_wrong; }
    qint64 unanswered() const { return m_unanswered + m_refused; }
    qint64 ok() const { return m_ok; }
    qint64 ioError() const { return m_ioError; }
    qint64 timeout() const { return m_timeout; }
    qint64 untakenTarget() const { return m_untakenTarget; }
    QStringList examples() const
    {
        std::lock_guard lock(m_mutex);
        return m_examples;
    }

private:
    bool unanswered(const std::optional<QByteArray> &answer, const QByteArray &request)
    {
        if (answer)
            return false;
        ++m_unanswered;
        note(QStringLiteral("no answer to \"%1\"").arg(QString::fromLatin1(request)));
        return true;
    }
    void judge(bool right, const QByteArray &request, const QByteArray &answer)
    {
        ++m_given;
        if (right)
            return;
        ++m_wrong;
        note(QStringLiteral("\"%1\" answered \"%2\"")
                 .arg(QString::fromLatin1(request), QString::fromLatin1(escapeLinkBytes(answer))));
    }
    void note(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        if (m_examples.size() < 10)
            m_examples << text;
    }

    struct PendingGet {
        int32_t vfo;
        Clock::time_point asked, answered;
    };

    const BoardVfo &m_board;
    const WheelTargets &m_wheel;
    const FaultLog &m_faults;
    std::atomic<qint64> m_given = 0, m_wrong = 0, m_unanswered = 0, m_refused = 0, m_untakenTarget = 0;
    std::atomic<qint64> m_ok = 0, m_ioError = 0, m_timeout = 0;
    mutable std::mutex m_mutex;
    QStringList m_examples;
    std::deque<PendingGet> m_pending;
};

// The clients on threads of their own: four that connect, ask a few things and go, again and again, and a
// logger that stays and asks for the frequency every 100 ms.
class Clients {
public:
    Clients(quint16 port, Answers &answers) : m_port(port), m_answers(answers) {}
    ~Clients() { stop(); }

    // The logger's latencies are counted from here.
    void start()
    {
        m_latencies.clear();
        m_stop = false;
        m_running = kChurningClients + 1;
        for (int i = 0; i < kChurningClients; ++i)
            m_threads.emplace_back([this, i] {
                churn(i);
                --m_running;
            });
        m_threads.emplace_back([this] {
            log();
            --m_running;
        });
    }
    // Asks them to end, serves the program until they have (each ends its request first), and joins them.
    void stop()
    {
        m_stop = true;
        serveUntil([this] { return m_running == 0; }, std::chrono::milliseconds(2 * kClientTimeoutMs), kLook);
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    const LatencyHistogram &loggerLatencies() const { return m_latencies; }
    qint64 connections() const { return m_connections; }

private:
    void churn(int which)
    {
        std::mt19937 random(unsigned(which + 1));
        while (!m_stop) {
            RigClient client;
            if (!client.connect(m_port, kClientTimeoutMs)) {
                m_answers.connectionRefused();
                std::this_thread::sleep_for(kReconnectGap);
                continue;
            }
            ++m_connections;
            const int commands = 2 + int(random() % 4);
            for (int i = 0; i < commands && !m_stop; ++i) {
                const auto asked = Clock::now();
                if (random() % 2) {
                    const int32_t frequency = kSetFrequencies[random() % std::size(kSetFrequencies)];
                    const auto answer = client.answerLines("F " + QByteArray::number(frequency) + '\n', 1);
                    m_answers.setFreq(frequency, answer, asked, Clock::now());
                } else {
                    m_answers.getFreq(client.answerLines("f\n", 1), asked, Clock::now());
                }
                std::this_thread::sleep_for(kCommandGap);
            }
            std::this_thread::sleep_for(kReconnectGap);
        }
    }

    void log()
    {
        auto client = std::make_unique<RigClient>();
        bool connected = client->connect(m_port, kClientTimeoutMs);
        ++m_connections;
        for (auto next = Clock::now(); !m_stop; next = std::max(next + kLoggerInterval, Clock::now())) {
            std::this_thread::sleep_until(next);
            if (!connected) {
                // A logger that lost its connection makes a new one; the loss itself is counted.
                m_answers.connectionRefused();
                client = std::make_unique<RigClient>();
                connected = client->connect(m_port, kClientTimeoutMs);
                ++m_connections;
                continue;
            }
            const auto asked = Clock::now();
            const std::optional<QByteArray> answer = client->answerLines("f\n", 1);
            const auto answered = Clock::now();
            m_answers.getFreq(answer, asked, answered);
            if (answer)
                m_latencies.add(millisecondsBetween(asked, answered));
            else
                connected = false;
        }
    }

    quint16 m_port;
    Answers &m_answers;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_running = 0;
    std::atomic<qint64> m_connections = 0;
    std::vector<std::thread> m_threads;
    // The logger's thread only, read once it has ended.
    LatencyHistogram m_latencies;
};

// The operator's wheel over the kilohertz digit: ten notches up, ten down, one every 200 ms.
class Wheel {
public:
    Wheel(EncoderSession &session, WheelTargets &targets)
    {
        const int zone =
            std::find_if(kVfoDigits.begin(), kVfoDigits.end(), [](const DigitZone &d) { return d.step == 1000; })->zone;
        QObject::connect(&m_timer, &QTimer::timeout, [this, &session, &targets, zone] {
            const bool up = (m_turned / kNotchesPerRun) % 2 == 0;
            ++m_turned;
            if (session.actions().tuneVfo(zone, up))
                targets.set(session.radio().vfoFrequency);
            else
                ++m_refused;
        });
    }
    void start() { m_timer.start(kNotchInterval); }
    void stop() { m_timer.stop(); }
    qint64 turned() const { return m_turned; }
    qint64 refused() const { return m_refused; }

private:
    QTimer m_timer;
    qint64 m_turned = 0;
    qint64 m_refused = 0;
};

enum class DayEventKind { Replug, Silent, Backup };

struct DayEvent {
    double minute;
    DayEventKind kind;
};

std::vector<DayEvent> dayEvents()
{
    std::vector<DayEvent> events;
    for (int minute = kReplugFirstMinute; minute < 24 * 60; minute += kReplugEveryMinutes)
        events.push_back({double(minute), DayEventKind::Replug});
    for (int minute = kSilentFirstMinute; minute < 24 * 60; minute += kSilentEveryMinutes)
        events.push_back({double(minute), DayEventKind::Silent});
    for (int minute = kBackupFirstMinute; minute < 24 * 60; minute += kBackupEveryMinutes)
        events.push_back({double(minute), DayEventKind::Backup});
    std::stable_sort(events.begin(), events.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.minute < b.minute; });
    return events;
}

int dayCount(DayEventKind kind)
{
    const std::vector<DayEvent> events = dayEvents();
    return int(std::count_if(events.begin(), events.end(), [kind](const DayEvent &e) { return e.kind == kind; }));
}

// The program, the simulated encoder and what the day does to them.
class Soak {
public:
    Soak(EncoderSimulator &sim, BenchWindow &bench, FaultLog &faults, const QString &backupPath)
        : m_sim(sim), m_bench(bench), m_session(bench.session()), m_faults(faults), m_backupPath(backupPath)
    {
        m_backupWatch = QObject::connect(&m_session, &EncoderSession::statusTextChanged, [this](const QString &text) {
            if (text == channelsFileWrittenText(m_backupPath))
                ++m_backupsWritten;
        });
    }
    // The window outlives the day, and its Disconnect at the end still tells the status line.
    ~Soak() { QObject::disconnect(m_backupWatch); }
    Soak(const Soak &) = delete;
    Soak &operator=(const Soak &) = delete;

    // Each runs one event to its end, serving the program meanwhile; false when it did not end as it should.
    bool run(DayEventKind kind, double scale)
    {
        switch (kind) {
        case DayEventKind::Replug:
            return replug();
        case DayEventKind::Silent:
            return silent(std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(kSilentDayMinutes * 60 / scale)),
                                                    kSilentShortest));
        case DayEventKind::Backup:
            return backup();
        }
        return false;
    }

    bool replug()
    {
        const auto pulled = Clock::now();
        m_faults.begin(Fault::Unplugged);
        m_sim.unplug();
        bool back = serveUntil([this] { return internals(m_session).waitingForEncoder(); }, 10s, kLook);
        QString error;
        back = back && m_sim.replug(&error);
        back =
            back && serveUntil([this] { return internals(m_session).connectionState() == ConnectionState::Connected; },
                               30s, kLook);
        m_faults.end();
        if (back)
            m_replugMs.push_back(millisecondsBetween(pulled, Clock::now()));
        else
            note(QStringLiteral("replug: ") + (error.isEmpty() ? m_session.statusText() : error));
        return back;
    }

    bool silent(Clock::duration length)
    {
        m_faults.begin(Fault::Silent);
        EncoderFaults faults;
        faults.silent = true;
        m_sim.setFaults(faults);
        serveFor(length);
        m_sim.setFaults(EncoderFaults());
        // Over once the poll has its answer again.
        const bool back = serveUntil(
            [this] { return internals(m_session).connectionState() == ConnectionState::Connected; }, 60s, kLook);
        m_faults.end();
        if (!back)
            note(QStringLiteral("silent spell: ") + m_session.statusText());
        return back;
    }

    bool backup()
    {
        const qsizetype boxes = m_bench.seams.boxes.size();
        const qint64 written = m_backupsWritten;
        QFile::remove(m_backupPath);
        m_bench.seams.saveFileNames << m_backupPath;
        m_session.channels().transfer().backup();
        const bool ended = serveUntil([this] { return !m_session.channels().transfer().running(); }, 300s, kLook);
        QFile file(m_backupPath);
        // The file dialog is the one box it may open.
        const bool whole = ended && m_bench.seams.boxes.size() == boxes + 1 && m_backupsWritten == written + 1 &&
                           file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == kChannelCount;
        if (!whole)
            note(QStringLiteral("backup: ") + m_session.statusText());
        return whole;
    }

    const std::vector<double> &replugTimes() const { return m_replugMs; }
    QStringList problems() const { return m_problems; }

private:
    void note(const QString &text)
    {
        if (m_problems.size() < 10)
            m_problems << text;
    }

    EncoderSimulator &m_sim;
    BenchWindow &m_bench;
    EncoderSession &m_session;
    FaultLog &m_faults;
    QString m_backupPath;
    qint64 m_backupsWritten = 0;
    QMetaObject::Connection m_backupWatch;
    std::vector<double> m_replugMs;
    QStringList m_problems;
};

// The smallest, the middle and the largest of the values.
QString spread(std::vector<double> values, int decimals, const QString &unit)
{
    if (values.empty())
        return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    return figure(values.front(), decimals) + QStringLiteral(" / ") + figure(values[values.size() / 2], decimals) +
           QStringLiteral(" / ") + figure(values.back(), decimals, unit);
}

QString mib(qint64 kib)
{
    return figure(double(kib) / 1024, 2, QStringLiteral("MiB"));
}

// The clients stopped and every connection gone from the program: the moments at which memory and
// descriptors are compared.
bool quiet(Clients &clients, EncoderSession &session)
{
    clients.stop();
    const bool gone = serveUntil([&] { return internals(session).server().clientCount() == 0; }, 10s, kLook) &&
                      serveUntil([&] { return internals(session).exchanges().idle(); }, 30s, kLook);
    // What the closed connections leave to deleteLater goes before the count.
    serveFor(200ms);
    return gone;
}

} // namespace

bool takeSoakArguments(QStringList &arguments, QString *error)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--soak-seconds"));
    QString text = qEnvironmentVariable("KV284_SOAK_SECONDS");
    if (at >= 0) {
        text = arguments.value(at + 1);
        arguments.remove(at, std::min<qsizetype>(2, arguments.size() - at));
    }
    if (text.isEmpty()) {
        g_soakSeconds = kDefaultSoakSeconds;
        return true;
    }
    bool isNumber = false;
    const double seconds = text.toDouble(&isNumber);
    if (!isNumber || !(seconds >= 10)) {
        *error = QStringLiteral("--soak-seconds wants a number of seconds, at least 10: \"%1\"").arg(text);
        return false;
    }
    g_soakSeconds = seconds;
    return true;
}

QStringList soakFailures()
{
    return g_failures;
}

void benchSoak(BenchTable &table)
{
    g_failures.clear();
    const double soakSeconds = g_soakSeconds > 0 ? g_soakSeconds : kDefaultSoakSeconds;
    // Day seconds per real second.
    const double scale = kDaySeconds / soakSeconds;

    QTemporaryDir dir;
    EncoderSimulatorOptions options;
    options.linkPath = dir.filePath(QStringLiteral("ttyKV284"));
    // The simulator runs in this process: nothing of it may grow with the day.
    options.recordInput = false;
    BoardVfo board(options.memory.vfoFrequency);
    options.afterCommand = [&board](const QByteArray &, const EncoderMemory &memory) {
        board.set(memory.vfoFrequency);
    };
    EncoderSimulator sim(options);
    BenchWindow bench;
    EncoderSession &session = bench.session();
    QString error;
    if (!dir.isValid() || !sim.start(&error) || !bench.connect(options.linkPath.toUtf8(), &error)) {
        table.add(Section, "the program", "failed", error);
        g_failures << QStringLiteral("the program: %1").arg(error);
        return;
    }
    const qint64 connectedKiB = residentKiB();

    FaultLog faults;
    WheelTargets targets;
    Answers answers(board, targets, faults);
    Clients clients(internals(session).server().serverPort(), answers);
    Wheel wheel(session, targets);
    QTimer judge;
    QObject::connect(&judge, &QTimer::timeout, [&answers] { answers.judgePending(); });
    judge.start(50ms);
    Soak soak(sim, bench, faults, dir.filePath(QString::fromLatin1(kDefaultChannelFileName)));

    // The warm-up: the loads, then one of each event, so that what is made once (the first box, the first
    // backup's file, the sockets' buffers) is not counted as growth.
    std::fprintf(stderr, "kv284bench: soak: warm-up\n");
    clients.start();
    wheel.start();
    serveFor(kWarmUpLoads);
    const bool warmedUp = soak.replug() && soak.silent(kSilentShortest) && soak.backup();
    wheel.stop();
    if (!warmedUp || !quiet(clients, session)) {
        table.add(Section, "warm-up", "failed", soak.problems().join(QStringLiteral("; ")));
        g_failures << QStringLiteral("warm-up: %1").arg(soak.problems().join(QStringLiteral("; ")));
        return;
    }
    const qint64 startKiB = residentKiB();
    const int startDescriptors = openDescriptors();
    const qint64 traceBefore = internals(session).link().trace().recorded();
    const int traceKeptBefore = internals(session).link().trace().size();
    const double cpuBefore = processCpuSeconds();

    // The day.
    std::fprintf(stderr, "kv284bench: soak: a day in %.0f s\n", soakSeconds);
    const std::vector<DayEvent> events = dayEvents();
    std::vector<int> done(3, 0), failed(3, 0);
    double dayMinutesReached = 0;
    clients.start();
    wheel.start();
    const auto dayStart = Clock::now();
    const auto dayEnd =
        dayStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(soakSeconds));
    // Each event comes at its time of the day, but not before the encoder has been back for as long as the last
    // event took: a run too short for the day's events does those of its first hours, with a working encoder
    // half of the time at least.
    Clock::time_point earliest = dayStart;
    for (const DayEvent &event : events) {
        const auto due = std::max(dayStart + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(event.minute * 60 / scale)),
                                  earliest);
        if (due >= dayEnd)
            break;
        serveFor(std::max<Clock::duration>(due - Clock::now(), 0ms));
        const auto began = Clock::now();
        const bool ok = soak.run(event.kind, scale);
        const auto ended = Clock::now();
        ++(ok ? done : failed)[size_t(event.kind)];
        dayMinutesReached = event.minute;
        earliest = ended + (ended - began);
    }
    if (Clock::now() < dayEnd)
        serveFor(dayEnd - Clock::now());
    const double daySeconds = secondsBetween(dayStart, Clock::now());
    wheel.stop();
    const bool quietAtEnd = quiet(clients, session);
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    // What is still to be judged has had its moment by now.
    serveFor(kStateLag);
    judge.stop();
    answers.judgePending(true);
    const qint64 endKiB = residentKiB();
    const int endDescriptors = openDescriptors();
    std::fprintf(stderr, "kv284bench: soak: done\n");

    const QString scaleText = QStringLiteral("%1 s for the day (%2x: a day's minute every %3 ms)")
                                  .arg(daySeconds, 0, 'f', 0)
                                  .arg(scale, 0, 'f', 0)
                                  .arg(60000 / scale, 0, 'f', 0);
    table.add(Section, "real time of the day", scaleText,
              QStringLiteral("events up to %1 h %2 min of the day")
                  .arg(int(dayMinutesReached) / 60)
                  .arg(int(dayMinutesReached) % 60, 2, 10, QLatin1Char('0')));
    const qint64 wrong = answers.wrong();
    table.add(Section, "rig-control answers given / wrong, warm-up included",
              QStringLiteral("%1 / %2").arg(answers.given()).arg(wrong), "0 wrong",
              wrong == 0 ? QStringLiteral("ok") : QStringLiteral("missed"));
    table.add(Section, "  of them get_freq telling a notch's target while its \"F\" waited for the silent encoder",
              QString::number(answers.untakenTarget()), "the state from the notch on; taken back if unanswered");
    table.add(Section, "  unanswered in 30 s or connections refused (warm-up included)",
              QString::number(answers.unanswered()), "0", answers.unanswered() == 0 ? "ok" : "missed");
    table.add(Section, "  set_freq answered RPRT 0 / -6 (away) / -5 (silent), warm-up included",
              QStringLiteral("%1 / %2 / %3").arg(answers.ok()).arg(answers.ioError()).arg(answers.timeout()));
    table.add(Section, "  client connections made (four churning, a logger)", QString::number(clients.connections()));
    if (wrong > 0 || answers.unanswered() > 0)
        g_failures << QStringLiteral("%1 wrong and %2 unanswered answers").arg(wrong).arg(answers.unanswered());
    const QStringList examples = answers.examples() + soak.problems();
    for (const QString &example : examples)
        std::fprintf(stderr, "kv284bench: soak: %s\n", qPrintable(example));

    const LatencyHistogram &latencies = clients.loggerLatencies();
    if (latencies.count() == 0) {
        table.add(Section, "logger: get_freq every 100 ms", "failed", "no answer");
        g_failures << QStringLiteral("the logger had no answer");
    } else {
        const double p99 = latencies.percentileMs(0.99);
        table.add(Section,
                  QStringLiteral("logger: get_freq every 100 ms through the day's faults, p50 / p99 / max of %1")
                      .arg(latencies.count()),
                  figure(latencies.percentileMs(0.5), 2) + QStringLiteral(" / ") + figure(p99, 2) +
                      QStringLiteral(" / ") + figure(latencies.largestMs(), 1, QStringLiteral("ms")),
                  "p99 < 50 ms", ratio(p99, kLatencyGoalMs, "limit", Want::Below));
    }

    const qint64 growthKiB = endKiB - startKiB;
    table.add(Section, "resident memory (VmRSS) after connecting / after the warm-up / at the end",
              mib(connectedKiB) + QStringLiteral(" / ") + mib(startKiB) + QStringLiteral(" / ") + mib(endKiB));
    table.add(Section, "  growth over the day", mib(growthKiB), "< 2 MiB",
              ratio(double(growthKiB) / 1024, kGrowthGoalMiB, "limit", Want::Below));
    table.add(Section, "open descriptors after the warm-up / at the end",
              QStringLiteral("%1 / %2").arg(startDescriptors).arg(endDescriptors), "growth 0",
              endDescriptors - startDescriptors <= 0 ? QStringLiteral("ok") : QStringLiteral("missed"));
    if (!quietAtEnd) {
        table.add(Section, "  the clients gone and the queue idle at the end", "no", "yes");
        g_failures << QStringLiteral("the clients were not gone or the queue not idle at the end");
    }

    const auto eventRow = [&](DayEventKind kind, const QString &name) {
        const size_t k = size_t(kind);
        if (failed[k] > 0)
            g_failures << QStringLiteral("%1: %2 failed").arg(name).arg(failed[k]);
        table.add(Section, name,
                  QStringLiteral("%1 of the day's %2%3")
                      .arg(done[k])
                      .arg(dayCount(kind))
                      .arg(failed[k] ? QStringLiteral(", %1 failed").arg(failed[k]) : QString()),
                  "none failed", failed[k] == 0 ? QStringLiteral("ok") : QStringLiteral("missed"));
    };
    eventRow(DayEventKind::Replug, QStringLiteral("unplug and replug (every 10 min of the day)"));
    table.add(Section, "  from the pull to connected again, min / median / max (warm-up included)",
              spread(soak.replugTimes(), 0, "ms"));
    eventRow(DayEventKind::Silent, QStringLiteral("silent spells (every 30 min of the day)"));
    eventRow(DayEventKind::Backup, QStringLiteral("File, Backup of 1000 channels (every hour of the day)"));
    table.add(Section, "wheel notches turned / refused while the encoder was away",
              QStringLiteral("%1 / %2").arg(wheel.turned()).arg(wheel.refused()));
    table.add(Section, "process CPU time over the day (program, simulator and clients)",
              figure(cpuSeconds, 1, "s") +
                  QStringLiteral(" (%1 % of one core)").arg(100 * cpuSeconds / daySeconds, 0, 'f', 1));
    const LinkTrace &trace = internals(session).link().trace();
    // Help, Save link trace... at the day's end, as for a bug report.
    const QString tracePath = dir.filePath(QStringLiteral("KV284LinkTrace.txt"));
    bench.seams.saveFileNames << tracePath;
    bench.window().menus().saveLinkTrace->trigger();
    QFile traceFile(tracePath);
    const QByteArray traceText = traceFile.open(QIODevice::ReadOnly) ? traceFile.readAll() : QByteArray();
    int badLine = -1;
    const std::vector<LinkEvent> saved = parseLinkTrace(traceText, &badLine);
    const bool traceReadBack = int(saved.size()) == trace.size() && badLine == 0;
    if (!traceReadBack)
        g_failures
            << QStringLiteral("the saved link trace read back %1 of %2 events").arg(saved.size()).arg(trace.size());
    table.add(Section, "Help, Save link trace... at the end: events read back from the file, its size",
              QStringLiteral("%1, %2").arg(saved.size()).arg(figure(double(traceText.size()) / 1024, 0, "KiB")),
              QStringLiteral("every event kept"), traceReadBack ? QStringLiteral("ok") : QStringLiteral("missed"));
    table.add(Section, "link trace: events kept after the warm-up / at the end, recorded over the day",
              QStringLiteral("%1 / %2, %3").arg(traceKeptBefore).arg(trace.size()).arg(trace.recorded() - traceBefore),
              QStringLiteral("at most %1 kept").arg(LinkTrace::kCapacity));
}
