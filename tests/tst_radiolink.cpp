// SPDX-License-Identifier: GPL-3.0-or-later
// The knob and the radio, through libhamlib, against Hamlib's own simulated radios: a rigctld with the dummy
// rig (the network model, 2) whose dial a second client turns, a rigctld that is killed and started again,
// and a serial radio on a pseudo-terminal that never answers. The encoder's poll follows its knob closely
// while a radio follows it, and an offset stands between the encoder and the radio.
#include "channelbank.h"
#include "channelsync.h"
#include "childprocess.h"
#include "faultwindow.h"
#include "freeport.h"
#include "hamlibrig.h"
#include "operatoractions.h"
#include "programsettings.h"
#include "radiocontrol.h"
#include "radiodialog.h"
#include "serve.h"
#include "sessioninternals.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <pty.h>
#include <unistd.h>
#include <vector>

namespace {

// Debian's rigctld with the dummy rig on a loopback port of its own: the operator's radio.
class Rigctld {
public:
    Rigctld() : m_port(freePort()) {}
    // On this port only: a rigctld started again where the first one was.
    explicit Rigctld(quint16 port) : m_port(port), m_fixedPort(true) {}
    ~Rigctld() { stop(); }

    // Started on its port; one chosen by the fixture is chosen again when another process took it meanwhile.
    [[nodiscard]] bool start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_process.start(QStringLiteral("rigctld"),
                            {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(m_port)});
            if (!m_process.waitForStarted(10000))
                return false;
            // Ready once it answers; one that could not bind its port ends.
            if (QTest::qWaitFor([this] { return frequency() > 0 || m_process.state() == QProcess::NotRunning; },
                                15000) &&
                m_process.state() == QProcess::Running)
                return true;
            stop();
            if (m_fixedPort)
                return false;
            m_port = freePort();
        }
        return false;
    }
    void stop() { endChildProcess(m_process); }
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The radio's dial as a second client reads and turns it; -1 when rigctld does not answer.
    qint64 frequency() { return ask("f\n").trimmed().toLongLong(); }
    [[nodiscard]] bool turnDial(qint64 hz) { return ask("F " + QByteArray::number(hz) + "\n") == "RPRT 0\n"; }

private:
    QByteArray ask(const QByteArray &command)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(2000))
            return "-1";
        socket.write(command);
        QByteArray answer;
        while (!answer.endsWith('\n') && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer.isEmpty() ? QByteArray("-1") : answer;
    }

    quint16 m_port;
    bool m_fixedPort = false;
    QProcess m_process;
};

RadioSettings networkRadio(const Rigctld &rigctld)
{
    RadioSettings settings;
    settings.model = 2;
    settings.port = rigctld.address();
    return settings;
}

// The window with the simulated encoder and a radio for this run, both connected.
struct RadioWindow : FaultWindow {
    RadioControl &radio() { return session().radioControl(); }
    QString radioText() const { return w->radioStatus()->text(); }
    // The encoder and the radio follow each other: the radio's frequency has reached the encoder.
    [[nodiscard]] bool connectWith(const RadioSettings &settings, qint64 radioHz)
    {
        radio().setForThisRun(settings);
        return connect() && serveUntil([&] { return sim.memory().vfoFrequency == radioHz; }, 20000);
    }
    // rigctld's dummy radio started with its dial at radioHz, then the window connected to it and the encoder.
    [[nodiscard]] bool connectTo(Rigctld &rigctld, qint64 radioHz)
    {
        if (!rigctld.start() || !rigctld.turnDial(radioHz)) {
            qWarning("rigctld did not start on port %u", unsigned(rigctld.port()));
            return false;
        }
        if (!connectWith(networkRadio(rigctld), radioHz)) {
            qWarning("the encoder's VFO is %d, the radio's status \"%s\"", int(sim.memory().vfoFrequency),
                     qPrintable(radioText()));
            return false;
        }
        return true;
    }
    // The encoder's exchanges go on: a few polls have come and gone.
    [[nodiscard]] bool pollsGoBy(int polls = 4)
    {
        const int from = sim.exchanges();
        return serveUntil([&] { return sim.exchanges() >= from + polls; }, 20000);
    }
    bool sentToEncoder(const QByteArray &frame) const { return sim.frames().contains(frame); }
    // The encoder's own knob turned, as the poll sees it.
    void turnKnob(int32_t hz)
    {
        EncoderMemory turned = sim.memory();
        turned.vfoFrequency = hz;
        sim.setMemory(turned);
    }
    // The times of the "S" frames the program sent since the trace's time from (milliseconds).
    std::vector<qint64> statusPollsSince(qint64 from)
    {
        std::vector<qint64> times;
        for (const LinkEvent &event : internals(session()).link().trace().events())
            if (event.ms >= from && event.kind == LinkEventKind::Sent && event.bytes == "S\r")
                times.push_back(event.ms);
        return times;
    }
    qint64 traceNow() { return internals(session()).link().trace().msSinceStart(); }
    bool fastPoll() { return internals(session()).fastPoll(); }
    int pollInterval() { return internals(session()).pollTimer().interval(); }
};

// The middle gap between successive times, in milliseconds; -1 for fewer than three.
qint64 medianGap(const std::vector<qint64> &times)
{
    if (times.size() < 3)
        return -1;
    std::vector<qint64> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

} // namespace

class TestRadioLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void openingMovesNothingOnTheRadio();
    void encoderChangesSetTheRadio_data();
    void encoderChangesSetTheRadio();
    void radioDialTunesTheEncoder();
    void radioOutsideTheEncodersRange();
    void rigctldRestartedIsTakenBack();
    void silentRadioHoldsNothing();
    void dialogKeepsTheChoiceInTheProgramsOwnFile();
    void connectThatFailsClosesTheRadioItOpened();
    void pollFollowsTheKnobWhileARadioFollows();
    void pollRestsWithoutARadio();
    void fastPollEnds_data();
    void fastPollEnds();
    void offsetBothWays_data();
    void offsetBothWays();
    void dialogRefusesAnOffsetBelowZero();
    void newLinkWaitsForTheBlockedOneToLetGo();
};

void TestRadioLink::initTestCase()
{
    testHome();
    // As main() does, once before any window.
    RadioControl::settleNumericLocale();
    QProcess probe;
    probe.start(QStringLiteral("rigctld"), {QStringLiteral("--version")});
    QVERIFY2(probe.waitForFinished(10000) && probe.exitCode() == 0, "Debian's rigctld (libhamlib-utils) is needed");
}

void TestRadioLink::init()
{
    // No radio saved: each test chooses its own.
    QVERIFY(saveRadioSettings(RadioSettings{}).isEmpty());
}

void TestRadioLink::openingMovesNothingOnTheRadio()
{
    Rigctld rigctld;
    RadioWindow f;
    EncoderMemory memory = f.sim.memory();
    memory.vfoFrequency = 14074000;
    f.sim.setMemory(memory);

    QVERIFY(f.connectTo(rigctld, 3573000));
    QVERIFY(f.pollsGoBy());
    // The encoder took the radio's frequency; the radio was never set to the encoder's.
    QCOMPARE(rigctld.frequency(), 3573000);
    QCOMPARE(f.radioText(), QStringLiteral("Radio: Hamlib NET rigctl on %1: connected").arg(rigctld.address()));
    QVERIFY(f.w->statusBar()->isVisible());
}

void TestRadioLink::encoderChangesSetTheRadio_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("the encoder's own knob, seen by the poll") << "knob" << qint64(7012300);
    QTest::newRow("Go to Frequency in the window") << "gesture" << qint64(10136000);
    QTest::newRow("a client's set_freq") << "client" << qint64(14100000);
    QTest::newRow("a memory channel selected") << "channel" << qint64(18100000);
    // The radio keeps its frequency.
    QTest::newRow("an empty channel selected sets nothing") << "empty" << qint64(3573000);
}

void TestRadioLink::encoderChangesSetTheRadio()
{
    QFETCH(QString, change);
    QFETCH(qint64, expected);
    Rigctld rigctld;
    RadioWindow f;
    EncoderMemory memory = f.sim.memory();
    memory.channels[5] = 18100000;
    memory.memoryNumber = change == QLatin1String("channel") ? 5 : 6;
    f.sim.setMemory(memory);
    QVERIFY(f.connectTo(rigctld, 3573000));
    f.sim.clearReceived();

    if (change == QLatin1String("knob")) {
        EncoderMemory turned = f.sim.memory();
        turned.vfoFrequency = int32_t(expected);
        f.sim.setMemory(turned);
    } else if (change == QLatin1String("gesture")) {
        f.session().actions().goToFrequency(int32_t(expected));
    } else if (change == QLatin1String("client")) {
        Client client(f.port);
        QVERIFY(client.ok);
        QCOMPARE(client.ask("F " + QByteArray::number(expected) + "\n"), QByteArray("RPRT 0\n"));
    } else {
        f.session().actions().selectMemory();
    }
    QVERIFY(serveUntil([&] { return rigctld.frequency() == expected; }, 20000));
    QVERIFY(f.pollsGoBy());
    QCOMPARE(rigctld.frequency(), expected);
    // The radio's reading of the program's own set is not sent back to the encoder.
    if (change == QLatin1String("knob"))
        QVERIFY(!f.sentToEncoder("F" + QByteArray::number(expected)));
}

void TestRadioLink::radioDialTunesTheEncoder()
{
    Rigctld rigctld;
    RadioWindow f;
    QVERIFY(f.connectTo(rigctld, 7074000));

    // In memory mode, the dial takes the encoder to its VFO, as a radio's own dial does.
    f.session().actions().selectMemory();
    QVERIFY(serveUntil([&] { return f.sim.memory().memoryMode; }, 10000));
    QVERIFY(rigctld.turnDial(14250000));
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == 14250000 && !f.sim.memory().memoryMode; }, 20000));
    QVERIFY(serveUntil([&] { return f.w->vfoLine()->text().contains(QLatin1String("14.250")); }, 10000));
    // A client reads what the radio's dial set.
    Client client(f.port);
    QVERIFY(client.ok);
    QCOMPARE(client.ask("f\n"), QByteArray("14250000\n"));
    QVERIFY(f.pollsGoBy());
    QCOMPARE(rigctld.frequency(), 14250000);
}

void TestRadioLink::radioOutsideTheEncodersRange()
{
    Rigctld rigctld;
    RadioWindow f;
    QVERIFY(f.connectTo(rigctld, 7074000));

    QVERIFY(rigctld.turnDial(50313000));
    QVERIFY(serveUntil([&] { return f.radioText().contains(QLatin1String("outside the encoder's range")); }, 20000));
    QCOMPARE(f.radioText(),
             QStringLiteral("Radio: Hamlib NET rigctl on %1: 50.313000 MHz is outside the encoder's range, the knob "
                            "does not tune it")
                 .arg(rigctld.address()));
    EncoderMemory turned = f.sim.memory();
    QCOMPARE(turned.vfoFrequency, 7074000);
    turned.vfoFrequency = 7080000;
    f.sim.setMemory(turned);
    QVERIFY(f.pollsGoBy());
    QVERIFY(f.pollsGoBy());
    QCOMPARE(rigctld.frequency(), 50313000);

    // Back in range, the dial leads again and the knob follows it.
    QVERIFY(rigctld.turnDial(21074000));
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == 21074000; }, 20000));
    QVERIFY(serveUntil([&] { return f.radioText().endsWith(QLatin1String(": connected")); }, 10000));
}

void TestRadioLink::rigctldRestartedIsTakenBack()
{
    auto rigctld = std::make_unique<Rigctld>();
    const quint16 port = rigctld->port();
    RadioWindow f;
    QVERIFY(f.connectTo(*rigctld, 7074000));

    rigctld.reset();
    QVERIFY(serveUntil([&] { return f.radioText().contains(QLatin1String("reconnecting in")); }, 30000));
    // The fault in libhamlib's own words for its error code.
    const QRegularExpression told(QStringLiteral("^Radio: Hamlib NET rigctl on 127\\.0\\.0\\.1:%1: "
                                                 "(not answering|cannot be opened) \\((.+)\\), reconnecting in \\d+ s$")
                                      .arg(port));
    const QRegularExpressionMatch match = told.match(f.radioText());
    QVERIFY2(match.hasMatch(), qPrintable(f.radioText()));
    QStringList hamlibTexts;
    for (int code = 1; code <= 20; ++code)
        hamlibTexts << hamlibErrorText(code);
    QVERIFY2(hamlibTexts.contains(match.captured(2)), qPrintable(match.captured(2)));
    // The encoder and the clients go on meanwhile.
    Client client(f.port);
    QVERIFY(client.ok);
    QCOMPARE(client.ask("f\n"), QByteArray("7074000\n"));

    rigctld = std::make_unique<Rigctld>(port);
    QVERIFY(rigctld->start());
    // The program may be opening its rig on the new rigctld meanwhile: a busy machine can keep the dial's
    // client waiting past its own limit, so it asks again.
    bool turned = false;
    QVERIFY(serveUntil([&] { return turned = turned || rigctld->turnDial(3760000); }, 60000, 100));
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == 3760000; }, 60000));
    QVERIFY(f.radioText().endsWith(QLatin1String(": connected")));
}

void TestRadioLink::silentRadioHoldsNothing()
{
    // A serial radio (Yaesu FT-817) on a pseudo-terminal whose other end reads nothing and answers nothing.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    RadioWindow f;
    RadioSettings settings;
    settings.model = 1020;
    settings.port = QString::fromLocal8Bit(name);
    settings.speed = 9600;
    f.radio().setForThisRun(settings);
    QVERIFY(f.connect());
    QVERIFY(serveUntil([&] { return !f.radioText().isEmpty(); }, 10000));

    // While libhamlib waits for the radio, the window and the clients are answered as ever.
    Client client(f.port);
    QVERIFY(client.ok);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(client.ask("f\n"), QByteArray("7100000\n"));
    f.session().actions().goToFrequency(7123000);
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == 7123000; }, 10000));
    QVERIFY(serveUntil(
        [&] {
            return f.radioText().contains(QLatin1String("not answering")) ||
                   f.radioText().contains(QLatin1String("reconnecting"));
        },
        60000));

    // Disconnect and Exit leave the blocked call behind without waiting for it.
    QElapsedTimer timer;
    timer.start();
    f.session().disconnectEncoder();
    QVERIFY(!f.radio().isOpen());
    QVERIFY(f.radioText().isEmpty());
    QVERIFY(!f.w->statusBar()->isVisible());
    f.radio().open();
    QVERIFY(f.radio().isOpen());
    f.session().exitProgram();
    QCOMPARE(f.seams.exitStatus, 0);
    QVERIFY(!f.radio().isOpen());
    qInfo("Disconnect and Exit with a radio call blocked: %lld ms", static_cast<long long>(timer.elapsed()));
    ::close(slave);
    ::close(master);
}

void TestRadioLink::dialogKeepsTheChoiceInTheProgramsOwnFile()
{
    RadioWindow f;
    QVERIFY(f.connect());
    const QByteArray encoderConfig = readTestConfig();
    RadioDialog *dialog = f.w->radioDialog();
    f.w->menus().radio->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // Typing narrows the list; the model is the first that matches.
    QTest::keyClicks(dialog->searchEdit(), QStringLiteral("dummy"));
    QVERIFY(dialog->modelView()->model()->rowCount() >= 1);
    QCOMPARE(dialog->modelView()->currentIndex().siblingAtColumn(0).data(Qt::UserRole).toInt(), 1);
    dialog->intervalBox()->setValue(500);
    QTest::mouseClick(dialog->openButton(), Qt::LeftButton);

    QVERIFY(serveUntil([&] { return f.radioText().endsWith(QLatin1String(": connected")); }, 20000));
    QCOMPARE(f.radioText(), QStringLiteral("Radio: Hamlib Dummy on its default port: connected"));
    QVERIFY(!dialog->openButton()->isEnabled());
    QVERIFY(dialog->closeButton()->isEnabled());
    QSettings saved(programSettingsPath(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("radio/model")).toInt(), 1);
    QCOMPARE(saved.value(QStringLiteral("radio/intervalMs")).toInt(), 500);
    QCOMPARE(readRadioSettings().model, 1);
    // The encoder's configuration file keeps its bytes.
    QCOMPARE(readTestConfig(), encoderConfig);

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QVERIFY(!f.radio().isOpen());
    QVERIFY(f.radioText().isEmpty());
    QVERIFY(dialog->openButton()->isEnabled());
    // "None" turns the link off for good.
    dialog->searchEdit()->clear();
    dialog->modelView()->setCurrentIndex(dialog->modelView()->model()->index(0, 0));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(readRadioSettings().model, RadioSettings::kNoRadio);
    QVERIFY(!dialog->isVisible());
}

void TestRadioLink::connectThatFailsClosesTheRadioItOpened()
{
    // An encoder that never answers "R": Connect ends without a connection, and Disconnect, which would close
    // the radio's link, is not offered.
    EncoderSimulatorOptions options = FaultWindow::simulatorOptions();
    options.faults.answerRFrom = 1000;
    RadioWindow f;
    f.sim.setFaults(options.faults);
    RadioSettings dummy;
    dummy.model = 1;
    f.radio().setForThisRun(dummy);
    ConfigValues config;
    config.serialPortName = f.sim.portPath();
    writeTestConfig(config);
    f.session().connectEncoder();
    QVERIFY(f.radio().isOpen());
    QVERIFY(awaitConnectEnd(f.session(), 60000));
    QVERIFY(!internals(f.session()).radio().connected);
    QVERIFY(!f.radio().isOpen());
    QVERIFY(f.radioText().isEmpty());
}

void TestRadioLink::pollFollowsTheKnobWhileARadioFollows()
{
    Rigctld rigctld;
    RadioWindow f;
    QVERIFY(f.connectTo(rigctld, 7074000));
    QVERIFY(f.pollsGoBy());
    // At rest the poll rests, the radio's own frames (the "F" that took the radio's frequency) no change.
    QVERIFY(!f.fastPoll());
    QCOMPARE(f.pollInterval(), 300);

    const qint64 turned = f.traceNow();
    f.turnKnob(7080000);
    QVERIFY(serveUntil([&] { return f.fastPoll(); }, 10000));
    QCOMPARE(f.pollInterval(), 50);
    // A second's polls after the change, read from the link's trace: well under the resting interval apart.
    const qint64 fastFrom = f.traceNow();
    QVERIFY(serveUntil([&] { return f.traceNow() >= fastFrom + 1000; }, 10000));
    const qint64 fastGap = medianGap(f.statusPollsSince(fastFrom));
    QVERIFY(serveUntil([&] { return rigctld.frequency() == 7080000; }, 20000));

    // Two seconds at rest, and the poll rests again.
    QVERIFY(serveUntil([&] { return !f.fastPoll(); }, 20000));
    QCOMPARE(f.pollInterval(), 300);
    const qint64 restFrom = f.traceNow();
    QVERIFY(serveUntil([&] { return f.traceNow() >= restFrom + 2000; }, 20000));
    const qint64 restGap = medianGap(f.statusPollsSince(restFrom));
    qInfo("after the knob turned at %lld ms: \"S\" every %lld ms, at rest every %lld ms", turned, fastGap, restGap);
    QVERIFY2(fastGap >= 0 && fastGap < 200, qPrintable(QString::number(fastGap)));
    QVERIFY2(restGap >= 250, qPrintable(QString::number(restGap)));

    // The window's own tuning is no turn of the knob.
    f.session().actions().goToFrequency(7090000);
    QVERIFY(serveUntil([&] { return rigctld.frequency() == 7090000; }, 20000));
    QVERIFY(f.pollsGoBy());
    QVERIFY(!f.fastPoll());

    // "Follow the knob closely" off: the knob still tunes the radio, at the resting poll.
    RadioSettings settings = networkRadio(rigctld);
    settings.followKnob = false;
    QVERIFY(f.radio().choose(settings).isEmpty());
    QVERIFY(serveUntil([&] { return f.radioText().endsWith(QLatin1String(": connected")); }, 20000));
    // The link opened again: the radio's frequency reaches the encoder before the knob moves the radio.
    QVERIFY(rigctld.turnDial(7095000));
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == 7095000; }, 20000));
    QVERIFY(f.pollsGoBy());
    f.turnKnob(7100000);
    QVERIFY(serveUntil([&] { return rigctld.frequency() == 7100000; }, 20000));
    QVERIFY(!f.fastPoll());
    QCOMPARE(f.pollInterval(), 300);
    QCOMPARE(readRadioSettings().followKnob, false);
}

void TestRadioLink::pollRestsWithoutARadio()
{
    RadioWindow f;
    QVERIFY(f.connect());
    const qint64 from = f.traceNow();
    for (int turn = 0; turn < 8; ++turn) {
        f.turnKnob(7080000 + turn * 1000);
        QVERIFY(f.pollsGoBy(1));
        QVERIFY(!f.fastPoll());
        QCOMPARE(f.pollInterval(), 300);
    }
    const qint64 gap = medianGap(f.statusPollsSince(from));
    QVERIFY2(gap >= 250, qPrintable(QString::number(gap)));
}

void TestRadioLink::fastPollEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Poll Encoder off") << "poll off";
    QTest::newRow("the radio's link closed") << "radio closed";
    QTest::newRow("Disconnect") << "disconnect";
    QTest::newRow("an unplug") << "unplug";
    QTest::newRow("the channel table's Read") << "channel read";
    QTest::newRow("the encoder's silence") << "silence";
    QTest::newRow("the radio not answering") << "radio gone";
}

void TestRadioLink::fastPollEnds()
{
    QFETCH(QString, ending);
    auto rigctld = std::make_unique<Rigctld>();
    RadioWindow f;
    QVERIFY(f.connectTo(*rigctld, 7074000));
    f.turnKnob(7080000);
    QVERIFY(serveUntil([&] { return f.fastPoll(); }, 10000));

    if (ending == QLatin1String("poll off")) {
        f.session().actions().setPolling(false);
    } else if (ending == QLatin1String("radio closed")) {
        f.radio().close();
    } else if (ending == QLatin1String("disconnect")) {
        f.session().disconnectEncoder();
    } else if (ending == QLatin1String("unplug")) {
        QVERIFY(f.unplugAndWait());
    } else if (ending == QLatin1String("channel read")) {
        QVERIFY(f.session().channels().sync().read());
    } else if (ending == QLatin1String("silence")) {
        EncoderFaults faults;
        faults.silent = true;
        f.sim.setFaults(faults);
        QVERIFY(serveUntil([&] { return !f.fastPoll(); }, 10000));
    } else {
        rigctld.reset();
        QVERIFY(serveUntil([&] { return !f.fastPoll(); }, 30000));
    }
    // At once: no poll's reply is awaited for it.
    QVERIFY(!f.fastPoll());
    QCOMPARE(f.pollInterval(), 300);
    if (ending == QLatin1String("poll off")) {
        // Back on, the poll rests until the knob turns again.
        f.session().actions().setPolling(true);
        QCOMPARE(f.pollInterval(), 300);
        QVERIFY(f.pollsGoBy(2));
        QVERIFY(!f.fastPoll());
    }
}

void TestRadioLink::offsetBothWays_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("radioHz");
    // The encoder's frequency from the radio's; 0: outside the encoder's range, the encoder keeps its own.
    QTest::addColumn<qint64>("encoderHz");
    QTest::addColumn<qint64>("knobHz");
    QTest::addColumn<QString>("detail");
    QTest::newRow("a 2 m transverter with a 28 MHz IF") << qint64(116000000) << qint64(144174000) << qint64(28174000)
                                                        << qint64(28200000) << "144.200 MHz (encoder 28.200 MHz)";
    QTest::newRow("an HF upconverter") << qint64(125000000) << qint64(132074000) << qint64(7074000) << qint64(7080000)
                                       << "132.080 MHz (encoder 7.080 MHz)";
    QTest::newRow("the encoder at its range's ends") << qint64(125000000) << qint64(125100000) << qint64(100000)
                                                     << qint64(29999900) << "154.9999 MHz (encoder 29.9999 MHz)";
    QTest::newRow("a downconverter") << qint64(-50000) << qint64(3523000) << qint64(3573000) << qint64(3580000)
                                     << "3.530 MHz (encoder 3.580 MHz)";
    QTest::newRow("a radio reading that maps outside the encoder's range")
        << qint64(116000000) << qint64(146500000) << qint64(0) << qint64(7080000)
        << "146.500 MHz (encoder 30.500 MHz) is outside the encoder's range, the knob does not tune it";
}

void TestRadioLink::offsetBothWays()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, radioHz);
    QFETCH(qint64, encoderHz);
    QFETCH(qint64, knobHz);
    QFETCH(QString, detail);
    Rigctld rigctld;
    QVERIFY(rigctld.start());
    QVERIFY(rigctld.turnDial(radioHz));
    // The radio saved, the offset for this run only, as the command line gives it.
    QVERIFY(saveRadioSettings(networkRadio(rigctld)).isEmpty());
    RadioWindow f;
    QVERIFY(!f.radio().setOffsetForThisRun(-100000));
    QVERIFY(f.radio().setOffsetForThisRun(offset));
    QCOMPARE(f.radio().settings().offsetHz, offset);
    QCOMPARE(f.radio().settings().port, rigctld.address());
    const int32_t encoderBefore = f.sim.memory().vfoFrequency;
    QVERIFY(f.connect());
    const QString radio = QStringLiteral("Radio: Hamlib NET rigctl on %1: ").arg(rigctld.address());

    if (encoderHz == 0) {
        QVERIFY(serveUntil([&] { return f.radioText() == radio + detail; }, 20000));
        QVERIFY(f.pollsGoBy());
        QCOMPARE(f.sim.memory().vfoFrequency, encoderBefore);
        f.turnKnob(int32_t(knobHz));
        QVERIFY(f.pollsGoBy());
        QVERIFY(f.pollsGoBy());
        QCOMPARE(rigctld.frequency(), radioHz);
        return;
    }
    // The radio's dial tunes the encoder to the radio's frequency less the offset.
    QVERIFY(serveUntil([&] { return f.sim.memory().vfoFrequency == encoderHz; }, 20000));
    // The clients keep the encoder's frequency.
    Client client(f.port);
    QVERIFY(client.ok);
    QCOMPARE(client.ask("f\n"), QByteArray::number(encoderHz) + "\n");
    // The knob sets the radio to the encoder's frequency plus the offset; the reading of that set is the
    // program's own, not a turn of the dial.
    f.sim.clearReceived();
    f.turnKnob(int32_t(knobHz));
    QVERIFY(serveUntil([&] { return rigctld.frequency() == knobHz + offset; }, 20000));
    QVERIFY(serveUntil([&] { return f.radioText() == radio + detail; }, 10000));
    QVERIFY(f.pollsGoBy());
    QVERIFY(!f.sentToEncoder("F" + QByteArray::number(knobHz)));
    QCOMPARE(f.sim.memory().vfoFrequency, knobHz);
    QCOMPARE(client.ask("f\n"), QByteArray::number(knobHz) + "\n");
    // A client's set_freq is the encoder's frequency too.
    QCOMPARE(client.ask("F " + QByteArray::number(encoderHz) + "\n"), QByteArray("RPRT 0\n"));
    QVERIFY(serveUntil([&] { return rigctld.frequency() == encoderHz + offset; }, 20000));
    // Nothing of this run's offset was saved.
    QCOMPARE(readRadioSettings().offsetHz, 0);
}

void TestRadioLink::dialogRefusesAnOffsetBelowZero()
{
    RadioWindow f;
    RadioDialog *dialog = f.w->radioDialog();
    f.w->menus().radio->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClicks(dialog->searchEdit(), QStringLiteral("dummy"));
    QVERIFY(dialog->followKnobBox()->isChecked());
    dialog->followKnobBox()->setChecked(false);

    dialog->offsetEdit()->setText(QStringLiteral("-125,000,000"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // Refused: the dialog stays, says why, and nothing is kept.
    QVERIFY(dialog->isVisible());
    QCOMPARE(readRadioSettings().model, RadioSettings::kNoRadio);
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("radioLinkStatus"))->text().contains(QLatin1String("0 Hz")));
    QTest::mouseClick(dialog->openButton(), Qt::LeftButton);
    QVERIFY(!f.radio().isOpen());

    dialog->offsetEdit()->setText(QStringLiteral("+116,000,000"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    const RadioSettings saved = readRadioSettings();
    QCOMPARE(saved.model, 1);
    QCOMPARE(saved.offsetHz, 116000000);
    QCOMPARE(saved.followKnob, false);
    QSettings file(programSettingsPath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("radio/offsetHz")).toLongLong(), 116000000);
    // Shown again as it was typed.
    f.w->menus().radio->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->offsetEdit()->text(), QStringLiteral("+116,000,000"));
    QVERIFY(!dialog->followKnobBox()->isChecked());
    dialog->hide();
}

void TestRadioLink::newLinkWaitsForTheBlockedOneToLetGo()
{
    // A serial radio (Yaesu FT-817) on a pseudo-terminal that never answers: the first link's worker is
    // blocked in a call on the port when the operator opens the link again.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    RadioWindow f;
    QVERIFY(f.connect());
    RadioSettings settings;
    settings.model = 1020;
    settings.port = QString::fromLocal8Bit(name);
    settings.speed = 9600;
    f.radio().setForThisRun(settings);
    f.radio().open();
    // Its call is under way: the reading is slow, or the opening failed after its own wait.
    QVERIFY(serveUntil(
        [&] {
            return f.radioText().contains(QLatin1String("not answering")) ||
                   f.radioText().contains(QLatin1String("reconnecting"));
        },
        60000));
    const bool blocked = f.radioText().contains(QLatin1String("not answering"));

    QElapsedTimer timer;
    timer.start();
    f.radio().close();
    f.radio().open();
    const qint64 reopenMs = timer.elapsed();
    QVERIFY(f.radio().isOpen());
    if (blocked)
        QVERIFY2(f.radioText().endsWith(QLatin1String(": waiting for the previous connection to close")),
                 qPrintable(f.radioText()));
    // The window and the clients go on meanwhile.
    Client client(f.port);
    QVERIFY(client.ok);
    QCOMPARE(client.ask("f\n"), QByteArray("7100000\n"));
    // Once the first has let go, the second opens its rig.
    QVERIFY(serveUntil([&] { return !f.radioText().contains(QLatin1String("previous connection")); }, 120000));
    QVERIFY2(f.radioText().contains(QLatin1String("opening")) || f.radioText().contains(QLatin1String("connected")) ||
                 f.radioText().contains(QLatin1String("not answering")) ||
                 f.radioText().contains(QLatin1String("cannot be opened")),
             qPrintable(f.radioText()));
    qInfo("Close link and Open link with a call blocked: %lld ms (%s)", static_cast<long long>(reopenMs),
          blocked ? "blocked in a reading" : "between openings");
    f.session().disconnectEncoder();
    ::close(slave);
    ::close(master);
}

QTEST_MAIN(TestRadioLink)
#include "tst_radiolink.moc"
