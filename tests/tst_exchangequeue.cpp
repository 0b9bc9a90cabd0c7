// SPDX-License-Identifier: GPL-3.0-or-later
// The queue of exchanges against the simulated encoder: one frame in flight, in the order asked, the encoder's
// pause as a timed step, each exchange completing with its outcome, and the event loop free meanwhile.
#include "encoderlink.h"
#include "encodersim.h"
#include "exchangenow.h"
#include "exchangequeue.h"
#include "serve.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <poll.h>

using namespace std::chrono_literals;

namespace {

const QByteArray kStatus = "S0F07100000M000:--------Z1U0B0L1P00005000";

// One completed exchange as the test saw it.
struct Completion {
    QByteArray name;
    ExchangeOutcome outcome;
    // Frames the encoder had received when the exchange completed.
    int framesReceived = 0;
};

} // namespace

Q_DECLARE_METATYPE(ExchangeOutcome)

class TestExchangeQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneFrameInFlightInOrder();
    void pauseIsATimedStep();
    void outcomes_data();
    void outcomes();
    void abandonEndsEveryExchange();
    void unwrittenFrameCompletesFromTheEventLoop();
    void queuedExchangeTakesANewArgument();
    void pausedExchangeLeavesNothingOnThePort();
    void beforeSendRunsOnceTheExchangesAheadHaveCompleted();
    void beforeSendCanDiscardUnaskedBytes_data();
    void beforeSendCanDiscardUnaskedBytes();

private:
    ExchangeQueue::Done record(const QByteArray &name)
    {
        return [this, name](const ExchangeOutcome &outcome) {
            m_completions.push_back({name, outcome, int(m_sim->frames().size())});
        };
    }
    bool waitForCompletions(int count)
    {
        return QTest::qWaitFor([&] { return int(m_completions.size()) >= count; }, 20000);
    }

    std::unique_ptr<EncoderSimulator> m_sim;
    std::unique_ptr<EncoderLink> m_link;
    std::unique_ptr<ExchangeQueue> m_queue;
    std::vector<Completion> m_completions;
};

void TestExchangeQueue::init()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    m_sim = std::make_unique<EncoderSimulator>(options);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_link = std::make_unique<EncoderLink>();
    QCOMPARE(m_link->open(m_sim->portPath()), EncoderLink::OpenResult::Opened);
    m_link->setup();
    QVERIFY(m_sim->waitUntilReady(10s));
    m_queue = std::make_unique<ExchangeQueue>(*m_link);
    m_completions.clear();
}

void TestExchangeQueue::cleanup()
{
    m_queue.reset();
    m_link.reset();
    m_sim.reset();
}

void TestExchangeQueue::oneFrameInFlightInOrder()
{
    // An encoder that answers each frame 150 ms late; the program keeps a timer of its own running meanwhile.
    m_sim->setFaults({.replyDelayMs = 150});
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    m_queue->enqueue("F", "14074000", record("F"));
    m_queue->enqueue("M", "12", record("M"));
    m_queue->enqueue("S", {}, record("S"));
    QVERIFY(!m_queue->idle());
    QVERIFY(waitForCompletions(3));
    QVERIFY(m_queue->idle());
    QCOMPARE(m_sim->frames(), QList<QByteArray>({"F14074000\r", "M12\r", "S\r"}));
    // Each frame went out only once the one before it had its reply: the encoder had seen one, two, three.
    QCOMPARE(m_completions[0].name, QByteArray("F"));
    QCOMPARE(m_completions[1].name, QByteArray("M"));
    QCOMPARE(m_completions[2].name, QByteArray("S"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_completions[i].framesReceived, i + 1);
        QVERIFY(m_completions[i].outcome.written);
        QCOMPARE(m_completions[i].outcome.result, ExchangeResult::Replied);
    }
    QVERIFY(m_completions[2].outcome.reply.startsWith("S1F14074000M012"));
    // Nothing waited: the timer ran all along (about 22 ticks in the 450 ms; a busy machine gets fewer).
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestExchangeQueue::pauseIsATimedStep()
{
    // "W" with its 500 ms: the reply is read once the pause is over, and the event loop runs meanwhile.
    QElapsedTimer sent;
    sent.start();
    qint64 completedAfter = -1;
    m_queue->enqueue(
        "W", "5", [&](const ExchangeOutcome &) { completedAfter = sent.elapsed(); }, 500ms);
    m_queue->enqueue("S", {}, record("S"));
    QVERIFY(m_sim->waitForFrames(1, 5s));
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    QVERIFY(waitForCompletions(1));
    QVERIFY(loopRan);
    QVERIFY2(completedAfter >= 500, qPrintable(QString::number(completedAfter)));
    QCOMPARE(m_sim->frames(), QList<QByteArray>({"W5\r", "S\r"}));
    QVERIFY(m_completions[0].outcome.reply.startsWith("S0F07100000"));
    QCOMPARE(m_sim->memory().channels[5], 7100000);
}

void TestExchangeQueue::outcomes_data()
{
    QTest::addColumn<EncoderFaults>("faults");
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<ExchangeOutcome>("expected");
    QTest::newRow("answered") << EncoderFaults{} << false << ExchangeOutcome{ExchangeResult::Replied, kStatus, true};
    QTest::newRow("silent: written, no reply")
        << EncoderFaults{.silent = true} << false << ExchangeOutcome{ExchangeResult::NoReply, {}, true};
    QTest::newRow("unplugged") << EncoderFaults{} << true << ExchangeOutcome{ExchangeResult::PortGone, {}, false};
}

void TestExchangeQueue::outcomes()
{
    QFETCH(EncoderFaults, faults);
    QFETCH(bool, unplug);
    QFETCH(ExchangeOutcome, expected);
    m_sim->setFaults(faults);
    if (unplug) {
        m_sim->unplug();
        QVERIFY(m_sim->waitUntilUnplugged(5s));
    }
    m_queue->enqueue("S", {}, record("S"));
    QVERIFY(waitForCompletions(1));
    const ExchangeOutcome &outcome = m_completions[0].outcome;
    // A hung-up port may still take the frame; nothing comes back either way.
    if (!unplug)
        QCOMPARE(outcome.written, expected.written);
    QCOMPARE(outcome.result, expected.result);
    QCOMPARE(outcome.reply, expected.reply);
}

void TestExchangeQueue::abandonEndsEveryExchange()
{
    m_sim->setFaults({.silent = true});
    m_queue->enqueue("F", "7074000", record("F"));
    m_queue->enqueue("S", {}, record("S"));
    QVERIFY(m_sim->waitForFrames(1, 5s));
    m_queue->abandon();
    // At once and in order, as cancelled: the one in flight as written, the one behind it as never sent.
    QCOMPARE(m_completions.size(), size_t(2));
    QCOMPARE(m_completions[0].name, QByteArray("F"));
    QVERIFY(m_completions[0].outcome.written);
    QCOMPARE(m_completions[0].outcome.result, ExchangeResult::Cancelled);
    QCOMPARE(m_completions[1].name, QByteArray("S"));
    QVERIFY(!m_completions[1].outcome.written);
    QCOMPARE(m_completions[1].outcome.result, ExchangeResult::Cancelled);
    QVERIFY(m_queue->idle());
    QVERIFY(!m_link->isOpen());
    // The silent reply's time passing changes nothing afterwards.
    QTest::qWait(200);
    QCOMPARE(m_completions.size(), size_t(2));
}

void TestExchangeQueue::unwrittenFrameCompletesFromTheEventLoop()
{
    // No port: no frame can go out. Each completion queues the next, as a client's pipelined requests do.
    m_link->close();
    constexpr int kChain = 2000;
    int completed = 0;
    bool allNotWritten = true;
    std::function<void()> next = [&] {
        m_queue->enqueue("F", "7074000", [&](const ExchangeOutcome &outcome) {
            allNotWritten = allNotWritten && outcome.result == ExchangeResult::NotWritten;
            if (++completed < kChain)
                next();
        });
    };
    next();
    // Never inside the call that queued it, and never one inside another.
    QCOMPARE(completed, 0);
    QVERIFY(serveUntil([&] { return completed == kChain; }, 20000));
    QVERIFY(allNotWritten);
    QCOMPARE(m_queue->deepestNesting(), 1);
}

void TestExchangeQueue::queuedExchangeTakesANewArgument()
{
    m_sim->setFaults({.replyDelayMs = 150});
    const ExchangeQueue::Id first = m_queue->enqueue("F", "14074000", record("first"));
    const ExchangeQueue::Id second = m_queue->enqueue("F", "14075000", record("second"));
    // The frame in flight keeps its argument; the one still queued takes the latest.
    QVERIFY(!m_queue->retarget(first, EncoderRequests::tune(14076000)));
    // Only a request of the same kind changes it.
    QVERIFY(!m_queue->retarget(second, EncoderRequests::selectChannel(12)));
    QVERIFY(m_queue->retarget(second, EncoderRequests::tune(14077000)));
    QVERIFY(waitForCompletions(2));
    QCOMPARE(m_sim->frames(), QList<QByteArray>({"F14074000\r", "F14077000\r"}));
    QVERIFY(!m_queue->retarget(second, EncoderRequests::tune(14078000)));
}

void TestExchangeQueue::pausedExchangeLeavesNothingOnThePort()
{
    m_sim->setFaults({.replyDelayMs = 50});
    m_queue->enqueue("F", "14074000", record("F"));
    m_queue->enqueue("S", {}, record("S"), 100ms);
    QVERIFY(waitForCompletions(2));
    QVERIFY(m_queue->idle());
    QCOMPARE(m_completions[1].outcome.reply.left(11), QByteArray("S0F14074000"));
    // Nothing is left on the port for the exchange after them.
    QVERIFY(m_link->send("R", {}));
    QCOMPARE(replyNow(*m_link), std::optional<QByteArray>("RRR Quelvan KV284 Encoder fw 1.2"));
}

void TestExchangeQueue::beforeSendRunsOnceTheExchangesAheadHaveCompleted()
{
    m_sim->setFaults({.replyDelayMs = 150});
    m_queue->enqueue("F", "14074000", record("F"));
    int completedBefore = -1;
    int framesBefore = -1;
    m_queue->enqueue("S", {}, record("S"), 0ms, [&] {
        completedBefore = int(m_completions.size());
        framesBefore = int(m_sim->frames().size());
    });
    // Queued behind a frame in flight: nothing has run yet.
    QCOMPARE(completedBefore, -1);
    QVERIFY(waitForCompletions(2));
    // It ran after the "F" had its reply and before the "S" went out.
    QCOMPARE(completedBefore, 1);
    QCOMPARE(framesBefore, 1);
    QCOMPARE(m_sim->frames(), QList<QByteArray>({"F14074000\r", "S\r"}));
    QVERIFY(m_completions[1].outcome.reply.startsWith("S0F14074000"));
}

void TestExchangeQueue::beforeSendCanDiscardUnaskedBytes_data()
{
    QTest::addColumn<bool>("flush");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("discarded before the frame") << true << QByteArray("MEM 005,[empty]");
    QTest::newRow("left on the port") << false << QByteArray("MEM 123,99999999");
}

void TestExchangeQueue::beforeSendCanDiscardUnaskedBytes()
{
    QFETCH(bool, flush);
    QFETCH(QByteArray, reply);
    m_sim->sendRaw("MEM 123,99999999\r\nOK\r\n");
    pollfd port{m_link->descriptor(), POLLIN, 0};
    QCOMPARE(::poll(&port, 1, 5000), 1);
    ExchangeQueue::BeforeSend discard;
    if (flush)
        discard = [this] { m_link->flushInput(); };
    m_queue->enqueue("M", "5-", record("M"), 0ms, discard);
    QVERIFY(waitForCompletions(1));
    QCOMPARE(m_completions[0].outcome.reply, reply);
}

QTEST_GUILESS_MAIN(TestExchangeQueue)
#include "tst_exchangequeue.moc"
