// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of the encoder link: its lines and their escapes, the ring's limit, what the link records as it
// talks to the simulated encoder, and a saved trace replayed against a fresh simulator.
#include "blockingreply.h"
#include "digitzones.h"
#include "encoderlink.h"
#include "encodersim.h"
#include "faultwindow.h"
#include "linktrace.h"
#include "serialport.h"
#include "serve.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Events without their times, "kind bytes" each, for comparisons that a failure prints readably.
QByteArrayList withoutTimes(const std::vector<LinkEvent> &events)
{
    // The kind and the escaped bytes are joined by one blank even when the bytes are empty, so a
    // time-out without bytes reads "time-out " with a trailing blank. The expected lists below
    // carry that blank too.
    QByteArrayList out;
    for (const LinkEvent &event : events)
        out << linkEventKindName(event.kind).toByteArray() + ' ' + escapeLinkBytes(event.bytes);
    return out;
}

QByteArray readFile(const QString &path)
{
    // A file that can't be opened reads the same as an empty one. The callers notice it because
    // they go on to demand events from the parsed result.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The VFO line's kilohertz digit, where the operator's wheel turns.
int kilohertzZone()
{
    // The search result is dereferenced directly, so kVfoDigits must hold a digit whose step is
    // 1000; the first such digit is taken.
    return std::find_if(kVfoDigits.begin(), kVfoDigits.end(), [](const DigitZone &d) { return d.step == 1000; })->zone;
}

} // namespace

// Checks the trace from the inside out: the escapes, single lines, whole texts, the ring, then a
// real link and a window that saves its trace. Qt Test runs the private slots in the order
// declared, and a slot ending in _data fills the table for the slot it is named after, which then
// runs once per row. The tests share no state, since each builds its own trace, simulator or
// window.
class TestLinkTrace : public QObject {
    Q_OBJECT
private slots:
    void escaping_data();
    void escaping();
    void malformedLines_data();
    void malformedLines();
    void traceTextReadsBack();
    void ringKeepsTheLast_data();
    void ringKeepsTheLast();
    void linkRecordsWhatCrossesIt();
    void savedTraceReplays();
    void replugReadsAsItHappened();
    void saveLinkTrace_data();
    void saveLinkTrace();
};

void TestLinkTrace::escaping_data()
{
    // The column names and types must match the QFETCH lines in escaping(), which look them up by
    // name at run time.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("status request") << QByteArray("S\r") << QByteArray("S\\r");
    QTest::newRow("reply line with CR LF") << QByteArray("OK\r\n") << QByteArray("OK\\r\\n");
    QTest::newRow("line feed alone") << QByteArray("OK\n") << QByteArray("OK\\n");
    QTest::newRow("blanks kept") << QByteArray("RRR Quelvan KV284") << QByteArray("RRR Quelvan KV284");
    QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("a\\\"b\\\\c");
    QTest::newRow("tab") << QByteArray("M\t1") << QByteArray("M\\t1");
    // The length is given because a QByteArray made from a plain C string ends at the first NUL,
    // which here would leave it empty.
    QTest::newRow("NUL, escape and DEL") << QByteArray("\0\x1b\x7f", 3) << QByteArray("\\x00\\x1b\\x7f");
    // Bytes are escaped one at a time, without regard to UTF-8: the pair c3 a8 becomes two
    // escapes, and ff, which is not valid in UTF-8, is kept just the same.
    QTest::newRow("bytes above ASCII") << QByteArray("\xc3\xa8\xff") << QByteArray("\\xc3\\xa8\\xff");
    QTest::newRow("a channel record") << QByteArray("W012:07074000\r") << QByteArray("W012:07074000\\r");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void TestLinkTrace::escaping()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, escaped);
    QCOMPARE(escapeLinkBytes(bytes), escaped);
    // The result is compared as an optional, so that empty bytes read successfully, as in the row
    // "nothing", differ from text that could not be read.
    QCOMPARE(unescapeLinkBytes(escaped), std::optional<QByteArray>(bytes));
    // In a whole line, with each kind, and back.
    for (const LinkEventKind kind :
         {LinkEventKind::Open, LinkEventKind::Close, LinkEventKind::Sent, LinkEventKind::NotSent, LinkEventKind::Reply,
          LinkEventKind::TimeOut, LinkEventKind::HangUp}) {
        const LinkEvent event{1234567, kind, bytes};
        const QByteArray line = formatLinkEvent(event);
        QVERIFY2(line.endsWith('"' + escaped + '"'), line.constData());
        // An event must stay on one line whatever bytes it carries, because a trace is read back
        // line by line. For "OK\r\n" the line holds backslash, r, backslash, n, and no real line
        // break.
        QVERIFY2(!line.contains('\n') && !line.contains('\r'), line.constData());
        QCOMPARE(parseLinkEvent(line), std::optional<LinkEvent>(event));
        // The parser takes a line with its line ending still on it, LF here and CR LF below, and
        // the ending does not become part of the bytes.
        QCOMPARE(parseLinkEvent(line + '\n'), std::optional<LinkEvent>(event));
        QCOMPARE(parseLinkEvent(line + "\r\n"), std::optional<LinkEvent>(event));
    }
}

void TestLinkTrace::malformedLines_data()
{
    // Apart from its one defect each row follows the format, so that it is this defect which must
    // get the line refused.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no milliseconds") << QByteArray("sent \"S\\r\"");
    QTest::newRow("negative milliseconds") << QByteArray("-5 sent \"S\\r\"");
    // The number has 22 digits, while the largest signed 64-bit value has 19. It must be refused,
    // not wrapped or cut to some other time.
    QTest::newRow("milliseconds beyond 64 bits") << QByteArray("1234567890123456789012 sent \"S\\r\"");
    QTest::newRow("unknown kind") << QByteArray("  12 wrote \"S\\r\"");
    QTest::newRow("no kind") << QByteArray("  12 \"S\\r\"");
    QTest::newRow("bytes without quotes") << QByteArray("  12 sent S\\r");
    QTest::newRow("no closing quote") << QByteArray("  12 sent \"S\\r");
    QTest::newRow("a lone quote") << QByteArray("  12 sent \"");
    // A quote within the bytes has to be written with a backslash. The last quote on the line does
    // not make up for a bare one before it.
    QTest::newRow("bare quote inside") << QByteArray("  12 sent \"a\"b\"");
    QTest::newRow("text after the closing quote") << QByteArray("  12 sent \"S\" x");
    QTest::newRow("unknown escape") << QByteArray("  12 sent \"\\q\"");
    // The line ends in a backslash and a quote. Read as an escape, the pair leaves no closing
    // quote; read apart, it leaves a backslash with nothing after it. Either way the line is
    // malformed.
    QTest::newRow("backslash last") << QByteArray("  12 sent \"\\\"");
    QTest::newRow("one hex digit") << QByteArray("  12 sent \"\\x4\"");
    QTest::newRow("not hex digits") << QByteArray("  12 sent \"\\xzz\"");
    QTest::newRow("control byte as it is") << QByteArray("  12 sent \"S\x01\"");
    QTest::newRow("byte above ASCII as it is") << QByteArray("  12 sent \"\xc3\xa8\"");
}

void TestLinkTrace::malformedLines()
{
    QFETCH(QByteArray, line);
    QCOMPARE(parseLinkEvent(line), std::nullopt);
    // In a file, the line is named by its number.
    int badLine = 0;
    const std::vector<LinkEvent> before =
        parseLinkTrace("# a comment\n\n      10 sent     \"S\\r\"\n" + line + "\n      20 close    \"\"\n", &badLine);
    QCOMPARE(badLine, 4);
    QCOMPARE(withoutTimes(before), QByteArrayList{"sent S\\r"});
}

void TestLinkTrace::traceTextReadsBack()
{
    LinkTrace trace;
    // Times are passed in, not taken from a clock, so the text can be compared to the character.
    // Two pairs of events share a time, 1502 and 4000, and must still come back in the order
    // recorded.
    trace.recordAt(0, LinkEventKind::Open, "/dev/ttyUSB0");
    trace.recordAt(1500, LinkEventKind::Sent, "R\r");
    trace.recordAt(1502, LinkEventKind::Reply, "RRR Quelvan KV284 Encoder fw 1.2\r\n");
    trace.recordAt(1502, LinkEventKind::Reply, "OK\r\n");
    trace.recordAt(1752, LinkEventKind::Sent, "S\r");
    trace.recordAt(2752, LinkEventKind::TimeOut, "");
    trace.recordAt(3752, LinkEventKind::TimeOut, "OK");
    trace.recordAt(4000, LinkEventKind::NotSent, "S\r");
    trace.recordAt(4000, LinkEventKind::HangUp, "");
    trace.recordAt(4001, LinkEventKind::Close, "");
    const QByteArray text = trace.text();
    // The heading starts with "#", which makes it a comment to the parser; that is how the whole
    // text can be read back below without removing anything.
    QVERIFY2(text.startsWith("# KV284Control "), text.constData());
    QVERIFY2(text.contains("10 events here, 0 earlier ones dropped"), text.constData());
    // The time is set to the right in eight columns and the kind padded to eight, the length of
    // "time-out", with a blank after each. The line feeds at both ends of the pattern pin the
    // whole line, its leading blanks included.
    QVERIFY2(text.contains("\n    1500 sent     \"R\\r\"\n"), text.constData());
    QVERIFY2(text.contains("\n    3752 time-out \"OK\"\n"), text.constData());
    QVERIFY(text.endsWith("\n    4001 close    \"\"\n"));
    // Starting from -1 shows that the parser sets the number itself: 0 means that no line was bad.
    int badLine = -1;
    QCOMPARE(parseLinkTrace(text, &badLine), trace.events());
    QCOMPARE(badLine, 0);
}

void TestLinkTrace::ringKeepsTheLast_data()
{
    QTest::addColumn<int>("recorded");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("one short of full") << LinkTrace::kCapacity - 1;
    QTest::newRow("full") << LinkTrace::kCapacity;
    QTest::newRow("one over") << LinkTrace::kCapacity + 1;
    // 25000 events go round the ring twice and stop halfway through the third round, so the oldest
    // event kept, number 15000, lies in the middle of the storage and not at its start.
    QTest::newRow("two and a half times over") << LinkTrace::kCapacity * 5 / 2;
}

void TestLinkTrace::ringKeepsTheLast()
{
    QFETCH(int, recorded);
    // The rows above follow the constant, but the expected counts below use the figure itself. A
    // change of capacity therefore fails here first and has to be made in both places.
    QCOMPARE(LinkTrace::kCapacity, 10000);
    LinkTrace trace;
    // Each event carries its number as its time and bytes, some of them longer than a slot holds.
    const auto bytesOf = [](int number) { return QByteArray::number(number) + QByteArray(number % 97, '.') + "\r\n"; };
    // The padding depends on the number modulo 97, so events 10000 apart differ in length: event 0
    // has 3 bytes, event 10000 has 5 digits, 9 dots and CR LF, 16 in total. Bytes left over from
    // the event that was overwritten would show up in the comparison.
    for (int i = 0; i < recorded; ++i)
        trace.recordAt(i, i % 2 ? LinkEventKind::Reply : LinkEventKind::Sent, bytesOf(i));
    const int kept = std::min(recorded, 10000);
    QCOMPARE(trace.size(), kept);
    // This count includes the events already dropped, unlike size(), which stops growing at the
    // capacity.
    QCOMPARE(trace.recorded(), qint64(recorded));
    const std::vector<LinkEvent> events = trace.events();
    QCOMPARE(int(events.size()), kept);
    for (int i = 0; i < kept; ++i) {
        // The events kept are the last ones, oldest first. With 10001 recorded, index 0 is event
        // 1; with 25000 it is event 15000; below the capacity the index and the number are the
        // same.
        const int number = recorded - kept + i;
        const LinkEvent expected{number, number % 2 ? LinkEventKind::Reply : LinkEventKind::Sent, bytesOf(number)};
        if (events[size_t(i)] != expected)
            QFAIL(qPrintable(QStringLiteral("event %1 of %2 is not number %3").arg(i).arg(kept).arg(number)));
    }
    // The heading must own up to what is lost: after 25000 events it says 10000 here and 15000
    // dropped.
    const QByteArray text = trace.text();
    QVERIFY2(text.contains(QByteArray::number(kept) + " events here, " + QByteArray::number(recorded - kept) +
                           " earlier ones dropped"),
             text.left(400).constData());
    QCOMPARE(parseLinkTrace(text), events);
}

void TestLinkTrace::linkRecordsWhatCrossesIt()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    EncoderLink link;
    QCOMPARE(link.open(sim.portPath()), EncoderLink::OpenResult::Opened);
    link.setup();
    // The board has to be ready before the first frame, or the first exchange could record
    // time-outs where the list below expects a reply.
    QVERIFY(sim.waitUntilReady(5s));

    // Sends one frame and serves the event loop until its reply is handed over, so that exchanges
    // do not overlap in the trace. The callback also comes when the lines have timed out, which is
    // why an exchange with the silent encoder still returns true.
    const auto exchange = [&link](const QByteArray &command, std::chrono::milliseconds lineLimit) {
        std::optional<QByteArray> reply;
        link.send(command, {});
        link.startReply([&reply](const QByteArray &r) { reply = r; }, lineLimit);
        return serveUntil([&] { return reply.has_value(); }, 20000);
    };
    // An answer, then a silent encoder's two lines, the second with what came of it before its limit.
    QVERIFY(exchange("S", 1s));
    // Taken from the simulator's own memory, so the expected reply follows its settings and is not
    // a text repeated here.
    const QByteArray status = statusLineOf(sim.memory());
    EncoderFaults faults;
    faults.silent = true;
    sim.setFaults(faults);
    QVERIFY(exchange("S", 200ms));
    const std::chrono::milliseconds limit = 1s;
    std::optional<QByteArray> reply;
    link.send("S", {});
    link.startReply([&reply](const QByteArray &r) { reply = r; }, limit);
    // Sent after startReply, so that the bytes belong to the reply being awaited. CR LF ends the
    // first line, which is recorded as an empty reply line; "OK" has no line ending, so the second
    // line runs to its limit and is recorded as a time-out holding those two bytes.
    sim.sendRaw("\r\nOK");
    QVERIFY(serveUntil([&] { return reply.has_value(); }, 20000));
    // Unplugged while a reply is awaited.
    reply.reset();
    // The encoder is still silent from the fault set above, so this reply is certain to be pending
    // when the plug is pulled.
    link.send("F7074000", {});
    link.startReply([&reply](const QByteArray &r) { reply = r; });
    sim.unplug();
    // The hang-up ends the wait and calls back as an answer would, so whoever waits for a reply is
    // not left waiting on a device that has gone.
    QVERIFY(serveUntil([&] { return reply.has_value(); }, 20000));
    QVERIFY(link.gone());
    // The next frame finds no device; the program closes the port.
    QVERIFY(!link.send("S", {}));
    // The port counts as open until this call even though the device is gone. That is why the send
    // before it is recorded as "not-sent", while the send and the close after it leave no event.
    link.close();
    // Nothing is recorded without a port.
    QVERIFY(!link.send("S", {}));
    link.close();

    const std::vector<LinkEvent> events = link.trace().events();
    QCOMPARE(withoutTimes(events), (QByteArrayList{
                                       "open " + escapeLinkBytes(sim.portPath()),
                                       "sent S\\r",
                                       "reply " + escapeLinkBytes(status) + "\\r\\n",
                                       "reply OK\\r\\n",
                                       "sent S\\r",
                                       "time-out ",
                                       "time-out ",
                                       "sent S\\r",
                                       "reply \\r\\n",
                                       "time-out OK",
                                       "sent F7074000\\r",
                                       "hang-up ",
                                       "not-sent S\\r",
                                       "close ",
                                   }));
    for (size_t i = 1; i < events.size(); ++i)
        QVERIFY2(events[i].ms >= events[i - 1].ms, qPrintable(QString::number(i)));
    // The silent encoder's lines end at their limits, one after the other.
    QVERIFY2(events[6].ms - events[4].ms >= 399, qPrintable(QString::number(events[6].ms - events[4].ms)));
}

void TestLinkTrace::savedTraceReplays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    {
        // A session as the operator has it: Connect, the wheel a few notches up and down, the poll.
        SimWindow f;
        QVERIFY(f.connect());
        for (const bool up : {true, true, true, false, true}) {
            QVERIFY(f.session().actions().tuneVfo(kilohertzZone(), up));
            // Waiting after each notch gives each its own frame. Notches turned faster than the
            // exchanges could not be counted on to produce the five frames expected below.
            QVERIFY(f.settle());
        }
        const auto polls = [&f] { return f.sim.frames().count("S\r"); };
        const qsizetype pollsBefore = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= pollsBefore + 2, 10000);
        // Saved between exchanges, so that every frame in it has its reply.
        internals(f.session()).pollTimer().stop();
        QVERIFY(f.settle());
        // The file name must be queued before the action is triggered, since the action asks for
        // it while it runs.
        f.seams.saveFileNames << path;
        f.w->menus().saveLinkTrace->trigger();
    }

    int badLine = -1;
    const std::vector<LinkEvent> saved = parseLinkTrace(readFile(path), &badLine);
    QCOMPARE(badLine, 0);
    QVERIFY(!saved.empty());
    QCOMPARE(saved.front().kind, LinkEventKind::Open);
    // Each frame sent, with the reply lines that followed it.
    struct Exchange {
        // The time of the frame in the recording, from which the replay takes its spacing. The
        // lines are stored with time 0, as their kinds and bytes are what is compared.
        qint64 ms = 0;
        QByteArray frame;
        std::vector<LinkEvent> lines;
    };
    std::vector<Exchange> exchanges;
    // Groups the flat list by frame: a sent event opens an exchange, and what follows is added to
    // the latest one. Events before the first frame, such as the opening of the port, belong to
    // none and are passed over.
    for (const LinkEvent &event : saved) {
        if (event.kind == LinkEventKind::Sent)
            exchanges.push_back({event.ms, event.bytes, {}});
        else if (!exchanges.empty())
            exchanges.back().lines.push_back({0, event.kind, event.bytes});
    }
    QByteArrayList frames;
    for (const Exchange &e : exchanges)
        frames << e.frame;
    // At least nine frames: the identification, the first status request, five tunings and two
    // polls.
    QVERIFY2(frames.size() >= 1 + 1 + 5 + 2, frames.join(' ').constData());
    QCOMPARE(frames.first(), "R\r");
    // Polls may fall anywhere between the tunings, so the F frames are picked out before their
    // order is compared.
    QByteArrayList tunings;
    for (const QByteArray &frame : frames)
        if (frame.startsWith('F'))
            tunings << frame;
    // The wheel went up three notches, down one and up one, 1000 Hz at a time from 7100000, so
    // 7102000 and 7103000 appear twice.
    QCOMPARE(tunings, (QByteArrayList{"F7101000\r", "F7102000\r", "F7103000\r", "F7102000\r", "F7103000\r"}));

    // The frames again, at their recorded spacing from the port's opening, to a board that starts as that one
    // did; each reply read as it comes, without the link's own recording.
    EncoderSimulator fresh(SimWindow::fastOptions());
    QVERIFY(fresh.start());
    const int fd = openPort(fresh.portPath());
    QVERIFY(fd > 0);
    setupPort(fd);
    const auto opened = Clock::now();
    for (const Exchange &e : exchanges) {
        // The frame leaves when it left in the recording.
        const auto due = opened + std::chrono::milliseconds(e.ms - saved.front().ms);
        QVERIFY(serveUntil([due] { return Clock::now() >= due; }, 60000));
        // The recorded frame already ends in its CR and is written as it stands, whereas
        // EncoderLink::send takes the command without it.
        QVERIFY(writeFrame(fd, e.frame));
        ReplyCollector collector(1s, Clock::now());
        waitForReply(fd, collector);
        std::vector<LinkEvent> lines;
        // Sorts the lines as the link's recording does: one that ends in LF is a reply, one cut
        // off by its limit is a time-out.
        for (int i = 0; i < collector.linesEnded(); ++i)
            lines.push_back({0, collector.line(i).endsWith('\n') ? LinkEventKind::Reply : LinkEventKind::TimeOut,
                             collector.line(i)});
        QVERIFY2(!collector.gone(), e.frame.constData());
        QCOMPARE(withoutTimes(lines), withoutTimes(e.lines));
        // A tuning, like the identification and the status request, is answered with exactly two
        // lines. This also catches a recording and a replay that agree with each other but are
        // both incomplete.
        QCOMPARE(int(lines.size()), 2);
    }
    closePort(fd);
}

void TestLinkTrace::replugReadsAsItHappened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("replug.txt"));
    FaultWindow f;
    QVERIFY(f.connectByLink());
    QVERIFY(f.unplugAndWait());
    // The board that comes back is pulled out no more.
    f.sim.setFaults(EncoderFaults());
    QString error;
    QVERIFY2(f.sim.replug(&error), qPrintable(error));
    // Nothing here asks for a connection; the program must find the returned encoder by itself.
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).connectionState(), ConnectionState::Connected, 20000);
    const auto polls = [&f] { return f.sim.frames().count("S\r"); };
    const qsizetype pollsBefore = polls();
    // One poll after the reconnection shows that the session goes on as before, and not merely
    // that the port is open.
    QTRY_VERIFY_WITH_TIMEOUT(polls() > pollsBefore, 10000);
    internals(f.session()).pollTimer().stop();
    QVERIFY(f.settle());
    f.seams.saveFileNames << path;
    f.w->menus().saveLinkTrace->trigger();

    int badLine = -1;
    const std::vector<LinkEvent> saved = parseLinkTrace(readFile(path), &badLine);
    QCOMPARE(badLine, 0);
    // The plug pulled under an exchange, the port closed, the same path opened again, the board identified as
    // the same encoder and asked for its status.
    const auto hangUp =
        std::find_if(saved.begin(), saved.end(), [](const LinkEvent &e) { return e.kind == LinkEventKind::HangUp; });
    QVERIFY(hangUp != saved.end());
    // The next check looks at the event before the hang-up, so there has to be one.
    QVERIFY(hangUp != saved.begin());
    // The loss may be noticed while a reply is awaited, after "sent", or by the write itself,
    // which leaves "not-sent"; which of them happens depends on the moment the plug is pulled.
    QVERIFY((hangUp - 1)->kind == LinkEventKind::Sent || (hangUp - 1)->kind == LinkEventKind::NotSent);
    const QByteArray link = FaultWindow::linkPath().toUtf8();
    const QByteArray identity = "RRR Quelvan KV284 Encoder fw 1.2\r\n";
    // Cut to seven events because what follows, the second line of the status reply and the polls,
    // varies in length with the timing.
    const QByteArrayList after = withoutTimes(std::vector<LinkEvent>(hangUp + 1, saved.end())).mid(0, 7);
    QCOMPARE(after, (QByteArrayList{"close ", "open " + escapeLinkBytes(link), "sent R\\r",
                                    "reply " + escapeLinkBytes(identity), "reply OK\\r\\n", "sent S\\r",
                                    "reply " + escapeLinkBytes(statusLineOf(f.sim.memory()) + "\r\n")}));
    // One past the hang-up is the close, two past it the open, three past it the "R". The
    // comparison above has already established that these events exist and stand in this order.
    const auto reopened = hangUp + 2;
    // The port opened again within the path check's period, and "R" only once the board has restarted.
    QVERIFY((reopened + 1)->ms - reopened->ms >= EncoderConnection::kRestartWaitMs);
}

void TestLinkTrace::saveLinkTrace_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("written");
    QTest::newRow("a file chosen") << "trace.txt" << true;
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("in a folder that is not there") << "missing/trace.txt" << false;
}

void TestLinkTrace::saveLinkTrace()
{
    QFETCH(QString, fileName);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A cancelled dialog gives an empty name. Joining that to the folder would give the folder's
    // own path, so the empty string is passed on as it is.
    const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
    SimWindow f;
    // Offered before any Connect, when the trace holds nothing yet.
    QVERIFY(f.w->menus().saveLinkTrace->isEnabled());
    QVERIFY(f.connect());
    QVERIFY(f.w->menus().saveLinkTrace->isEnabled());
    // Boxes shown before this point are forgotten, so that the first one below is the save dialog
    // and the counts cover the saving alone.
    f.seams.boxes.clear();
    f.seams.saveFileNames << path;
    f.w->menus().saveLinkTrace->trigger();

    QCOMPARE(f.seams.boxes.first().kind, QStringLiteral("save"));
    QCOMPARE(f.seams.boxes.first().caption, QStringLiteral("Save link trace"));
    // The seam notes the suggested file name and the filters as one text, with a bar between them.
    QCOMPARE(f.seams.boxes.first().text, QStringLiteral("KV284LinkTrace.txt|Text files (*.txt);;All files (*)"));
    QCOMPARE(QFileInfo::exists(path), written);
    // Nothing is written anywhere unless asked: the folder holds the chosen file and nothing else.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCOMPARE(files, written ? QStringList{fileName} : QStringList{});
    if (written) {
        // Success is told in the status line, with no box besides the save dialog.
        QCOMPARE(f.seams.boxes.size(), 1);
        QCOMPARE(f.session().statusText(), QStringLiteral("Link trace file %1 written.").arg(path));
        const std::vector<LinkEvent> saved = parseLinkTrace(readFile(path));
        // Connecting leaves at least four events: the port opened, "R" sent and its two reply
        // lines.
        QVERIFY(saved.size() >= 4);
        QCOMPARE(withoutTimes(saved).mid(0, 2),
                 (QByteArrayList{"open " + escapeLinkBytes(f.sim.portPath()), "sent R\\r"}));
    } else if (path.isEmpty()) {
        // Cancelling is no error, so no message follows the dialog.
        QCOMPARE(f.seams.boxes.size(), 1);
    } else {
        // The failed write adds a message box after the save dialog, and the message names the
        // full path.
        QCOMPARE(f.seams.boxes.size(), 2);
        QCOMPARE(f.seams.boxes[1].kind, QStringLiteral("message"));
        QCOMPARE(f.seams.boxes[1].text, QStringLiteral("Error writing link trace file %1").arg(path));
    }
}

// The include that follows brings in the code moc generates for the class; it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLinkTrace)
#include "tst_linktrace.moc"
