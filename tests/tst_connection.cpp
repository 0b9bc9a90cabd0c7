// SPDX-License-Identifier: GPL-3.0-or-later
// Encoder, Connect end to end against the simulated encoder: the port dialog, the boxes, the identification,
// the first status, the poll, Disconnect and the ends of the program.
#include "serialportdialog.h"
#include "simwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

using namespace std::chrono_literals;

namespace {

// A port dialog answer: checks what the dialog shows, types a text and presses a button.
std::function<int(QDialog &)> Answer(QStringList *shown, const QString &typed, const QString &buttonName)
{
    const QByteArray button = buttonName.toLatin1();
    return [=](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        if (shown)
            *shown << dialog.portEdit()->text();
        if (!typed.isNull())
            dialog.portEdit()->setText(typed);
        QPushButton *b = button == "OK"       ? dialog.okButton()
                         : button == "Cancel" ? dialog.cancelButton()
                                              : dialog.abortButton();
        b->click();
        return dialog.result();
    };
}

const QString kNotFoundText = QStringLiteral("No reply received from encoder.\nCheck serial port and connections.\n\n"
                                             "Do you want to reconfigure the serial port?");

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void init() { QFile::remove(testConfigPath()); }

    void connectsAndFillsTheWindow();
    void firstStartWithoutConfiguration();
    void portDialogAnswers_data();
    void portDialogAnswers();
    void abortEndsTheProgram();
    void portChosenBeforeConnectKeepsStoredOptions();
    void encoderAnsweringTheThirdR();
    void foreignIdentityEndsTheProgram_data();
    void foreignIdentityEndsTheProgram();
    void silentEncoderAsksWhatToDo();
    void disconnectAndConnectAgain();
    void portHeldByAnotherWindowIsLeftAlone();
    void pollSendsStatusOnlyWhilePolling();
    void pollDoesNotApplyTheOptionRule();
    void malformedPollOpensOneBox();
    void disconnectStopsConnectDuringTheRestartWait();
};

void TestConnection::connectsAndFillsTheWindow()
{
    SimWindow f;
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 14074000;
    m.memoryNumber = 12;
    m.channels[12] = 7100000;
    m.usaFormat = true;
    f.sim.setMemory(m);
    QVERIFY(f.connect());
    // Identification first, then the status.
    QCOMPARE(f.sim.frames(), QList<QByteArray>({"R\r", "S\r"}));
    QVERIFY(f.session().statusText().startsWith("Found: Quelvan KV284"));
    QCOMPARE(f.w->vfoLine()->text(), QStringLiteral("FREQ: 14,074.000"));
    QCOMPARE(f.w->memoryLine()->text(), QStringLiteral("M 12:  7,100.000"));
    QVERIFY(f.w->vfoLine()->isEnabled());
    QVERIFY(f.w->menus().disconnectEncoder->isEnabled() && f.w->menus().backupChannels->isEnabled() &&
            f.w->menus().initEeprom->isEnabled());
    QVERIFY(!f.w->menus().connectEncoder->isEnabled());
    QVERIFY(internals(f.session()).pollTimer().isActive());
    QVERIFY(f.w->menus().usaFormat->isChecked());
}

void TestConnection::firstStartWithoutConfiguration()
{
    SimWindow f;
    QStringList shown;
    f.seams.dialogScript << Answer(&shown, QString::fromUtf8(f.sim.portPath()), "OK");
    QVERIFY(connectAndWait(f.session()));
    QCOMPARE(f.seams.texts("message"),
             QStringList{"No configuration file found.\nPlese select the encoder serial port\n\n"
                         "Serial port configuration dialog will be automatically invoked."});
    QCOMPARE(shown, QStringList{"/dev/ttyUSB0"});
    QVERIFY(internals(f.session()).radio().connected);
    // The name typed is saved at once.
    QVERIFY(readTestConfig().contains("SerialPortName=\"" + f.sim.portPath() + "\""));
}

void TestConnection::portDialogAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("failedPath");
    QTest::addColumn<QString>("shownAgain");
    QTest::newRow("short name gets /dev/ and is saved") << "ttyACM0-kv284-absent"
                                                        << "OK"
                                                        << "/dev/ttyACM0-kv284-absent"
                                                        << "/dev/ttyACM0-kv284-absent";
    QTest::newRow("empty field tries /dev/") << ""
                                             << "OK"
                                             << "/dev/"
                                             << "/dev/";
    QTest::newRow("cancel without a port tries the empty path") << QString() << "Cancel"
                                                                << ""
                                                                << "/dev/ttyUSB0";
}

void TestConnection::portDialogAnswers()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, failedPath);
    QFETCH(QString, shownAgain);
    SimWindow f;
    ConfigValues none;
    writeTestConfig(none); // no port configured: the dialog comes first
    QStringList shown;
    f.seams.dialogScript << Answer(&shown, typed, button) << Answer(&shown, QString::fromUtf8(f.sim.portPath()), "OK");
    QVERIFY(connectAndWait(f.session()));
    QCOMPARE(f.seams.texts("message"), QStringList{"Can't open serial port " + failedPath});
    QCOMPARE(shown.value(1), shownAgain);
    QVERIFY(internals(f.session()).radio().connected);
    if (button == QLatin1String("OK"))
        QCOMPARE(f.seams.boxes.first().kind, QStringLiteral("dialog"));
}

void TestConnection::abortEndsTheProgram()
{
    SimWindow f;
    ConfigValues none;
    writeTestConfig(none);
    f.seams.dialogScript << Answer(nullptr, QString(), "Abort");
    f.session().connectEncoder();
    QCOMPARE(f.seams.exitStatus, std::optional<int>(0));
    QVERIFY(!internals(f.session()).connecting());
    QVERIFY(f.sim.frames().isEmpty());

    // Also from Options, Serial Port... while connected.
    SimWindow g;
    QVERIFY(g.connect());
    g.seams.dialogScript << Answer(nullptr, QString(), "Abort");
    QVERIFY(!g.session().choosePort());
    QCOMPARE(g.seams.exitStatus, std::optional<int>(0));
    QVERIFY(g.sim.waitUntilClosed(5s)); // the port was closed on the way out
}

void TestConnection::portChosenBeforeConnectKeepsStoredOptions()
{
    SimWindow f;
    ConfigValues stored;
    stored.serialPortName = "/dev/ttyUSB7";
    stored.pollEncoder = false;
    stored.programUsaFormat = true;
    stored.programStep = 1200;
    writeTestConfig(stored);
    // The file has not been read in this run: memory holds start-up values, which must not replace it.
    f.seams.dialogScript << Answer(nullptr, QStringLiteral("ttyACM3"), "OK");
    f.session().choosePort();
    ConfigValues expected = stored;
    expected.serialPortName = "/dev/ttyACM3";
    QCOMPARE(readTestConfig(), serializeConfig(expected).bytes);
}

void TestConnection::encoderAnsweringTheThirdR()
{
    SimWindow f;
    EncoderFaults faults;
    faults.answerRFrom = 3;
    f.sim.setFaults(faults);
    QVERIFY(f.connect());
    QCOMPARE(f.sim.frames(), QList<QByteArray>({"R\r", "R\r", "R\r", "S\r"}));
}

void TestConnection::foreignIdentityEndsTheProgram_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::newRow("empty identity") << QByteArray();
    QTest::newRow("lower-case product name") << QByteArray("Quelvan kv284 Encoder");
}

void TestConnection::foreignIdentityEndsTheProgram()
{
    QFETCH(QByteArray, identity);
    SimWindow f;
    f.sim.setIdentity(identity);
    // The reason stays in view for its 3 s while the window goes on; then the program ends.
    QElapsedTimer shown;
    ConfigValues config;
    config.serialPortName = f.sim.portPath();
    writeTestConfig(config);
    f.session().connectEncoder();
    QVERIFY(QTest::qWaitFor(
        [&] { return f.session().statusText().startsWith(QStringLiteral("This is not a KV284 encoder. It says: ")); },
        20000));
    shown.start();
    QVERIFY(!f.seams.exitStatus);
    QVERIFY(awaitConnectEnd(f.session()));
    QVERIFY2(shown.elapsed() >= EncoderConnection::kForeignEncoderShownMs * 8 / 10,
             qPrintable(QString::number(shown.elapsed())));
    QCOMPARE(f.seams.exitStatus, std::optional<int>(0));
    QVERIFY(!internals(f.session()).radio().connected);
}

void TestConnection::silentEncoderAsksWhatToDo()
{
    SimWindow f;
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    QStringList shown;
    // Retry first: the same port is opened again; then Yes: the dialog shows the default name; then the
    // encoder wakes up.
    f.seams.yesNoRetryAnswers << UiSeams::Answer::Retry << UiSeams::Answer::Yes;
    f.seams.dialogScript << [&](QDialog &d) {
        f.sim.setFaults({});
        return Answer(&shown, QString::fromUtf8(f.sim.portPath()), "OK")(d);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(f.connect());
    QCOMPARE(f.seams.texts("yesnoretry"), QStringList({kNotFoundText, kNotFoundText}));
    QCOMPARE(f.seams.boxes.first().caption, QStringLiteral("Encoder not found..."));
    QCOMPARE(shown, QStringList{"/dev/ttyUSB0"});
    // Every pass reopens the port and waits its 1.5 s again: two silent passes of 1.5 s and three 2 s
    // tries each, then the 1.5 s of the pass that worked.
    QVERIFY2(elapsed.elapsed() >= 16000, qPrintable(QString::number(elapsed.elapsed())));
    // Three tries in each of the two silent passes, then the one that worked.
    QCOMPARE(f.sim.frames().count("R\r"), 7);
}

void TestConnection::disconnectAndConnectAgain()
{
    SimWindow f;
    QVERIFY(f.connect());
    f.session().disconnectEncoder();
    QVERIFY(f.sim.waitUntilClosed(5s));
    QVERIFY(!internals(f.session()).radio().connected);
    QVERIFY(f.session().statusText().isEmpty());
    QVERIFY(!internals(f.session()).pollTimer().isActive());
    QVERIFY(f.w->menus().connectEncoder->isEnabled() && !f.w->menus().disconnectEncoder->isEnabled() &&
            !f.w->vfoLine()->isEnabled());
    QCOMPARE(internals(f.session()).link().descriptor(), 0);

    // The configuration is read again on the next Connect.
    ConfigValues noPoll;
    noPoll.pollEncoder = false;
    QVERIFY(f.connect(noPoll));
    QCOMPARE(f.sim.openings(), 2);
    QVERIFY(!internals(f.session()).pollTimer().isActive());
    QVERIFY(!f.w->menus().poll->isChecked());
}

void TestConnection::portHeldByAnotherWindowIsLeftAlone()
{
    SimWindow f;
    QVERIFY(f.connect());
    QVERIFY(internals(f.session()).pollTimer().isActive());
    // A second copy of the program, configured for the same port.
    MainWindow second(f.seams);
    f.sim.clearReceived();
    f.seams.dialogScript << Answer(nullptr, QString(), "Abort");
    second.session().connectEncoder();
    QCOMPARE(f.seams.exitStatus, std::optional<int>(0));
    const QString port = QString::fromUtf8(f.sim.portPath());
    QCOMPARE(f.seams.texts("message"),
             QStringList{"Can't open serial port " + port + ": it is in use by another program"});
    QCOMPARE(f.seams.boxes.first().caption, second.windowTitle());
    QVERIFY(!internals(second.session()).radio().connected);

    // The first window's poll goes on undisturbed: only its status requests reach the board, and it follows
    // the board.
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 3573000;
    f.sim.setMemory(m);
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().vfoFrequency, 3573000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.frames().size() >= 3, 10000);
    QCOMPARE(f.sim.frames(), QList<QByteArray>(f.sim.frames().size(), "S\r"));
    QCOMPARE(f.sim.openings(), 1);
    QVERIFY(internals(f.session()).radio().connected);
    QVERIFY(f.seams.texts("error").isEmpty());
}

void TestConnection::pollSendsStatusOnlyWhilePolling()
{
    SimWindow f;
    QVERIFY(f.connect());
    f.sim.clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.frames().size() >= 3, 10000);
    for (const QByteArray &frame : f.sim.frames())
        QCOMPARE(frame, QByteArray("S\r"));
    // The encoder's VFO shows within a tick.
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 3573000;
    f.sim.setMemory(m);
    QTRY_COMPARE_WITH_TIMEOUT(f.w->vfoLine()->text(), QStringLiteral("FREQ:  3.573,000"), 10000);

    ConfigValues noPoll;
    noPoll.pollEncoder = false;
    f.session().disconnectEncoder();
    QVERIFY(f.connect(noPoll));
    f.sim.clearReceived();
    QTest::qWait(1000); // a span of more than three ticks must stay silent
    QCOMPARE(f.sim.frames(), QList<QByteArray>());
}

void TestConnection::pollDoesNotApplyTheOptionRule()
{
    SimWindow f;
    QVERIFY(f.connect());
    QVERIFY(internals(f.session()).radio().activeZeroSuppression);
    EncoderMemory m = f.sim.memory();
    m.zeroSuppression = false;
    m.lcdBacklight = false;
    f.sim.setMemory(m);
    QTRY_VERIFY_WITH_TIMEOUT(!internals(f.session()).radio().encoderZeroSuppression, 10000);
    // The encoder's value arrived, the active copy waits for the option rule; the backlight mark follows.
    QVERIFY(internals(f.session()).radio().activeZeroSuppression);
    QTRY_VERIFY_WITH_TIMEOUT(f.w->menus().backlightOff->isChecked(), 10000);
}

void TestConnection::malformedPollOpensOneBox()
{
    SimWindow f;
    QVERIFY(f.connect());
    EncoderFaults bad;
    bad.malformedFrequency = true;
    f.sim.setFaults(bad);
    int boxesWhileOpen = -1;
    bool pollDone = false;
    bool boxSeen = false;
    // While the first box is open, the next tick meets the same fault.
    f.seams.whileBoxOpen = [&] {
        if (std::exchange(boxSeen, true))
            return;
        f.session().setStatusText(QString());
        internals(f.session()).pollStatus();
        pollDone = f.settle();
        boxesWhileOpen = f.seams.texts("error").size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!f.seams.texts("error").isEmpty(), 10000);
    QVERIFY(pollDone);
    QCOMPARE(boxesWhileOpen, 1);
    QVERIFY(f.seams.texts("error").first().contains(QStringLiteral("invalid integer")));
    QVERIFY(f.session().statusText().contains(QStringLiteral("invalid integer")));
    // The window lives on; once the encoder heals, the poll redraws again.
    f.sim.setFaults({});
    EncoderMemory m = f.sim.memory();
    m.vfoFrequency = 10136000;
    f.sim.setMemory(m);
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().vfoFrequency, 10136000, 10000);
}

void TestConnection::disconnectStopsConnectDuringTheRestartWait()
{
    SimWindow f;
    ConfigValues config;
    config.serialPortName = f.sim.portPath();
    writeTestConfig(config);
    f.sim.clearReceived();
    // A timer on the window's thread keeps ticking while the board restarts.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    f.session().connectEncoder();
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Restarting);
    QVERIFY(internals(f.session()).connecting());
    QVERIFY(!f.w->menus().connectEncoder->isEnabled());
    QVERIFY(f.w->menus().disconnectEncoder->isEnabled());
    QVERIFY(f.session().statusText().startsWith(QStringLiteral("Connecting to the encoder on ")));
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 5; }, EncoderConnection::kRestartWaitMs * 10));
    // Still in the wait on any machine: the ticks came from the event loop, not after the wait.
    const bool stillRestarting = internals(f.session()).connectionState() == ConnectionState::Restarting;
    f.w->menus().disconnectEncoder->trigger();
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Closed);
    QVERIFY(!internals(f.session()).connecting());
    QVERIFY(f.w->menus().connectEncoder->isEnabled());
    QVERIFY(!f.w->menus().disconnectEncoder->isEnabled());
    QVERIFY(f.sim.waitUntilClosed(5s));
    // The restart wait is over: nothing follows it.
    QTest::qWait(EncoderConnection::kRestartWaitMs + 500);
    if (stillRestarting)
        QVERIFY(f.sim.frames().isEmpty());
    QVERIFY(!internals(f.session()).radio().connected);
    QVERIFY(f.seams.boxes.isEmpty());
    QVERIFY(!f.seams.exitStatus);
    QVERIFY(f.session().statusText().isEmpty());
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
