// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder session on its own, without a window or a widget library: connecting to the simulated
// encoder, the poll, a client's set_freq, the serial port question and the error report, all seen through
// the session's signals and the seams.
#include "awaitconnect.h"
#include "configfile.h"
#include "encodersession.h"
#include "encodersim.h"
#include "sessioninternals.h"
#include "uiseams.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Answers every box at once and records it; the process never ends here.
class RecordingSeams : public UiSeams {
public:
    // Texts only: the title handed to showMessage() is dropped. A test can check both the wording
    // and how many boxes there were.
    QStringList messages;
    QStringList errors;

    void showMessage(QWidget *, const QString &, const QString &text) override { messages << text; }
    Answer askYesNoRetry(QWidget *, const QString &, const QString &) override { return Answer::No; }
    bool askYesNoStop(QWidget *, const QString &, const QString &) override { return false; }
    bool askSafeOrRisky(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    WriteChoice askWriteDiscardCancel(QWidget *, const QString &, const QString &, bool) override
    {
        return WriteChoice::Cancel;
    }
    int execDialog(QDialog &) override { return 0; }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString getOpenFileName(QWidget *, const QString &, const QString &) override { return {}; }
    // Returning true tells the session to carry on after the error, which
    // malformedPollGoesToTheErrorReport() relies on when it expects polling to recover.
    bool reportError(QWidget *, const QString &text) override
    {
        errors << text;
        return true;
    }
    // Empty until exitProgram() is called, so "never asked to end" stays distinct from "asked to
    // end with status 0".
    std::optional<int> exitStatus;
    void exitProgram(int status) override { exitStatus = status; }
    bool openUrl(const QUrl &) override { return false; }
};

// The simulated encoder and a session, in a home of the test's own.
struct Fixture {
    // The session member is already built when this body runs; the simulator must be up before
    // writeConfig() can ask it for its port path.
    Fixture()
    {
        EncoderSimulatorOptions options;
        options.restartMs = 100;
        sim = std::make_unique<EncoderSimulator>(options);
        QString error;
        // A QVERIFY here would only return from the constructor and let the test go on without an
        // encoder, hence the hard stop.
        if (!sim->start(&error))
            qFatal("simulator: %s", qPrintable(error));
        // Port 0 is the usual request for any free port, so tests running side by side do not
        // compete for a fixed number.
        internals(session).server().setPort(0);
    }
    // Call it before connecting. The port name is always overwritten with the simulator's, so a
    // caller sets just the other values, such as pollEncoder.
    void writeConfig(ConfigValues values = {})
    {
        values.serialPortName = sim->portPath();
        QFile f(configFilePath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(serializeConfig(values).bytes);
    }

    // Declaration order matters: the session holds on to the seams, so they are built before it
    // and destroyed after it. The simulator also outlives the session.
    RecordingSeams seams;
    std::unique_ptr<EncoderSimulator> sim;
    EncoderSession session{seams};
};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void connectTellsTheWindowWhatToShow();
    void pollFollowsTheBoard();
    void clientSetFreqTunesTheEncoder();
    void portIsAskedForWhenUnknown_data();
    void portIsAskedForWhenUnknown();
    void malformedPollGoesToTheErrorReport();

private:
    QTemporaryDir m_home;
};

// HOME is redirected before the first Fixture exists, so that the configuration removed by init()
// and written by writeConfig() is not the user's own.
void TestSession::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
}

// Runs before each test function and each data row. Without it the port saved by the OK row of
// portIsAskedForWhenUnknown() would still be there for the Abort row.
void TestSession::init()
{
    QFile::remove(configFilePath());
}

void TestSession::connectTellsTheWindowWhatToShow()
{
    Fixture f;
    EncoderMemory board = f.sim->memory();
    board.vfoFrequency = 14074000;
    board.memoryNumber = 12;
    board.channels[12] = 7100000;
    f.sim->setMemory(board);
    f.writeConfig();
    // The spies are made before connecting because a QSignalSpy records only what is emitted after
    // its construction.
    QSignalSpy controls(&f.session, &EncoderSession::controlsChanged);
    QSignalSpy vfo(&f.session, &EncoderSession::vfoLineChanged);
    QSignalSpy memory(&f.session, &EncoderSession::memoryLineChanged);
    QSignalSpy mode(&f.session, &EncoderSession::modeChanged);
    QSignalSpy status(&f.session, &EncoderSession::statusTextChanged);

    QVERIFY(connectAndWait(f.session));
    QVERIFY(internals(f.session).radio().connected);
    // Exactly two frames: R asks for the identity, S for the status line. The values checked below
    // come from those two answers.
    QCOMPARE(f.sim->frames(), QList<QByteArray>({"R\r", "S\r"}));
    QCOMPARE(controls.last().first().toBool(), true);
    QCOMPARE(internals(f.session).connectionState(), ConnectionState::Connected);
    // The line groups the hertz as megahertz, kilohertz and hertz: 14074000 becomes 14.074,000.
    // Megahertz take two places, so 7100000 in the memory line gets a leading space.
    QCOMPARE(vfo.last().first().toString(), QStringLiteral("FREQ: 14.074,000"));
    QCOMPARE(memory.last().first().toString(), QStringLiteral("M 12:  7.100,000"));
    QCOMPARE(mode.last().first().value<DisplayMode>(), DisplayMode::Vfo);
    QCOMPARE(status.last().first().toString(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"));
    QVERIFY(internals(f.session).pollTimer().isActive());
    QVERIFY(internals(f.session).server().isListening());

    // Disconnecting must undo what connecting set up: controls off, link closed, server no longer
    // listening, status text empty.
    f.session.disconnectEncoder();
    QCOMPARE(controls.last().first().toBool(), false);
    QVERIFY(!internals(f.session).link().isOpen());
    QVERIFY(!internals(f.session).server().isListening());
    QCOMPARE(f.session.statusText(), QString());
}

void TestSession::pollFollowsTheBoard()
{
    Fixture f;
    f.writeConfig();
    QVERIFY(connectAndWait(f.session));
    // Made after connecting, so the line shown for the first status is not recorded and what
    // arrives now comes from later updates.
    QSignalSpy vfo(&f.session, &EncoderSession::vfoLineChanged);
    EncoderMemory board = f.sim->memory();
    board.vfoFrequency = 21074000;
    f.sim->setMemory(board);
    // isEmpty() is tested first because last() must not be called on an empty list; the macro
    // repeats the whole condition while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!vfo.isEmpty() && vfo.last().first().toString() == QStringLiteral("FREQ: 21.074,000"),
                             10000);
    QCOMPARE(internals(f.session).radio().vfoFrequency, 21074000);
}

void TestSession::clientSetFreqTunesTheEncoder()
{
    Fixture f;
    ConfigValues config;
    // With the poll running, S frames could slip in among the received ones and the exact
    // comparison of frames() below would not hold.
    config.pollEncoder = false;
    f.writeConfig(config);
    QVERIFY(connectAndWait(f.session));
    // Drops the frames of the connection itself, leaving just what setFrequency() causes.
    f.sim->clearReceived();
    QSignalSpy vfo(&f.session, &EncoderSession::vfoLineChanged);
    // Queued: the answer and the line follow the encoder's reply, from the event loop.
    QCOMPARE(internals(f.session).rigService().setFrequency(7074000, [](RigResult) {}), RigResult::Pending);
    // Waiting runs the event loop, which the pending exchange needs to finish; afterwards the
    // queue must be idle.
    QTRY_COMPARE_WITH_TIMEOUT(vfo.size(), 1, 5000);
    QVERIFY(internals(f.session).exchanges().idle());
    QCOMPARE(f.sim->frames(), QList<QByteArray>{"F7074000\r"});
    QCOMPARE(f.sim->memory().vfoFrequency, 7074000);
    QCOMPARE(vfo.size(), 1);
    QCOMPARE(vfo.first().first().toString(), QStringLiteral("FREQ:  7.074,000"));
}

// The choice travels as a plain int, which QFETCH can carry without registering the enum as a
// metatype; the test casts it back.
void TestSession::portIsAskedForWhenUnknown_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("connected");
    QTest::newRow("OK with the simulator's port") << int(PortChoice::Ok) << true;
    QTest::newRow("Abort ends the program") << int(PortChoice::Abort) << false;
}

void TestSession::portIsAskedForWhenUnknown()
{
    QFETCH(int, choice);
    QFETCH(bool, connected);
    Fixture f;
    QList<QByteArray> asked;
    // The asker hands over a valid port path even with Abort, so the Abort row shows that the
    // session goes by the result and ignores the path.
    f.session.setPortAsker([&](const QByteArray &current) {
        asked << current;
        return PortChoice{PortChoice::Result(choice), f.sim->portPath()};
    });
    // True in the Abort row as well, so it says that the attempt is over; whether it succeeded is
    // read from radio().connected.
    QVERIFY(connectAndWait(f.session));
    QCOMPARE(f.seams.exitStatus.has_value(), !connected);
    // In the OK row the optional is empty and value_or() supplies the 0; the comparison has weight
    // only for Abort, which must end with status 0.
    QCOMPARE(f.seams.exitStatus.value_or(0), 0);
    QCOMPARE(internals(f.session).radio().connected, connected);
    // No file: the operator is told, then asked for the port, which is saved at once.
    QCOMPARE(f.seams.messages.size(), 1);
    QVERIFY(f.seams.messages.first().startsWith(QStringLiteral("No configuration file found.")));
    // Asked once, with an empty current port, since there was no file to take one from.
    QCOMPARE(asked, QList<QByteArray>{QByteArray()});
    // Compares two booleans: the port must be in the file after OK and must not be there after
    // Abort.
    QCOMPARE(readConfigFile(configFilePath()).values.serialPortName == f.sim->portPath(), connected);
}

void TestSession::malformedPollGoesToTheErrorReport()
{
    Fixture f;
    f.writeConfig();
    QVERIFY(connectAndWait(f.session));
    EncoderFaults faults;
    faults.malformedFrequency = true;
    // Set after a clean connection, so the bad frequency reaches the session through a poll and
    // not through the first status.
    f.sim->setFaults(faults);
    QTRY_VERIFY_WITH_TIMEOUT(!f.seams.errors.isEmpty(), 10000);
    QVERIFY2(f.seams.errors.first().endsWith(QStringLiteral("is an invalid integer")),
             qPrintable(f.seams.errors.first()));
    // The operator chose to go on: the poll goes on, and recovers with the board.
    f.sim->setFaults(EncoderFaults());
    // A new frequency proves that a fresh status was read after the error, which an unchanged
    // value could not.
    EncoderMemory board = f.sim->memory();
    board.vfoFrequency = 3573000;
    f.sim->setMemory(board);
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session).radio().vfoFrequency, 3573000, 10000);
    QVERIFY(internals(f.session).radio().connected);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
