// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at start: controls, menus, the two states, the display lines, the timed status message,
// the label events and the error report.
#include "clientindicator.h"
#include "displayline.h"
#include "encodersession.h"
#include "mainwindow.h"
#include "scriptedseams.h"
#include "serialportdialog.h"
#include "sessioninternals.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <stdexcept>

// Drives a main window built on scripted seams, without ever connecting it, and checks what the
// operator would see. Qt Test calls init() before each test function or data row and cleanup()
// after it, so no test inherits marks, texts or boxes from another. Several tests go through
// internals() into the session, write the radio state directly, call the drawing method themselves
// and then read the widgets. The click and wheel tests send events to a DisplayLine of their own.
// Results that come through the event loop are awaited with QTRY macros, while what must hold on
// return is compared at once.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsDisconnected();
    void geometryAtDesignSizeAndWhenWidened();
    void menuCaptionsAndMarks_data();
    void menuCaptionsAndMarks();
    void disconnectedWindowOffersConnect();
    void optionMarksFollowTheState();
    void displayModeColours();
    void redrawUsesTheActiveOptions();
    void timedStatusMessageRestoresWhatItFound();
    void timedStatusMessageKeepsANewerText();
    void timedStatusMessageZeroShowsForOnePass();
    void clickThenDoubleClickReachTheLine();
    void wheelNotchesAccumulate();
    void errorReportOpensOneBox();
    void errorReportEndOfProgram();

private:
    // Must outlive m_w, which is constructed on a reference to this object. Tests also use it to
    // script the answers and to read back which boxes were opened.
    ScriptedSeams *m_seams = nullptr;
    MainWindow *m_w = nullptr;
};

void TestMainWindow::init()
{
    m_seams = new ScriptedSeams;
    m_w = new MainWindow(*m_seams);
    m_w->show();
    // Geometry and visibility are only meaningful once the window is on screen. If the exposure
    // times out, the failure is recorded here and Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestMainWindow::cleanup()
{
    // The window goes first because it was given a reference to the seams; the other order would
    // leave it with a dangling reference during its own destruction.
    delete m_w;
    delete m_seams;
}

void TestMainWindow::startsDisconnected()
{
    const MainWindow::Menus &m = m_w->menus();
    QCOMPARE(m_w->windowTitle(), QStringLiteral("KV284Control"));
    // Only the empty frame of the line is shown, although the radio state already holds 12345600
    // as its VFO frequency, as the end of this test checks.
    QCOMPARE(m_w->vfoLine()->text(), QStringLiteral(" FREQ:            "));
    QCOMPARE(m_w->memoryLine()->text(), QStringLiteral("M000:           "));
    QVERIFY(!m_w->vfoLine()->isEnabled());
    QVERIFY(!m_w->memoryLine()->isEnabled());
    QVERIFY(m_w->statusLine()->text().isEmpty());
    QCOMPARE(m_w->statusLine()->textFormat(), Qt::PlainText);
    // isHidden() tells that the widget itself was hidden. !isVisible() would also hold for a
    // widget whose parent is not shown, so it would prove less.
    QVERIFY(m_w->progStepAnnunciator()->isHidden());
    QVERIFY(m_w->clientIndicator()->isHidden());
    // The timer is idle although the Poll Encoder mark is set at start: the option alone does not
    // start polling in a window that is not connected.
    QVERIFY(!internals(m_w->session()).pollTimer().isActive());
    QCOMPARE(internals(m_w->session()).pollTimer().interval(), 300);
    QVERIFY(m_w->serialPortDialog());
    QVERIFY(!m_w->serialPortDialog()->isVisible());
    // A submenu is enabled or disabled through its menuAction(), so submenus can stand in the same
    // list as plain items. The object name in the failure message tells which entry broke the
    // rule.
    for (QAction *a : {m.backupChannels, m.restoreChannels, m.disconnectEncoder, m.poll, m.useEncoderConf,
                       m.programmableStep, m.numberFormat->menuAction(), m.zeroSuppression->menuAction(),
                       m.backlight->menuAction(), m.blinkingCursor->menuAction(), m.saveOptionsToEeprom, m.initEeprom})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    for (QAction *a : {m.channels, m.connectEncoder, m.exit, m.serialPort, m.serverAddress, m.manual, m.about})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // The initial state of the radio.
    QCOMPARE(internals(m_w->session()).radio().vfoFrequency, 12345600);
    QCOMPARE(internals(m_w->session()).radio().stored.programStep, 5000);
    QCOMPARE(internals(m_w->session()).link().descriptor(), 0);
}

void TestMainWindow::geometryAtDesignSizeAndWhenWidened()
{
    QWidget *client = m_w->centralWidget();
    // The rows add up to this height: two display lines of 57 end at 114, a gap of 8 follows, and
    // the status line of 29 runs from 122 to 151.
    QCOMPARE(client->size(), QSize(703, 151));
    QCOMPARE(m_w->vfoLine()->geometry(), QRect(0, 0, 703, 57));
    QCOMPARE(m_w->memoryLine()->geometry(), QRect(0, 57, 703, 57));
    QCOMPARE(m_w->statusLine()->geometry(), QRect(0, 122, 703, 29));
    QCOMPARE(m_w->progStepAnnunciator()->geometry(), QRect(215, 8, 46, 38));
    QCOMPARE(m_w->clientIndicator()->geometry(), QRect(680, 122, 17, 27));
    QCOMPARE(m_w->progStepAnnunciator()->text(), QStringLiteral("Prog\nStep"));

    // Widening by 200 takes the lines from 703 to 903. The 40 added in height all goes above the
    // status line, which moves from 122 to 162 and keeps its height of 29. The client indicator
    // moves down with it but keeps its x of 680, and the step annunciator does not move at all.
    m_w->resize(m_w->width() + 200, m_w->height() + 40);
    // The new size may reach the central widget only through the event loop, so it is awaited
    // once; the children are expected to be in place by then.
    QTRY_COMPARE(client->width(), 903);
    QCOMPARE(m_w->vfoLine()->width(), 903);
    QCOMPARE(m_w->memoryLine()->width(), 903);
    QCOMPARE(m_w->statusLine()->geometry(), QRect(0, 162, 903, 29));
    QCOMPARE(m_w->progStepAnnunciator()->pos(), QPoint(215, 8));
    QCOMPARE(m_w->clientIndicator()->geometry(), QRect(680, 162, 17, 27));
}

// The name column is the object name that the test looks up, so renaming an action's object in the
// window breaks its row here. The captions include the ampersand that marks the mnemonic letter.
void TestMainWindow::menuCaptionsAndMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    QTest::newRow("channels") << "channels"
                              << "&Channels..." << false << false;
    QTest::newRow("backup") << "backupChannels"
                            << "&Backup encoder channels to file..." << false << false;
    QTest::newRow("restore") << "restoreChannels"
                             << "&Restore encoder channels from file..." << false << false;
    QTest::newRow("exit") << "exit"
                          << "Exit" << false << false;
    QTest::newRow("connect") << "connectEncoder"
                             << "&Connect" << false << false;
    QTest::newRow("disconnect") << "disconnectEncoder"
                                << "&Disconnect" << false << false;
    QTest::newRow("serial port") << "serialPort"
                                 << "&Serial Port..." << false << false;
    QTest::newRow("tcp") << "serverAddress"
                         << "TCP server address:port..." << false << false;
    QTest::newRow("poll") << "poll"
                          << "&Poll Encoder" << true << true;
    QTest::newRow("use encoder conf") << "useEncoderConf"
                                      << "&Use encoder configuration" << true << true;
    QTest::newRow("step") << "programmableStep"
                          << "Set Programmable step value..." << false << false;
    QTest::newRow("usa") << "usaFormat"
                         << "&USA" << true << true;
    QTest::newRow("ita") << "itaFormat"
                         << "&ITA" << true << false;
    QTest::newRow("zero on") << "zeroSuppressionOn"
                             << "ON" << true << true;
    QTest::newRow("zero off") << "zeroSuppressionOff"
                              << "OFF" << true << false;
    // Neither item of the backlight pair is marked at start, nor of the cursor pair below, whereas
    // number format and zero suppression each start with one item marked. The marks of these two
    // pairs are tested in optionMarksFollowTheState() after an explicit update.
    QTest::newRow("backlight off") << "backlightOff"
                                   << "OFF" << true << false;
    QTest::newRow("backlight on") << "backlightOn"
                                  << "ON" << true << false;
    QTest::newRow("cursor on") << "blinkingCursorOn"
                               << "ON" << true << false;
    QTest::newRow("cursor off") << "blinkingCursorOff"
                                << "OFF" << true << false;
    QTest::newRow("save eeprom") << "saveOptionsToEeprom"
                                 << "Save current &options to encoder EEPROM" << false << false;
    QTest::newRow("init eeprom") << "initEeprom"
                                 << "&Init EEPROM" << false << false;
    QTest::newRow("manual") << "manual"
                            << "&Manual" << false << false;
    QTest::newRow("about") << "about"
                           << "&About" << false << false;
    // The lookup asks for a QAction, so for the four submenus the object name has to be on the
    // submenu's action; a name on the QMenu alone would not be found.
    QTest::newRow("format submenu") << "numberFormat"
                                    << "&Numeric format" << false << false;
    QTest::newRow("zeros submenu") << "zeroSuppression"
                                   << "&Zero suppression" << false << false;
    QTest::newRow("backlight submenu") << "backlight"
                                       << "LCD Backlight" << false << false;
    QTest::newRow("cursor submenu") << "blinkingCursor"
                                    << "Blinking cursor" << false << false;
}

void TestMainWindow::menuCaptionsAndMarks()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QAction *a = m_w->findChild<QAction *>(name);
    // Ends the row here if the name is unknown, before the pointer is used.
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->isCheckable(), checkable);
    QCOMPARE(a->isChecked(), checked);
    // A mnemonic in the caption is not a shortcut: the items listed here must have no key sequence
    // of their own.
    QVERIFY(a->shortcut().isEmpty());
}

void TestMainWindow::disconnectedWindowOffersConnect()
{
    // Before Connect only what needs no encoder is offered; the connected state is tried on the simulator.
    const MainWindow::Menus &m = m_w->menus();
    QVERIFY(!m_w->vfoLine()->isEnabled());
    QVERIFY(!m_w->memoryLine()->isEnabled());
    QVERIFY(!m.backupChannels->isEnabled());
    QVERIFY(!m.zeroSuppression->menuAction()->isEnabled());
    QVERIFY(!m.initEeprom->isEnabled());
    QVERIFY(!m.disconnectEncoder->isEnabled());
    QVERIFY(m.connectEncoder->isEnabled());
    QVERIFY(m.serialPort->isEnabled());
}

void TestMainWindow::optionMarksFollowTheState()
{
    const MainWindow::Menus &m = m_w->menus();
    // A reference, so the assignments below change the session's own state and not a copy.
    RadioState &s = internals(m_w->session()).radio();
    // The format and zero suppression marks are set up through the active copies, the remaining
    // ones through the stored options. The values are the opposite of the marks at start for
    // format, zeros, poll and encoder configuration, so marks left over from construction cannot
    // pass.
    s.activeZeroSuppression = false;
    s.activeUsaFormat = false;
    s.stored.lcdBacklight = true;
    s.stored.useEncoderConf = false;
    s.stored.pollEncoder = false;
    s.stored.blinkingCursor = true;
    internals(m_w->session()).updateOptionMarks();
    QVERIFY(m.zeroSuppressionOff->isChecked() && !m.zeroSuppressionOn->isChecked());
    QVERIFY(m.itaFormat->isChecked() && !m.usaFormat->isChecked());
    QVERIFY(m.backlightOn->isChecked() && !m.backlightOff->isChecked());
    QVERIFY(!m.useEncoderConf->isChecked());
    QVERIFY(!m.poll->isChecked());
    QVERIFY(m.blinkingCursorOn->isChecked() && !m.blinkingCursorOff->isChecked());

    // The four pairs are now turned round, which shows that an update also clears the mark it set
    // before. Both items of a pair are checked each time, since two marks or none would be wrong.
    s.activeZeroSuppression = true;
    s.activeUsaFormat = true;
    s.stored.lcdBacklight = false;
    s.stored.blinkingCursor = false;
    internals(m_w->session()).updateOptionMarks();
    QVERIFY(m.zeroSuppressionOn->isChecked() && !m.zeroSuppressionOff->isChecked());
    QVERIFY(m.usaFormat->isChecked() && !m.itaFormat->isChecked());
    QVERIFY(m.backlightOff->isChecked() && !m.backlightOn->isChecked());
    QVERIFY(m.blinkingCursorOff->isChecked() && !m.blinkingCursorOn->isChecked());
}

void TestMainWindow::displayModeColours()
{
    // Red is for the line of the current display mode and grey for the other. Testing both modes
    // makes each line take both colours.
    const QColor red(0xFF, 0, 0), grey(0x80, 0x80, 0x80);
    EncoderSession &session = m_w->session();
    internals(session).radio().displayMode = DisplayMode::Memory;
    internals(session).showMode();
    QCOMPARE(m_w->vfoLine()->fontColor(), grey);
    QCOMPARE(m_w->memoryLine()->fontColor(), red);
    internals(session).radio().displayMode = DisplayMode::Vfo;
    internals(session).showMode();
    QCOMPARE(m_w->vfoLine()->fontColor(), red);
    QCOMPARE(m_w->memoryLine()->fontColor(), grey);
}

void TestMainWindow::redrawUsesTheActiveOptions()
{
    EncoderSession &session = m_w->session();
    RadioState &s = internals(session).radio();
    s.activeZeroSuppression = true;
    s.activeUsaFormat = true;
    // The number is split in threes from the right: 12345600 becomes 12,345.600 with the comma and
    // point of the USA format. The format is not an argument; the session takes it from the active
    // options set above.
    internals(session).showVfo(s.vfoFrequency);
    internals(session).showMemory(999, 29999900);
    QCOMPARE(m_w->vfoLine()->text(), QStringLiteral("FREQ: 12,345.600"));
    QCOMPARE(m_w->memoryLine()->text(), QStringLiteral("M999: 29,999.900"));
    s.activeZeroSuppression = false;
    // A frequency of -1 prints the NOT DEF text in place of digits. With zero suppression off,
    // channel 0 keeps its three digits, M000.
    internals(session).showMemory(0, -1);
    QCOMPARE(m_w->memoryLine()->text(), QStringLiteral("M000:  [NOT DEF]"));
}

void TestMainWindow::timedStatusMessageRestoresWhatItFound()
{
    EncoderSession &session = m_w->session();
    // The resting text is what a timed message gives way to, so it has to be set before the
    // message is shown.
    internals(session).statusLine().setRestingText(QStringLiteral("Found: KV284"));
    QElapsedTimer t;
    t.start();
    // Shown at once; the call returns without waiting.
    session.showStatusFor(QStringLiteral("Options saved to EEPROM"), 150);
    QCOMPARE(session.statusText(), QStringLiteral("Options saved to EEPROM"));
    QTRY_COMPARE_WITH_TIMEOUT(session.statusText(), QStringLiteral("Found: KV284"), 5000);
    // The clock was started before the message, so its reading cannot be shorter than the time the
    // message was up. Less than 150 would mean that it was taken down early.
    QVERIFY2(t.elapsed() >= 150, qPrintable(QString::number(t.elapsed())));
    // A message over a message gives way to the text of the connection's state too.
    session.showStatusFor(QStringLiteral("first"), 100);
    // Replaces the first message while that one is still up. If the text found on screen were put
    // back, "first" would return and stay; the resting text has to come back instead.
    session.showStatusFor(QStringLiteral("second"), 100);
    QTRY_COMPARE_WITH_TIMEOUT(session.statusText(), QStringLiteral("Found: KV284"), 5000);
}

void TestMainWindow::timedStatusMessageKeepsANewerText()
{
    EncoderSession &session = m_w->session();
    session.setStatusText(QStringLiteral("Found: KV284"));
    session.showStatusFor(QStringLiteral("Options saved to EEPROM"), 100);
    // A text written while the message shows is the latest news: the message's end leaves it.
    session.setStatusText(QStringLiteral("Remote command not recognized: x"));
    // A fixed wait is needed because the expected text is already there: a QTRY comparison would
    // pass at once, before the message's 100 ms had run out. 300 ms leaves ample time for that end
    // to come.
    QTest::qWait(300);
    QCOMPARE(session.statusText(), QStringLiteral("Remote command not recognized: x"));
}

void TestMainWindow::timedStatusMessageZeroShowsForOnePass()
{
    EncoderSession &session = m_w->session();
    internals(session).statusLine().setRestingText(QStringLiteral("before"));
    session.showStatusFor(QStringLiteral("flash"), 0);
    // Even with a duration of 0 the text must still be there when the call returns, so the restore
    // has to come from the event loop, which runs in the QTRY below.
    QCOMPARE(session.statusText(), QStringLiteral("flash"));
    QTRY_COMPARE_WITH_TIMEOUT(session.statusText(), QStringLiteral("before"), 5000);
}

void TestMainWindow::clickThenDoubleClickReachTheLine()
{
    DisplayLine line;
    line.resize(703, 57);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QStringList order;
    connect(&line, &DisplayLine::clicked, [&](int x) { order << QStringLiteral("click %1").arg(x); });
    connect(&line, &DisplayLine::doubleClicked, [&](int x) { order << QStringLiteral("double %1").arg(x); });
    auto send = [&](QEvent::Type type) {
        const QPointF pos(300, 20);
        // The last button argument is the set of buttons held after the event, so it is empty for
        // a release and holds the left button for a press or double click.
        QMouseEvent e(type, pos, line.mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&line, &e);
    };
    // What the window system delivers for a double click: press, release, double-click press, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        send(type);
    // Four events give two signals: the release that follows the double click must not count as a
    // second click. sendEvent() delivers directly, so the list is complete without waiting.
    QCOMPARE(order, QStringList({"click 300", "double 300"}));
    // A plain click afterwards is a click again.
    QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(40, 20));
    QCOMPARE(order.last(), QStringLiteral("click 40"));
}

void TestMainWindow::wheelNotchesAccumulate()
{
    DisplayLine line;
    line.resize(703, 57);
    QList<QPair<int, bool>> notches;
    // The receiver reports through the handled pointer whether it used the notch. It is set here
    // so that a completed notch leaves the wheel event accepted, which the checks below rely on.
    connect(&line, &DisplayLine::wheelNotch, [&](int x, bool up, bool *handled) {
        notches << qMakePair(x, up);
        *handled = true;
    });
    // Sends a vertical turn in Qt's angle units, 120 to a notch, and returns whether the event was
    // accepted.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(250, 10), QPointF(250, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&line, &e);
        return e.isAccepted();
    };
    QVERIFY(!wheel(60));  // half a notch tunes nothing
    QVERIFY(wheel(60));   // the second half completes it
    QVERIFY(wheel(-240)); // two notches down at once
    // 60 + 60 makes one notch of 120 upwards and leaves nothing over, so -240 gives exactly two
    // downwards. A remainder kept by mistake would change the count.
    QCOMPARE(notches, (QList<QPair<int, bool>>{{250, true}, {250, false}, {250, false}}));
}

void TestMainWindow::errorReportOpensOneBox()
{
    // While the first box is open, the same fault comes again (a poll every 300 ms would).
    m_seams->whileBoxOpen = [this] {
        m_seams->whileBoxOpen = nullptr;
        internals(m_w->session()).reportError(QStringLiteral("\"7100000M\" is an invalid integer"));
    };
    // The box opens from the event loop, never inside the handler that found the error.
    internals(m_w->session()).reportError(QStringLiteral("first fault"));
    QVERIFY(m_seams->texts("error").isEmpty());
    QTRY_COMPARE(m_seams->texts("error"), QStringList{"first fault"});
    // The fault reported while the box was open went to the status line only; the list of error
    // boxes compared above holds just the first one.
    QCOMPARE(m_w->session().statusText(), QStringLiteral("\"7100000M\" is an invalid integer"));
    // Once the box is closed the next error opens a box again.
    internals(m_w->session()).reportError(QStringLiteral("later fault"));
    // The whole list is compared, so a box opened late for the repeated fault would show up here
    // as an extra entry.
    QTRY_COMPARE(m_seams->texts("error"), QStringList({"first fault", "later fault"}));
}

void TestMainWindow::errorReportEndOfProgram()
{
    // Makes the scripted answer to the error box end the program instead of going on.
    m_seams->errorReportGoesOn = false;
    internals(m_w->session()).reportError(QStringLiteral("fatal for the operator"));
    // The exit request is recorded in the seams, so the test process lives on to read it. The
    // optional keeps a requested status of 0 apart from no request at all.
    QTRY_COMPARE(m_seams->exitStatus, std::optional<int>(0));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
