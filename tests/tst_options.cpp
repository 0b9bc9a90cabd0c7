// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu's encoder options, the EEPROM commands and the step dialog, against the simulated
// encoder: the frames on its port, the configuration file, the marks and the display lines.
#include "exchangenow.h"
#include "serialport.h"
#include "simwindow.h"
#include "stepdialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QColor kRed(0xFF, 0x00, 0x00);

// The board every test starts from: ITA, zero suppression off, steady cursor, backlight on, step 2000, the
// VFO on 7.1 MHz and channel 3 (14.074 MHz) selected.
EncoderMemory startBoard()
{
    EncoderMemory m;
    m.vfoFrequency = 7100000;
    m.memoryNumber = 3;
    m.channels[3] = 14074000;
    m.usaFormat = false;
    m.zeroSuppression = false;
    m.blinkingCursor = false;
    m.lcdBacklight = true;
    m.step = 2000;
    return m;
}

ConfigValues savedConfig()
{
    const ConfigReadResult r = parseConfig(readTestConfig());
    if (r.status != ConfigReadResult::Ok)
        qWarning("configuration file not readable: %s", qPrintable(r.message));
    return r.values;
}

// The two lines for the board's VFO and channel 3 in each active format.
QString vfoLineText(bool usa, bool zeros)
{
    return usa ? (zeros ? "FREQ:  7,100.000" : "FREQ: 07,100.000") : (zeros ? "FREQ:  7.100,000" : "FREQ: 07.100,000");
}

QString memoryLineText(bool usa, bool zeros)
{
    return usa ? (zeros ? "M  3: 14,074.000" : "M003: 14,074.000") : (zeros ? "M  3: 14.074,000" : "M003: 14.074,000");
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formatAndZeroItems_data();
    void formatAndZeroItems();
    void backlightItems_data();
    void backlightItems();
    void cursorItemsLeaveVariableAndFile_data();
    void cursorItemsLeaveVariableAndFile();
    void useEncoderConfiguration();
    void pollEncoder();
    void saveToEeprom_data();
    void saveToEeprom();
    void initEepromNoThenYes();
    void initEepromWithSilentEncoderGoesOn();
    void eepromCommandsWithPollingOn_data();
    void eepromCommandsWithPollingOn();
    void stepDialogEntries_data();
    void stepDialogEntries();
    void stepDialogCancelAfterRefusal();
    void stepDialogWithEncoderConfKeepsEncoderStepActive();
    void stepDialogNotANumber_data();
    void stepDialogNotANumber();
    void stepDialogShownTwiceIsOneWindow();

private:
    MainWindow &w() { return *m_f->w; }
    EncoderSession &session() { return m_f->session(); }
    RadioState &radio() { return internals(session()).radio(); }
    const MainWindow::Menus &menus() { return w().menus(); }
    StepDialog *stepDialog() { return w().stepDialog(); }
    // The radio state's options from the board and the given program copies, the marks and lines drawn.
    void setOptions(bool useEncoderConf, bool programUsa, bool programZeros);
    // Frames since the last clear, closed by an identification exchange, so that a frame still on its way
    // cannot be missed.
    QList<QByteArray> framesThenMarker();
    // Shows the step dialog as the operator's menu click does, and waits until it has the focus.
    void showStepDialog();
    // Replaces the text of the step field, which then holds the focus.
    void typeIntoStepField(const QString &text);
    void openStepDialogAndType(const QString &text)
    {
        showStepDialog();
        typeIntoStepField(text);
    }

    std::unique_ptr<SimWindow> m_f;
};

void TestOptions::initTestCase()
{
    m_f = std::make_unique<SimWindow>();
    m_f->sim.setMemory(startBoard());
    QVERIFY(stepDialog());
    QVERIFY(QTest::qWaitForWindowExposed(m_f->w.get()));
    ConfigValues config;
    // No poll: every frame on the port comes from the handler under test.
    config.pollEncoder = false;
    QVERIFY(m_f->connect(config));
    QVERIFY(!internals(session()).pollTimer().isActive());
}

void TestOptions::cleanupTestCase()
{
    m_f.reset();
}

void TestOptions::init()
{
    m_f->sim.setFaults(EncoderFaults());
    m_f->sim.setMemory(startBoard());
    internals(session()).pollTimer().stop();
    stepDialog()->hide();
    stepDialog()->stepEdit()->resetBackground();
    // Nothing of an earlier test may wait on the port.
    flushPortInput(internals(session()).link().descriptor());
    radio().stored.pollEncoder = false;
    radio().stored.programStep = 5000;
    radio().stored.blinkingCursor = false;
    radio().stored.lcdBacklight = true;
    setOptions(true, false, true);
    m_f->seams.boxes.clear();
    QFile::remove(testConfigPath());
    m_f->sim.clearReceived();
}

void TestOptions::setOptions(bool useEncoderConf, bool programUsa, bool programZeros)
{
    const std::optional<ExchangeOutcome> status =
        exchangeNow(internals(session()).exchanges(), EncoderRequests::status());
    QVERIFY(status);
    QVERIFY(internals(session()).applyStatus(status->reply).ok());
    RadioState &s = radio();
    s.stored.useEncoderConf = useEncoderConf;
    s.stored.programUsaFormat = programUsa;
    s.stored.programZeroSuppression = programZeros;
    internals(session()).applyOptionRule();
    internals(session()).updateOptionMarks();
    internals(session()).showMode();
    internals(session()).showVfo(s.vfoFrequency);
    internals(session()).showMemory(s.memoryNumber, s.memoryFrequency);
    m_f->sim.clearReceived();
}

QList<QByteArray> TestOptions::framesThenMarker()
{
    const std::optional<ExchangeOutcome> marker =
        exchangeNow(internals(session()).exchanges(), EncoderRequests::identify());
    if (!marker || !identityFromReply(marker->reply))
        qWarning("marker exchange unanswered");
    return m_f->sim.frames();
}

void TestOptions::formatAndZeroItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("useEncoderConf");
    QTest::addColumn<bool>("programUsaBefore");
    QTest::addColumn<bool>("programZerosBefore");
    QTest::addColumn<bool>("savedUsa");
    QTest::addColumn<bool>("savedZeros");
    QTest::addColumn<bool>("activeUsa");
    QTest::addColumn<bool>("activeZeros");
    QTest::addColumn<QList<QByteArray>>("frames");

    // The radio state holds the encoder as USA with zero suppression from an earlier answer; the board has
    // since gone to ITA without it. Only an item that asks the encoder shows the board's options.
    QTest::newRow("usa with encoder conf asks the encoder and follows it")
        << "usaFormat" << true << false << false << true << false << false << false << QList<QByteArray>{"S\r"};
    QTest::newRow("ita with encoder conf keeps the encoder's last answer")
        << "itaFormat" << true << true << true << false << true << true << true << QList<QByteArray>{};
    QTest::newRow("zero on with encoder conf keeps the encoder's last answer")
        << "zeroSuppressionOn" << true << false << false << false << true << true << true << QList<QByteArray>{};
    QTest::newRow("zero off with encoder conf keeps the encoder's last answer")
        << "zeroSuppressionOff" << true << true << true << true << false << true << true << QList<QByteArray>{};
    QTest::newRow("usa with program conf shows at once")
        << "usaFormat" << false << false << false << true << false << true << false << QList<QByteArray>{};
    QTest::newRow("ita with program conf shows at once")
        << "itaFormat" << false << true << true << false << true << false << true << QList<QByteArray>{};
    QTest::newRow("zero on with program conf shows at once")
        << "zeroSuppressionOn" << false << false << false << false << true << false << true << QList<QByteArray>{};
    QTest::newRow("zero off with program conf shows at once")
        << "zeroSuppressionOff" << false << true << true << true << false << true << false << QList<QByteArray>{};
}

void TestOptions::formatAndZeroItems()
{
    QFETCH(QString, item);
    QFETCH(bool, useEncoderConf);
    QFETCH(bool, programUsaBefore);
    QFETCH(bool, programZerosBefore);
    QFETCH(bool, savedUsa);
    QFETCH(bool, savedZeros);
    QFETCH(bool, activeUsa);
    QFETCH(bool, activeZeros);
    QFETCH(QList<QByteArray>, frames);

    setOptions(useEncoderConf, programUsaBefore, programZerosBefore);
    RadioState &s = radio();
    s.encoderUsaFormat = true;
    s.encoderZeroSuppression = true;
    internals(session()).applyOptionRule();
    s.activeStep = 1234;
    internals(session()).updateOptionMarks();
    internals(session()).showVfo(s.vfoFrequency);
    internals(session()).showMemory(s.memoryNumber, s.memoryFrequency);

    QAction *action = w().findChild<QAction *>(item);
    QVERIFY(action);
    action->trigger();
    QVERIFY(m_f->settle());

    const ConfigValues saved = savedConfig();
    QCOMPARE(saved.programUsaFormat, savedUsa);
    QCOMPARE(saved.programZeroSuppression, savedZeros);
    QCOMPARE(s.stored.programUsaFormat, savedUsa);
    QCOMPARE(s.stored.programZeroSuppression, savedZeros);
    QCOMPARE(s.activeUsaFormat, activeUsa);
    QCOMPARE(s.activeZeroSuppression, activeZeros);
    QCOMPARE(menus().usaFormat->isChecked(), activeUsa);
    QCOMPARE(menus().itaFormat->isChecked(), !activeUsa);
    QCOMPARE(menus().zeroSuppressionOn->isChecked(), activeZeros);
    QCOMPARE(menus().zeroSuppressionOff->isChecked(), !activeZeros);
    QCOMPARE(w().vfoLine()->text(), vfoLineText(activeUsa, activeZeros));
    QCOMPARE(w().memoryLine()->text(), memoryLineText(activeUsa, activeZeros));
    // None of them touches the step.
    QCOMPARE(s.activeStep, 1234);
    QCOMPARE(framesThenMarker(), frames + QList<QByteArray>{"R\r"});
}

void TestOptions::backlightItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << "backlightOn" << true;
    QTest::newRow("off") << "backlightOff" << false;
}

void TestOptions::backlightItems()
{
    QFETCH(QString, item);
    QFETCH(bool, on);
    radio().stored.lcdBacklight = !on;
    internals(session()).updateOptionMarks();
    const QString vfoBefore = w().vfoLine()->text();

    w().findChild<QAction *>(item)->trigger();
    QVERIFY(m_f->settle());

    QCOMPARE(radio().stored.lcdBacklight, on);
    QCOMPARE(menus().backlightOn->isChecked(), on);
    QCOMPARE(menus().backlightOff->isChecked(), !on);
    QCOMPARE(savedConfig().lcdBacklight, on);
    QCOMPARE(m_f->sim.memory().lcdBacklight, on);
    QCOMPARE(w().vfoLine()->text(), vfoBefore);
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>{on ? "L1\r" : "L0\r"});

    // The encoder's answer to the command is not left for the next exchange to take as its own.
    EncoderMemory board = m_f->sim.memory();
    board.vfoFrequency = 14074000;
    m_f->sim.setMemory(board);
    internals(session()).pollStatus();
    QVERIFY(m_f->settle());
    QCOMPARE(radio().vfoFrequency, 14074000);
}

void TestOptions::cursorItemsLeaveVariableAndFile_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << "blinkingCursorOn" << true;
    QTest::newRow("off") << "blinkingCursorOff" << false;
}

void TestOptions::cursorItemsLeaveVariableAndFile()
{
    QFETCH(QString, item);
    QFETCH(bool, on);
    EncoderMemory board = m_f->sim.memory();
    board.blinkingCursor = !on;
    m_f->sim.setMemory(board);
    setOptions(true, false, true);
    QCOMPARE(radio().stored.blinkingCursor, !on);
    QVERIFY(internals(session()).config().save(radio().stored).ok());
    const QByteArray fileBefore = readTestConfig();
    QVERIFY(!fileBefore.isEmpty());

    w().findChild<QAction *>(item)->trigger();
    QVERIFY(m_f->settle());

    QCOMPARE(m_f->sim.frames(), QList<QByteArray>{on ? "B1\r" : "B0\r"});
    QCOMPARE(menus().blinkingCursorOn->isChecked(), on);
    QCOMPARE(menus().blinkingCursorOff->isChecked(), !on);
    QCOMPARE(radio().stored.blinkingCursor, !on);
    QCOMPARE(readTestConfig(), fileBefore);

    // The next status reply brings the encoder's new value, the next save writes it.
    internals(session()).pollStatus();
    QVERIFY(m_f->settle());
    QCOMPARE(radio().stored.blinkingCursor, on);
    QCOMPARE(readTestConfig(), fileBefore);
    menus().backlightOn->trigger();
    QVERIFY(m_f->settle());
    QCOMPARE(savedConfig().blinkingCursor, on);
}

void TestOptions::useEncoderConfiguration()
{
    // The program's copies differ from the board's in every option.
    setOptions(true, true, true);
    radio().stored.programStep = 3000;
    internals(session()).updateOptionMarks();
    QVERIFY(menus().useEncoderConf->isChecked());

    // Off: the program's copies, as the file holds them, without asking the encoder.
    menus().useEncoderConf->trigger();
    QVERIFY(m_f->settle());
    QCOMPARE(radio().stored.useEncoderConf, false);
    QCOMPARE(savedConfig().useEncoderConf, false);
    QCOMPARE(radio().activeStep, 3000);
    QCOMPARE(w().vfoLine()->text(), vfoLineText(true, true));
    QCOMPARE(w().memoryLine()->text(), memoryLineText(true, true));
    QVERIFY(menus().usaFormat->isChecked() && menus().zeroSuppressionOn->isChecked() &&
            !menus().useEncoderConf->isChecked());
    QCOMPARE(framesThenMarker(), QList<QByteArray>{"R\r"});

    // On: the encoder's options as it reports them now.
    EncoderMemory board = m_f->sim.memory();
    board.step = 2500;
    m_f->sim.setMemory(board);
    m_f->sim.clearReceived();
    menus().useEncoderConf->trigger();
    QVERIFY(m_f->settle());
    QCOMPARE(radio().stored.useEncoderConf, true);
    QCOMPARE(savedConfig().useEncoderConf, true);
    QCOMPARE(radio().activeStep, 2500);
    QCOMPARE(w().vfoLine()->text(), vfoLineText(false, false));
    QCOMPARE(w().memoryLine()->text(), memoryLineText(false, false));
    QVERIFY(menus().itaFormat->isChecked() && menus().zeroSuppressionOff->isChecked() &&
            menus().useEncoderConf->isChecked());
    QCOMPARE(framesThenMarker(), QList<QByteArray>({"S\r", "R\r"}));
}

void TestOptions::pollEncoder()
{
    internals(session()).updateOptionMarks();
    QVERIFY(!menus().poll->isChecked());

    menus().poll->trigger();
    QVERIFY(m_f->settle());
    QVERIFY(radio().stored.pollEncoder);
    QVERIFY(internals(session()).pollTimer().isActive());
    QCOMPARE(savedConfig().pollEncoder, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_f->sim.frames().contains("S\r"), 10000);

    menus().poll->trigger();
    QVERIFY(m_f->settle());
    QVERIFY(!radio().stored.pollEncoder);
    QVERIFY(!internals(session()).pollTimer().isActive());
    QCOMPARE(savedConfig().pollEncoder, false);
}

void TestOptions::saveToEeprom_data()
{
    QTest::addColumn<bool>("useEncoderConf");
    QTest::addColumn<bool>("usa");
    QTest::addColumn<bool>("zeros");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("backlight");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("usa, zeros on, steady cursor, backlight on, 5000")
        << true << true << true << false << true << 5000
        << QList<QByteArray>{"U1\r", "Z1\r", "B0\r", "L1\r", "P5000\r", "S\r"};
    // The program's copies are sent whatever UseEncoderConf is.
    QTest::newRow("ita, zeros off, blinking cursor, backlight off, 999900, program conf")
        << false << false << false << true << false << 999900
        << QList<QByteArray>{"U0\r", "Z0\r", "B1\r", "L0\r", "P999900\r", "S\r"};
}

void TestOptions::saveToEeprom()
{
    QFETCH(bool, useEncoderConf);
    QFETCH(bool, usa);
    QFETCH(bool, zeros);
    QFETCH(bool, cursor);
    QFETCH(bool, backlight);
    QFETCH(int, step);
    QFETCH(QList<QByteArray>, frames);

    EncoderMemory board = m_f->sim.memory();
    board.blinkingCursor = cursor;
    board.lcdBacklight = backlight;
    m_f->sim.setMemory(board);
    setOptions(useEncoderConf, usa, zeros);
    radio().stored.programStep = step;
    const bool activeUsa = radio().activeUsaFormat, activeZeros = radio().activeZeroSuppression;
    const int32_t activeStep = radio().activeStep;
    session().setStatusText(QStringLiteral("Found: Quelvan KV284 Encoder"));
    // The knob has moved the VFO since the last status.
    board.vfoFrequency = 14074000;
    m_f->sim.setMemory(board);

    menus().saveOptionsToEeprom->trigger();
    QVERIFY(m_f->settle());

    QCOMPARE(m_f->sim.frames(), frames);
    // For a second, then the text of the connection's state.
    QCOMPARE(session().statusText(), QStringLiteral("Options saved to EEPROM"));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).statusLine().restingText(), 5000);
    QVERIFY(session().statusText().startsWith(internals(session()).identityText()));
    const EncoderMemory stored = m_f->sim.memory();
    QCOMPARE(stored.usaFormat, usa);
    QCOMPARE(stored.zeroSuppression, zeros);
    QCOMPARE(stored.step, step);
    // The lines were drawn before the status was parsed: the state has the new VFO, the line the old one.
    QCOMPARE(radio().vfoFrequency, 14074000);
    QCOMPARE(w().vfoLine()->text(), vfoLineText(activeUsa, activeZeros));
    QCOMPARE(radio().encoderUsaFormat, usa);
    // The active copies and the marks are not recomputed.
    QCOMPARE(radio().activeUsaFormat, activeUsa);
    QCOMPARE(radio().activeZeroSuppression, activeZeros);
    QCOMPARE(radio().activeStep, activeStep);
    QCOMPARE(menus().usaFormat->isChecked(), activeUsa);
}

void TestOptions::initEepromNoThenYes()
{
    session().setStatusText(QStringLiteral("Found: Quelvan KV284 Encoder"));
    QVERIFY(w().memoryLine()->text().startsWith("M003:"));

    m_f->seams.yesNoStopAnswers = {false};
    menus().initEeprom->trigger();
    QVERIFY(m_f->settle());
    QCOMPARE(m_f->seams.boxes.size(), 1);
    QCOMPARE(m_f->seams.boxes[0].kind, QStringLiteral("yesnostop"));
    QCOMPARE(m_f->seams.boxes[0].caption, QStringLiteral("ARE YOU SURE?"));
    QCOMPARE(m_f->seams.boxes[0].text, QStringLiteral("THIS WILL ERASE EEPROM CONTENT!!!"));
    QCOMPARE(framesThenMarker(), QList<QByteArray>{"R\r"});
    QCOMPARE(m_f->sim.memory().channels[3], 14074000);
    QCOMPARE(radio().memoryNumber, 3);

    m_f->sim.clearReceived();
    m_f->seams.yesNoStopAnswers = {true};
    menus().initEeprom->trigger();
    QVERIFY(m_f->settle());
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>({"EEE\r", "M0\r"}));
    QCOMPARE(session().statusText(), QStringLiteral("EEPROM initialized"));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).statusLine().restingText(), 5000);
    QVERIFY(session().statusText().startsWith(internals(session()).identityText()));
    QCOMPARE(m_f->sim.memory().channels[3], EncoderMemory::kEmptyChannel);
    QCOMPARE(radio().memoryNumber, 0);
    QCOMPARE(radio().displayMode, DisplayMode::Memory);
    // Channel 0 of the erased EEPROM is empty; the memory line is the active one.
    QCOMPARE(w().memoryLine()->text(), QStringLiteral("M000:  [NOT DEF]"));
    QCOMPARE(w().memoryLine()->fontColor(), kRed);
    QCOMPARE(w().vfoLine()->text(), vfoLineText(false, false));
}

void TestOptions::initEepromWithSilentEncoderGoesOn()
{
    EncoderFaults silent;
    silent.silent = true;
    m_f->sim.setFaults(silent);
    m_f->seams.yesNoStopAnswers = {true};
    QSignalSpy texts(&session(), &EncoderSession::statusTextChanged);
    menus().initEeprom->trigger();
    QVERIFY(m_f->settle());
    QVERIFY(m_f->sim.waitForFrames(2, 10s));
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>({"EEE\r", "M0\r"}));
    // Without the last reply nothing is told as done: the status line says what failed.
    QVERIFY(std::none_of(texts.begin(), texts.end(), [](const QList<QVariant> &args) {
        return args.first().toString() == QStringLiteral("EEPROM initialized");
    }));
    QCOMPARE(session().statusText(), QStringLiteral("EEPROM not initialized: the encoder did not answer"));
    QCOMPARE(radio().memoryNumber, 0);
    // Without an answer the channel's frequency is the last one known.
    QCOMPARE(w().memoryLine()->text(), QStringLiteral("M000: 14.074,000"));
    QVERIFY(m_f->seams.texts("error").isEmpty());
}

void TestOptions::eepromCommandsWithPollingOn_data()
{
    QTest::addColumn<bool>("erase");
    QTest::newRow("Init EEPROM") << true;
    QTest::newRow("Save current options to encoder EEPROM") << false;
}

void TestOptions::eepromCommandsWithPollingOn()
{
    QFETCH(bool, erase);
    // A poll comes due while the command and its message hold the window; its reply waits on the port.
    EncoderFaults slow;
    slow.replyDelayMs = 60;
    m_f->sim.setFaults(slow);
    session().setStatusText(QStringLiteral("Found: Quelvan KV284 Encoder"));
    internals(session()).pollTimer().start();
    m_f->seams.yesNoStopAnswers = {true};
    (erase ? menus().initEeprom : menus().saveOptionsToEeprom)->trigger();
    QVERIFY(m_f->settle());
    // The knob moves the VFO afterwards: the polls read the encoder's state, in step with its replies.
    EncoderMemory board = m_f->sim.memory();
    board.vfoFrequency = 3573000;
    m_f->sim.setMemory(board);
    QTRY_COMPARE_WITH_TIMEOUT(radio().vfoFrequency, 3573000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w().vfoLine()->text().endsWith(QStringLiteral("3.573,000")), 5000);
    if (erase)
        QCOMPARE(w().memoryLine()->text(), QStringLiteral("M000:  [NOT DEF]"));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).statusLine().restingText(), 5000);
    QVERIFY(session().statusText().startsWith(internals(session()).identityText()));
    internals(session()).pollTimer().stop();
}

void TestOptions::showStepDialog()
{
    // The offscreen platform keeps a hidden window as the focus window: hand the focus to the main window
    // first, so that showing the dialog moves it there.
    w().windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&w()));
    menus().programmableStep->trigger();
    QVERIFY(stepDialog()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(stepDialog()));
}

void TestOptions::typeIntoStepField(const QString &text)
{
    QLineEdit *edit = stepDialog()->stepEdit()->edit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

void TestOptions::stepDialogEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("stored");
    QTest::newRow("4999 cut to 4900") << "4999" << 4900;
    QTest::newRow("100 lowest") << "100" << 100;
    QTest::newRow("999900 highest") << "999900" << 999900;
    QTest::newRow("999999 cut to 999900") << "999999" << 999900;
    QTest::newRow("99 cut to 0 refused") << "99" << 0;
    QTest::newRow("1000000 refused") << "1000000" << 0;
    QTest::newRow("-150 cut to -100 refused") << "-150" << 0;
}

void TestOptions::stepDialogEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, stored);
    setOptions(false, false, true);
    QCOMPARE(radio().activeStep, 5000);

    openStepDialogAndType(entry);
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>{});
    QTest::mouseClick(stepDialog()->okButton(), Qt::LeftButton);

    if (stored) {
        QVERIFY(!stepDialog()->isVisible());
        QCOMPARE(radio().stored.programStep, stored);
        QCOMPARE(radio().activeStep, stored);
        QCOMPARE(savedConfig().programStep, stored);
        QVERIFY(stepDialog()->stepEdit()->background() != kRed);
    } else {
        QVERIFY(stepDialog()->isVisible());
        QCOMPARE(stepDialog()->stepEdit()->background(), kRed);
        QCOMPARE(radio().stored.programStep, 5000);
        QCOMPARE(radio().activeStep, 5000);
        QVERIFY(readTestConfig().isEmpty());
        // Going back into the field clears the colour.
        stepDialog()->stepEdit()->edit()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(stepDialog()->stepEdit()->background() != kRed);
    }
    // Nothing here talks to the encoder: the step reaches it only with Save to EEPROM.
    QCOMPARE(framesThenMarker(), QList<QByteArray>{"R\r"});
    QVERIFY(m_f->seams.boxes.isEmpty());
}

void TestOptions::stepDialogCancelAfterRefusal()
{
    setOptions(false, false, true);
    openStepDialogAndType(QStringLiteral("99"));
    QTest::mouseClick(stepDialog()->okButton(), Qt::LeftButton);
    QVERIFY(stepDialog()->isVisible());
    QCOMPARE(stepDialog()->stepEdit()->background(), kRed);

    QTest::mouseClick(stepDialog()->cancelButton(), Qt::LeftButton);
    QVERIFY(!stepDialog()->isVisible());
    QCOMPARE(radio().stored.programStep, 5000);
    QCOMPARE(radio().activeStep, 5000);
    QVERIFY(readTestConfig().isEmpty());

    // Shown again, the field starts from the program's step.
    menus().programmableStep->trigger();
    QCOMPARE(stepDialog()->stepEdit()->text(), QStringLiteral("5000"));
}

void TestOptions::stepDialogWithEncoderConfKeepsEncoderStepActive()
{
    setOptions(true, false, true);
    QCOMPARE(radio().activeStep, 2000);
    // The board's step has changed since the last status: the dialog asks for it.
    EncoderMemory board = m_f->sim.memory();
    board.step = 2500;
    m_f->sim.setMemory(board);

    showStepDialog();
    // The field takes the step when the reply has come; the window goes on meanwhile.
    QVERIFY(m_f->settle());
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>{"S\r"});
    QCOMPARE(stepDialog()->stepEdit()->text(), QStringLiteral("2500"));
    typeIntoStepField(QStringLiteral("3000"));
    QTest::mouseClick(stepDialog()->okButton(), Qt::LeftButton);
    QVERIFY(!stepDialog()->isVisible());
    QCOMPARE(radio().stored.programStep, 3000);
    QCOMPARE(radio().activeStep, 2500);
    QCOMPARE(savedConfig().programStep, 3000);
    QCOMPARE(m_f->sim.memory().step, 2500);
}

void TestOptions::stepDialogNotANumber_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("letters") << "abc";
    QTest::newRow("digits then letters") << "12a";
    QTest::newRow("minus alone") << "-";
    QTest::newRow("plus alone") << "+";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("empty") << "";
    QTest::newRow("one beyond 32 bits") << "2147483648";
    QTest::newRow("far beyond 32 bits") << "99999999999999999999";
    QTest::newRow("one below 32 bits") << "-2147483649";
}

void TestOptions::stepDialogNotANumber()
{
    QFETCH(QString, entry);
    setOptions(false, false, true);
    openStepDialogAndType(entry);
    QLineEdit *edit = stepDialog()->stepEdit()->edit();

    // Leaving the field with the Tab key.
    QTest::keyClick(edit, Qt::Key_Tab);
    QTRY_COMPARE(m_f->seams.texts("message"), QStringList{entry + " is not a valid number"});
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), entry);

    // OK with it stores nothing and keeps the dialog open.
    m_f->seams.boxes.clear();
    QTest::mouseClick(stepDialog()->okButton(), Qt::LeftButton);
    QVERIFY(stepDialog()->isVisible());
    QCOMPARE(stepDialog()->stepEdit()->background(), kRed);
    QCOMPARE(radio().stored.programStep, 5000);
    QCOMPARE(radio().activeStep, 5000);
    QVERIFY(readTestConfig().isEmpty());
    QTRY_COMPARE(m_f->seams.texts("message"), QStringList{entry + " is not a valid number"});
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(m_f->seams.texts("error").isEmpty());
}

void TestOptions::stepDialogShownTwiceIsOneWindow()
{
    const auto dialogs = [] {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            n += qobject_cast<StepDialog *>(top) != nullptr;
        return n;
    };
    const int before = dialogs();
    StepDialog *const dialog = stepDialog();

    menus().programmableStep->trigger();
    // Not modal: the handler has returned with the dialog open and the main window usable.
    QVERIFY(stepDialog()->isVisible());
    QVERIFY(!stepDialog()->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(stepDialog()->windowTitle(), QStringLiteral("FSTEP"));
    QCOMPARE(stepDialog()->size(), QSize(201, 93));
    QCOMPARE(stepDialog()->stepEdit()->label()->text(), QStringLiteral("Enter step value in hertz"));
    QCOMPARE(stepDialog()->frameGeometry().center(), w().frameGeometry().center());

    w().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&w()));
    menus().programmableStep->trigger();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
    QCOMPARE(stepDialog(), dialog);
    QCOMPARE(dialogs(), before);
    // The field was set when the dialog was shown, not again when it came to the front.
    QVERIFY(m_f->settle());
    QCOMPARE(m_f->sim.frames(), QList<QByteArray>{"S\r"});
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
