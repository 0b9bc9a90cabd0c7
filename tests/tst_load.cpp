// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control server under load, as the program runs it: a window connected to the simulated encoder with
// the poll running, many clients at once on threads of their own with blocking sockets while the GUI thread
// serves them, and a client that floods dump_state and never reads. Every answer is checked line by line, and
// the program's memory is measured before, during and after.
//
// KV284_LOAD_REQUESTS sets the requests per client (default 1000) for a longer run by hand.
#include "dumpstate.h"
#include "freeport.h"
#include "rigserver.h"
#include "serve.h"
#include "simwindow.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace std::chrono_literals;

namespace {

constexpr int kClients = 64;
constexpr int kWarmUpRequests = 40;
// What the program may keep after the load, measured from a baseline taken once the same clients have
// already run: the allocator's free lists, the client threads' cached stacks and the sockets' machinery are
// in place by then. Resident pages come back only as whole pages, so some hundred KiB of partly used ones
// stay (0.1 to 0.4 MiB measured after 6 400 and after 256 000 requests alike); a leak of 16 bytes per
// request would pass the tolerance at 64 000 requests. The allocated bytes under AddressSanitizer are exact:
// 4 bytes per request would.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 kMemoryTolerance = 256 * 1024;
#else
constexpr qint64 kMemoryTolerance = 1024 * 1024;
#endif
// The flooding client may make the server hold its read buffer and its unsent replies, both capped at
// RigServer::kMaxUnsentBytes. Keeping the flood's requests (megabytes) or its dropped replies (a hundred
// times more) would be far beyond this.
constexpr qint64 kFloodBound = 4 * 1024 * 1024;

int requestsPerClient()
{
    const int requests = qEnvironmentVariableIntValue("KV284_LOAD_REQUESTS");
    return requests > 0 ? requests : 1000;
}

// The program's memory. Resident pages after the allocator has returned its free pages to the system; under
// AddressSanitizer, whose quarantine keeps freed blocks on purpose, the bytes allocated instead.
qint64 programMemory()
{
#ifdef __SANITIZE_ADDRESS__
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

const char *memoryKind()
{
#ifdef __SANITIZE_ADDRESS__
    return "allocated";
#else
    return "resident";
#endif
}

// A rig-control client with a blocking socket, as logging programs have.
class BlockingClient {
public:
    explicit BlockingClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A lost answer must end the client, not hang it.
        const timeval patience{30, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~BlockingClient() { ::close(m_fd); }
    BlockingClient(const BlockingClient &) = delete;
    BlockingClient &operator=(const BlockingClient &) = delete;

    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }

    bool send(const QByteArray &bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // One answer line without its LF; false when the server closed or stayed silent too long.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            const qsizetype lf = m_buffer.indexOf('\n');
            if (lf >= 0) {
                line = m_buffer.left(lf);
                m_buffer.remove(0, lf + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, n);
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    QByteArray m_buffer;
};

bool isFrequencyLine(const QByteArray &line)
{
    bool ok = false;
    const int hz = line.toInt(&ok);
    return ok && QByteArray::number(hz) == line && hz >= 100000 && hz <= 29999900;
}

struct ClientOutcome {
    int answered = 0;
    int setFreqs = 0;
    QString failure;
};

// Sends requests in bursts of one to eight, mixed at random, and checks every answer line against what that
// request must get. Clients share the rig, so get_freq only has to be some frequency of the range.
ClientOutcome runMixedClient(quint16 port, int id, int requests)
{
    ClientOutcome outcome;
    BlockingClient client(port);
    if (!client.connected()) {
        outcome.failure = QStringLiteral("client %1 could not connect").arg(id);
        return outcome;
    }
    std::mt19937 random(uint32_t(id) * 7919u + uint32_t(requests));
    enum Kind { SetFreq, GetFreq, DumpState, Unknown };
    while (outcome.answered < requests) {
        const int burst = std::min<int>(1 + int(random() % 8), requests - outcome.answered);
        QByteArray out;
        QList<Kind> kinds;
        for (int i = 0; i < burst; ++i) {
            const uint32_t roll = random() % 100;
            const Kind kind = roll < 25 ? SetFreq : roll < 60 ? GetFreq : roll < 75 ? DumpState : Unknown;
            kinds << kind;
            switch (kind) {
            case SetFreq:
                out += "F " + QByteArray::number(100000 + int(random() % 29900000)) + ".000000\n";
                break;
            case GetFreq:
                out += random() % 2 ? "f\n" : "\\get_freq\n";
                break;
            case DumpState:
                out += "\\dump_state\n";
                break;
            case Unknown:
                out += "\\kv284_load_" + QByteArray::number(id) + "_" + QByteArray::number(outcome.answered + i) + "\n";
                break;
            }
        }
        if (!client.send(out)) {
            outcome.failure = QStringLiteral("client %1: send failed").arg(id);
            return outcome;
        }
        for (const Kind kind : kinds) {
            QByteArray line;
            const auto fail = [&](const QString &what) {
                outcome.failure = QStringLiteral("client %1, request %2: %3, got \"%4\"")
                                      .arg(id)
                                      .arg(outcome.answered)
                                      .arg(what, QString::fromLatin1(line.toPercentEncoding(" ")));
            };
            if (kind == DumpState) {
                for (int i = 0; i < kDumpStateLineCount; ++i) {
                    if (!client.readLine(line) || line != kDumpStateLines[i]) {
                        fail(QStringLiteral("dump_state line %1").arg(i + 1));
                        return outcome;
                    }
                }
            } else if (!client.readLine(line)) {
                fail(QStringLiteral("no answer"));
                return outcome;
            } else if (kind == SetFreq && line != "RPRT 0") {
                fail(QStringLiteral("set_freq"));
                return outcome;
            } else if (kind == GetFreq && !isFrequencyLine(line)) {
                fail(QStringLiteral("get_freq"));
                return outcome;
            } else if (kind == Unknown && line != "RPRT -1") {
                fail(QStringLiteral("unknown command"));
                return outcome;
            }
            outcome.setFreqs += kind == SetFreq;
            ++outcome.answered;
        }
    }
    return outcome;
}

// A connected window whose server listens on a free port; the simulator keeps no copy of what it receives,
// so that all the memory measured is the program's.
struct LoadedWindow : SimWindow {
    static EncoderSimulatorOptions simulatorOptions()
    {
        EncoderSimulatorOptions o = fastOptions();
        o.recordInput = false;
        return o;
    }
    LoadedWindow() : SimWindow(simulatorOptions())
    {
        port = freePort();
        internals(session()).server().setPort(port);
    }

    // Runs the clients on threads of their own while this thread's event loop serves them.
    QList<ClientOutcome> runClients(int count, int requests, int timeoutMs)
    {
        QList<ClientOutcome> outcomes(count);
        std::atomic<int> finished{0};
        std::vector<std::thread> threads;
        for (int id = 0; id < count; ++id) {
            threads.emplace_back([&, id] {
                outcomes[id] = runMixedClient(port, id, requests);
                ++finished;
            });
        }
        // A client still waiting for an answer after the time-out ends at its receive time-out and says so.
        if (!serveUntil([&] { return finished == count; }, timeoutMs))
            qWarning("clients still running after %d ms", timeoutMs);
        for (std::thread &t : threads)
            t.join();
        return outcomes;
    }

    // The memory once the released connections have been deleted.
    qint64 settledMemory()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return programMemory();
    }

    quint16 port = 0;
};

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 2) + QStringLiteral(" MiB");
}

} // namespace

class TestLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void manyClientsAtOnce();
    void floodingClientStaysBounded();
};

void TestLoad::manyClientsAtOnce()
{
    LoadedWindow f;
    QVERIFY(f.connect());
    QVERIFY(internals(f.session()).pollTimer().isActive());

    // The same clients once with a few requests each: threads, sockets and buffers reach their steady size.
    for (const ClientOutcome &o : f.runClients(kClients, kWarmUpRequests, 120000))
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 0, 30000);
    const qint64 before = f.settledMemory();
    const int exchangesBefore = f.sim.exchanges();

    const int requests = requestsPerClient();
    QElapsedTimer timer;
    timer.start();
    const QList<ClientOutcome> outcomes = f.runClients(kClients, requests, 600000);
    const qint64 elapsed = timer.elapsed();
    int answered = 0;
    int setFreqs = 0;
    for (const ClientOutcome &o : outcomes) {
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
        QCOMPARE(o.answered, requests);
        answered += o.answered;
        setFreqs += o.setFreqs;
    }
    // Every set_freq went to the encoder, and the poll went on meanwhile.
    QVERIFY(f.sim.exchanges() - exchangesBefore > setFreqs);
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 0, 30000);
    const qint64 after = f.settledMemory();

    qInfo("%d clients x %d requests: %d answers (%d set_freq) in %lld ms; %s memory %s before, %s after", kClients,
          requests, answered, setFreqs, elapsed, memoryKind(), qPrintable(megabytes(before)),
          qPrintable(megabytes(after)));
    QVERIFY2(after - before < kMemoryTolerance,
             qPrintable(QStringLiteral("grew by %1").arg(megabytes(after - before))));
    QVERIFY(internals(f.session()).radio().connected);
}

void TestLoad::floodingClientStaysBounded()
{
    LoadedWindow f;
    QVERIFY(f.connect());
    for (const ClientOutcome &o : f.runClients(4, kWarmUpRequests, 60000))
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 0, 30000);
    const qint64 before = f.settledMemory();

    // The operator is told when replies are dropped; the first such text is kept.
    QString dropText;
    int drops = 0;
    const QMetaObject::Connection watch = QObject::connect(
        &internals(f.session()).server(), &RigServer::errorOccurred, f.w.get(), [&](const QString &text) {
            if (text.contains(QLatin1String("reply dropped")) && drops++ == 0)
                dropText = f.session().statusText();
        });
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, programMemory()); });
    sampler.start(100);

    std::atomic<bool> stop{false};
    std::atomic<qint64> flooded{0};
    std::thread flood([&] {
        BlockingClient client(f.port);
        // Blocked sends look up now and then to see whether the flood is over.
        const timeval pause{0, 200000};
        ::setsockopt(client.fd(), SOL_SOCKET, SO_SNDTIMEO, &pause, sizeof pause);
        QByteArray burst;
        for (int i = 0; i < 256; ++i)
            burst += "\\dump_state\n";
        while (!stop) {
            const ssize_t n = ::send(client.fd(), burst.constData(), size_t(burst.size()), MSG_NOSIGNAL);
            if (n > 0)
                flooded += n;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                break;
        }
    });

    // Once the flooding client's unsent replies have reached the cap, the others must still be served.
    QVERIFY2(QTest::qWaitFor([&] { return drops > 0; }, 120000), "the flood never filled the client's reply queue");
    QVERIFY2(dropText.startsWith(QLatin1String("NET Error: Send to 127.0.0.1:")),
             qPrintable(QStringLiteral("status line: ") + dropText));
    const QList<ClientOutcome> outcomes = f.runClients(4, 200, 300000);
    stop = true;
    flood.join();
    sampler.stop();
    QObject::disconnect(watch);
    for (const ClientOutcome &o : outcomes) {
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
        QCOMPARE(o.answered, 200);
    }
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().clientCount, 0, 30000);
    const qint64 after = f.settledMemory();

    qInfo("flood: %s of dump_state requests, %d replies dropped; %s memory %s before, peak %s, %s after",
          qPrintable(megabytes(flooded)), drops, memoryKind(), qPrintable(megabytes(before)),
          qPrintable(megabytes(peak)), qPrintable(megabytes(after)));
    QVERIFY2(peak - before < kFloodBound, qPrintable(QStringLiteral("peak grew by %1").arg(megabytes(peak - before))));
    QVERIFY2(after - before < kMemoryTolerance,
             qPrintable(QStringLiteral("grew by %1").arg(megabytes(after - before))));
}

QTEST_MAIN(TestLoad)
#include "tst_load.moc"
