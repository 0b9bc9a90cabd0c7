// SPDX-License-Identifier: GPL-3.0-or-later
// The program in every state of its connection, against the simulated encoder and real clients: what each
// gesture, command, box and client request does while the encoder is away or returning, how a sequence's box
// and the operator's dialog keep apart, what a closed port does to the requests that wait, and the texts and
// timings that follow.
#include "channelbank.h"
#include "channeltransfer.h"
#include "digitzones.h"
#include "faultwindow.h"
#include "serialportdialog.h"
#include "serve.h"
#include "stepdialog.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString kIdentity = QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2");

// What the operator or a client does in the state under test.
enum class Doing { WheelNotches, ClickMemoryLine, SaveOptions, InitEeprom, GoToFrequency, ClientSetFreq };

int megahertzZone()
{
    return std::find_if(kVfoDigits.begin(), kVfoDigits.end(), [](const DigitZone &d) { return d.step == 1000000; })
        ->zone;
}

QString silentText(const QString &port)
{
    return QStringLiteral("Encoder on %1 is not answering").arg(port);
}

} // namespace

Q_DECLARE_METATYPE(Doing)

class TestStates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void requestsWhileTheEncoderIsAway_data();
    void requestsWhileTheEncoderIsAway();
    void connectNeverMeetsTheOpenPortDialog();
    void unreadableFirstStatus_data();
    void unreadableFirstStatus();
    void disconnectUnderPipelinedSetFreq();
    void stepDialogTakesTypingOnceFilled();
    void restoreWhileSilentEndsOnTheSilentText();
    void errorBoxDoesNotHoldTheQueue();
    void unplugWatchesThePortItWasOpenedOn();
    void setFreqInFlightWhenThePortGoes();
    void newDeviceEndsTheLongWait();
    void initEepromGivesTheEncoderItsSecond();
};

void TestStates::requestsWhileTheEncoderIsAway_data()
{
    QTest::addColumn<bool>("returning");
    QTest::addColumn<Doing>("doing");
    const QList<QPair<const char *, Doing>> doings = {
        {"three wheel notches", Doing::WheelNotches},   {"click on the memory line", Doing::ClickMemoryLine},
        {"save options to EEPROM", Doing::SaveOptions}, {"init EEPROM", Doing::InitEeprom},
        {"go to frequency", Doing::GoToFrequency},      {"a client's set_freq", Doing::ClientSetFreq},
    };
    for (const bool returning : {false, true})
        for (const auto &[name, doing] : doings)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(returning ? "returning" : "unplugged", name)))
                << returning << doing;
}

void TestStates::requestsWhileTheEncoderIsAway()
{
    QFETCH(bool, returning);
    QFETCH(Doing, doing);
    FaultWindow f;
    QVERIFY(f.connectByLink());
    Client c(f.port);
    QVERIFY(c.ok);
    QCOMPARE(c.ask("F 7050000\n"), QByteArray("RPRT 0\n"));
    QVERIFY(f.unplugAndWait());

    // A board coming back takes its restart: the program waits for it and identifies it afterwards.
    EncoderSimulatorOptions options = FaultWindow::simulatorOptions();
    options.restartMs = 3000;
    std::optional<EncoderSimulator> replugged;
    if (returning) {
        replugged.emplace(options);
        QVERIFY(replugged->start());
        QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).connectionState(), ConnectionState::Returning, 10000);
    }

    const RadioState before = internals(f.session()).radio();
    OperatorActions &actions = f.session().actions();
    f.seams.yesNoStopAnswers << true;
    switch (doing) {
    case Doing::WheelNotches:
        for (int notch = 0; notch < 3; ++notch)
            QVERIFY(!actions.tuneVfo(megahertzZone(), true));
        break;
    case Doing::ClickMemoryLine:
        actions.selectMemory();
        break;
    case Doing::SaveOptions:
        actions.saveOptionsToEeprom();
        break;
    case Doing::InitEeprom:
        actions.eraseEeprom();
        break;
    case Doing::GoToFrequency:
        actions.goToFrequency(10050000);
        break;
    case Doing::ClientSetFreq:
        QCOMPARE(c.ask("F 10050000\n"), QByteArray("RPRT -6\n"));
        break;
    }
    QVERIFY(f.settle());

    // Nothing was queued, nothing changed, nothing was told as done; the window offers none of it.
    QCOMPARE(internals(f.session()).radio().vfoFrequency, before.vfoFrequency);
    QCOMPARE(internals(f.session()).radio().memoryNumber, before.memoryNumber);
    QCOMPARE(internals(f.session()).radio().displayMode, before.displayMode);
    QCOMPARE(c.ask("f\n"), QByteArray("7050000\n"));
    QVERIFY(!f.session().statusText().contains(QStringLiteral("EEPROM")));
    QVERIFY(f.w->menus().saveOptionsToEeprom->isEnabled() == false);
    QVERIFY(!f.w->menus().initEeprom->isEnabled());
    QVERIFY(!f.w->vfoLine()->isEnabled());
    QVERIFY(f.w->menus().disconnectEncoder->isEnabled());
    if (returning) {
        QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Returning);
        QVERIFY2(replugged->frames().isEmpty(), replugged->received().constData());
    }
}

void TestStates::connectNeverMeetsTheOpenPortDialog()
{
    SimWindow f;
    ConfigValues config;
    config.serialPortName = f.sim.portPath();
    writeTestConfig(config);
    f.sim.setFaults({.silent = true});
    f.session().connectEncoder();
    // While Connect runs, its own boxes may open the port dialog: the operator cannot have it open then.
    QVERIFY(internals(f.session()).connecting());
    QVERIFY(!f.w->menus().serialPort->isEnabled());
    QVERIFY(!f.w->menus().connectEncoder->isEnabled());

    // Yes in "Encoder not found...", then a port dialog that cannot be shown: the sequence ends there.
    f.seams.yesNoRetryAnswers << UiSeams::Answer::Yes;
    f.seams.dialogScript << [](QDialog &) { return -1; };
    QVERIFY(awaitConnectEnd(f.session()));
    QCOMPARE(f.seams.texts("yesnoretry").size(), 1);
    QCOMPARE(f.seams.texts("dialog").size(), 1);
    QVERIFY(f.seams.texts("message").isEmpty());
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Closed);
    QVERIFY(!internals(f.session()).link().isOpen());
    QVERIFY(f.w->menus().connectEncoder->isEnabled());
    QVERIFY(f.w->menus().serialPort->isEnabled());
    QVERIFY(!f.w->menus().disconnectEncoder->isEnabled());
}

void TestStates::unreadableFirstStatus_data()
{
    QTest::addColumn<bool>("returning");
    QTest::newRow("on Connect") << false;
    QTest::newRow("after a replug") << true;
}

void TestStates::unreadableFirstStatus()
{
    QFETCH(bool, returning);
    FaultWindow f;
    EncoderFaults malformed;
    malformed.malformedFrequency = true;
    if (!returning) {
        f.sim.setFaults(malformed);
        ConfigValues config;
        config.serialPortName = FaultWindow::linkPath().toUtf8();
        writeTestConfig(config);
        QVERIFY(connectAndWait(f.session()));
        // Told, and Connect ends as a failed Connect does: the port closed, Connect offered again.
        QTRY_COMPARE(f.seams.texts("error").size(), 1);
        QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Closed);
        QVERIFY(!internals(f.session()).link().isOpen());
        QVERIFY(f.w->menus().connectEncoder->isEnabled());
        QVERIFY(!f.w->menus().disconnectEncoder->isEnabled());
        QVERIFY(f.session().statusText().isEmpty());
        return;
    }
    QVERIFY(f.connectByLink());
    QVERIFY(f.unplugAndWait());
    EncoderSimulatorOptions options = FaultWindow::simulatorOptions();
    options.memory.vfoFrequency = 7074000;
    EncoderSimulator replugged(options);
    QVERIFY(replugged.start());
    replugged.setFaults(malformed);
    QTRY_COMPARE_WITH_TIMEOUT(f.seams.texts("error").size(), 1, 20000);
    // Taken back all the same: the poll goes on, and its next good reply fills the state.
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).connectionState(), ConnectionState::Connected, 10000);
    QVERIFY(internals(f.session()).pollTimer().isActive());
    replugged.setFaults({});
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().vfoFrequency, 7074000, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.w->vfoLine()->text(), QStringLiteral("FREQ:  7.074,000"), 10000);
    QCOMPARE(f.session().statusText(), kIdentity);
}

void TestStates::disconnectUnderPipelinedSetFreq()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    internals(f.session()).pollTimer().stop();
    f.sim.setFaults({.replyDelayMs = 150});
    Client c(f.port);
    QVERIFY(c.ok);
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "F " + QByteArray::number(7000000 + 100 * (i % 100)) + '\n';
    c.socket.write(lines);
    QVERIFY(serveUntil([&] { return f.sim.frames().size() >= 2; }, 10000));
    // Every request still waiting completes at Disconnect, none inside another's completion.
    f.session().disconnectEncoder();
    QVERIFY(serveUntil([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    QCOMPARE(internals(f.session()).exchanges().deepestNesting(), 1);
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Closed);
    QVERIFY(f.session().statusText().isEmpty());
}

void TestStates::stepDialogTakesTypingOnceFilled()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    internals(f.session()).pollTimer().stop();
    f.sim.setFaults({.replyDelayMs = 1500});
    StepDialog *dialog = f.w->stepDialog();
    QLineEdit *edit = dialog->stepEdit()->edit();
    f.w->menus().programmableStep->trigger();
    // The encoder's step is being read: the field takes nothing yet.
    QVERIFY(dialog->isVisible());
    QVERIFY(!edit->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(edit->isEnabled(), 10000);
    QCOMPARE(edit->text(), QString::number(internals(f.session()).radio().encoderStep));
    edit->setText(QStringLiteral("1234"));
    QVERIFY(f.settle());
    QCOMPARE(edit->text(), QStringLiteral("1234"));
}

void TestStates::restoreWhileSilentEndsOnTheSilentText()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    f.sim.setFaults({.silent = true});
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).connectionState(), ConnectionState::Silent, 10000);
    const QString file = testHome() + QStringLiteral("silent.chn");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("012,14074000\n");
    out.close();
    f.seams.openFileNames << file;
    f.session().channels().transfer().restore();
    QVERIFY(serveUntil([&] { return !f.session().channels().transfer().running(); }, 20000));
    // The file's message gives way to what is true now: the encoder still does not answer.
    const QString silent = silentText(FaultWindow::linkPath());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), silent, 5000);
}

void TestStates::errorBoxDoesNotHoldTheQueue()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    internals(f.session()).pollTimer().stop();
    QVERIFY(f.settle());
    Client c(f.port);
    QVERIFY(c.ok);
    // A click whose reply cannot be read opens the error box, with another click's "M" queued behind it. While
    // the box is open, the queued frame goes out and a client tunes the encoder.
    bool queuedFrameSent = false;
    QByteArray answeredInTheBox;
    bool asked = false;
    f.seams.whileBoxOpen = [&] {
        if (asked || f.seams.boxes.last().kind != QStringLiteral("error"))
            return;
        asked = true;
        queuedFrameSent = serveUntil(
            [&] {
                const QList<QByteArray> frames = f.sim.frames();
                return std::any_of(frames.begin(), frames.end(),
                                   [](const QByteArray &frame) { return frame.startsWith('M'); });
            },
            10000);
        f.sim.setFaults({});
        answeredInTheBox = c.ask("F 7074000\n");
    };
    f.sim.setFaults({.malformedFrequency = true});
    f.sim.clearReceived();
    f.session().actions().selectVfo();
    f.session().actions().selectMemory();
    QTRY_COMPARE_WITH_TIMEOUT(f.seams.texts("error").size(), 1, 10000);
    QVERIFY(queuedFrameSent);
    QCOMPARE(answeredInTheBox, QByteArray("RPRT 0\n"));
    QCOMPARE(f.sim.memory().vfoFrequency, 7074000);
}

void TestStates::unplugWatchesThePortItWasOpenedOn()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    // Another name chosen while connected takes effect at the next Connect only.
    f.seams.dialogScript << [](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        dialog.portEdit()->setText(QStringLiteral("/dev/ttyOTHER"));
        dialog.okButton()->click();
        return dialog.result();
    };
    QVERIFY(f.session().choosePort());
    QCOMPARE(internals(f.session()).radio().stored.serialPortName, QByteArray("/dev/ttyOTHER"));
    QVERIFY(f.unplugAndWait());
    QCOMPARE(f.session().statusText(), unpluggedText());
    EncoderSimulator replugged(FaultWindow::simulatorOptions());
    QVERIFY(replugged.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), kIdentity, 20000);
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Connected);
}

void TestStates::setFreqInFlightWhenThePortGoes()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    internals(f.session()).pollTimer().stop();
    Client c(f.port), other(f.port);
    QVERIFY(c.ok && other.ok);
    QCOMPARE(c.ask("F 7074000\n"), QByteArray("RPRT 0\n"));
    f.sim.setFaults({.replyDelayMs = 2000});
    f.sim.clearReceived();
    // The frame goes out, then the plug is pulled before the encoder answers; the next waits behind it.
    c.socket.write("F 14074000\n");
    other.socket.write("F 21074000\n");
    QVERIFY(serveUntil([&] { return !f.sim.frames().isEmpty(); }, 10000));
    f.sim.unplug();
    QByteArray first, second;
    QVERIFY(serveUntil(
        [&] {
            first += c.socket.readAll();
            second += other.socket.readAll();
            return first.endsWith('\n') && second.endsWith('\n');
        },
        10000));
    QCOMPARE(first, QByteArray("RPRT -6\n"));
    QCOMPARE(second, QByteArray("RPRT -6\n"));
    // Nothing the encoder did not confirm is told as its frequency.
    QCOMPARE(c.ask("f\n"), QByteArray("7074000\n"));
}

void TestStates::newDeviceEndsTheLongWait()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    QVERIFY(f.unplugAndWait());
    // Another device takes the path and fails three times (waits of 3 s and 6 s between): the next try at it
    // is 12 s away.
    EncoderSimulator other(FaultWindow::simulatorOptions());
    other.setIdentity("Another board");
    QVERIFY(other.start());
    QVERIFY(serveUntil([&] { return other.openings() >= 3 && !other.portOpen(); }, 40000));
    const QString waiting = f.session().statusText();
    QVERIFY2(waiting.startsWith(QStringLiteral("Another device answers")), qPrintable(waiting));
    // The encoder is plugged in at the same path: a new device there is tried at once, not after the wait.
    other.unplug();
    QVERIFY(other.waitUntilUnplugged(5s));
    other.setIdentity("Quelvan KV284 Encoder fw 1.2");
    QVERIFY(other.replug());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), kIdentity, 8000);
}

void TestStates::initEepromGivesTheEncoderItsSecond()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    internals(f.session()).pollTimer().stop();
    f.sim.clearReceived();
    f.seams.yesNoStopAnswers << true;
    f.session().actions().eraseEeprom();
    QElapsedTimer sinceErase;
    QVERIFY(serveUntil([&] { return f.sim.frames().contains("EEE\r"); }, 10000));
    sinceErase.start();
    QVERIFY(serveUntil([&] { return f.sim.frames().contains("M0\r"); }, 10000));
    // The erase's 500 ms before its answer is read, then a second for the encoder before "M0".
    QVERIFY2(sinceErase.elapsed() >= 1400, qPrintable(QString::number(sinceErase.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), QStringLiteral("EEPROM initialized"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), kIdentity, 10000);
}

QTEST_MAIN(TestStates)
#include "tst_states.moc"
