// The main window at start: controls, menus, the two states, the display lines, the timed status message,
// the label events and the error report.
#include "lcdlabel.h"
#include "netindicator.h"
#include "scriptedseams.h"
#include "ukv284.h"
#include "userial.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsDisconnected();
    void geometryAtDesignSizeAndWhenWidened();
    void menuCaptionsAndMarks_data();
    void menuCaptionsAndMarks();
    void connectedStateEnablesTheEncoderItems();
    void updateOptionsMenuFollowsTheState();
    void displayModeColours();
    void redrawUsesTheActiveOptions();
    void displayMsgTimedRestoresWhatItFound();
    void displayMsgTimedZeroShowsForOnePass();
    void clickThenDoubleClickReachTheLine();
    void wheelNotchesAccumulate();
    void errorEndsTheHandlerAndOpensOneBox();
    void errorReportEndOfProgram();

private:
    ScriptedSeams *m_seams = nullptr;
    TFKV284 *m_w = nullptr;
};

void TestMainWindow::init()
{
    m_seams = new ScriptedSeams;
    m_w = new TFKV284;
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestMainWindow::cleanup()
{
    delete m_w;
    delete m_seams;
}

void TestMainWindow::startsDisconnected()
{
    QCOMPARE(m_w->windowTitle(), QStringLiteral("KV284Control"));
    QCOMPARE(m_w->LVFO->text(), QStringLiteral(" FREQ:            "));
    QCOMPARE(m_w->LMEM->text(), QStringLiteral("M000:           "));
    QVERIFY(!m_w->LVFO->isEnabled());
    QVERIFY(!m_w->LMEM->isEnabled());
    QVERIFY(m_w->LMSG->text().isEmpty());
    QCOMPARE(m_w->LMSG->textFormat(), Qt::PlainText);
    QVERIFY(m_w->LBPROGSTEP->isHidden());
    QVERIFY(m_w->SHNETW->isHidden());
    QVERIFY(!m_w->TPOLL->isActive());
    QCOMPARE(m_w->TPOLL->interval(), 300);
    QVERIFY(m_w->FSERIAL);
    QVERIFY(!m_w->FSERIAL->isVisible());
    for (QAction *a : {m_w->MSAVECH, m_w->MREADCH, m_w->MDISC, m_w->MPOLL, m_w->MUSEENC, m_w->MSETPROGSTEP,
                       m_w->MFORMAT->menuAction(), m_w->MZEROS->menuAction(), m_w->MLCDBACKL->menuAction(),
                       m_w->MBLINKCUR->menuAction(), m_w->MSAVEEE, m_w->MINITEEPROM})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    for (QAction *a : {m_w->MCONN, m_w->MEXIT, m_w->MSERPORT, m_w->MTCP, m_w->MMAN, m_w->MABOUT})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // The initial state of the radio.
    QCOMPARE(m_w->radio().VfoFrequency, 12345600);
    QCOMPARE(m_w->radio().ProgramStep, 5000);
    QCOMPARE(m_w->radio().SerialHandle, 0);
}

void TestMainWindow::geometryAtDesignSizeAndWhenWidened()
{
    QWidget *client = m_w->centralWidget();
    QCOMPARE(client->size(), QSize(703, 151));
    QCOMPARE(m_w->LVFO->geometry(), QRect(0, 0, 703, 57));
    QCOMPARE(m_w->LMEM->geometry(), QRect(0, 57, 703, 57));
    QCOMPARE(m_w->LMSG->geometry(), QRect(0, 122, 703, 29));
    QCOMPARE(m_w->LBPROGSTEP->geometry(), QRect(215, 8, 46, 38));
    QCOMPARE(m_w->SHNETW->geometry(), QRect(680, 122, 17, 27));
    QCOMPARE(m_w->LBPROGSTEP->text(), QStringLiteral("Prog\nStep"));

    m_w->resize(m_w->width() + 200, m_w->height() + 40);
    QTRY_COMPARE(client->width(), 903);
    QCOMPARE(m_w->LVFO->width(), 903);
    QCOMPARE(m_w->LMEM->width(), 903);
    QCOMPARE(m_w->LMSG->geometry(), QRect(0, 162, 903, 29));
    QCOMPARE(m_w->LBPROGSTEP->pos(), QPoint(215, 8));
    QCOMPARE(m_w->SHNETW->geometry(), QRect(680, 162, 17, 27));
}

void TestMainWindow::menuCaptionsAndMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    QTest::newRow("backup") << "MSAVECH" << "&Backup encoder channels to file..." << false << false;
    QTest::newRow("restore") << "MREADCH" << "&Restore encoder channels from file..." << false << false;
    QTest::newRow("exit") << "MEXIT" << "Exit" << false << false;
    QTest::newRow("connect") << "MCONN" << "&Connect" << false << false;
    QTest::newRow("disconnect") << "MDISC" << "&Disconnect" << false << false;
    QTest::newRow("serial port") << "MSERPORT" << "&Serial Port..." << false << false;
    QTest::newRow("tcp") << "MTCP" << "TCP server address:port..." << false << false;
    QTest::newRow("poll") << "MPOLL" << "&Poll Encoder" << true << true;
    QTest::newRow("use encoder conf") << "MUSEENC" << "&Use encoder configuration" << true << true;
    QTest::newRow("step") << "MSETPROGSTEP" << "Set Programmable step value..." << false << false;
    QTest::newRow("usa") << "MUSA" << "&USA" << true << true;
    QTest::newRow("ita") << "MITA" << "&ITA" << true << false;
    QTest::newRow("zero on") << "MZON" << "ON" << true << true;
    QTest::newRow("zero off") << "MZOFF" << "OFF" << true << false;
    QTest::newRow("backlight off") << "MLOFF" << "OFF" << true << false;
    QTest::newRow("backlight on") << "MLON" << "ON" << true << false;
    QTest::newRow("cursor on") << "MBLINKCURON" << "ON" << true << false;
    QTest::newRow("cursor off") << "MBLINKCUROFF" << "OFF" << true << false;
    QTest::newRow("save eeprom") << "MSAVEEE" << "Save current &options to encoder EEPROM" << false << false;
    QTest::newRow("init eeprom") << "MINITEEPROM" << "&Init EEPROM" << false << false;
    QTest::newRow("manual") << "MMAN" << "&Manual" << false << false;
    QTest::newRow("about") << "MABOUT" << "&About" << false << false;
    QTest::newRow("format submenu") << "MFORMAT" << "&Numeric format" << false << false;
    QTest::newRow("zeros submenu") << "MZEROS" << "&Zero suppression" << false << false;
    QTest::newRow("backlight submenu") << "MLCDBACKL" << "LCD Backlight" << false << false;
    QTest::newRow("cursor submenu") << "MBLINKCUR" << "Blinking cursor" << false << false;
}

void TestMainWindow::menuCaptionsAndMarks()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QAction *a = m_w->findChild<QAction *>(name);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->isCheckable(), checkable);
    QCOMPARE(a->isChecked(), checked);
    QVERIFY(a->shortcut().isEmpty());
}

void TestMainWindow::connectedStateEnablesTheEncoderItems()
{
    m_w->SetConnectedState(true);
    QVERIFY(m_w->LVFO->isEnabled());
    QVERIFY(m_w->MSAVECH->isEnabled());
    QVERIFY(m_w->MZEROS->menuAction()->isEnabled());
    QVERIFY(!m_w->MCONN->isEnabled());
    m_w->SetConnectedState(false);
    QVERIFY(!m_w->LMEM->isEnabled());
    QVERIFY(!m_w->MINITEEPROM->isEnabled());
    QVERIFY(m_w->MCONN->isEnabled());
}

void TestMainWindow::updateOptionsMenuFollowsTheState()
{
    RadioState &s = m_w->radio();
    s.ActiveZeroSuppression = false;
    s.ActiveUsaFormat = false;
    s.LcdBacklight = true;
    s.UseEncoderConf = false;
    s.PollEncoder = false;
    s.BlinkingCursor = true;
    m_w->UpdateOptionsMenu();
    QVERIFY(m_w->MZOFF->isChecked() && !m_w->MZON->isChecked());
    QVERIFY(m_w->MITA->isChecked() && !m_w->MUSA->isChecked());
    QVERIFY(m_w->MLON->isChecked() && !m_w->MLOFF->isChecked());
    QVERIFY(!m_w->MUSEENC->isChecked());
    QVERIFY(!m_w->MPOLL->isChecked());
    QVERIFY(m_w->MBLINKCURON->isChecked() && !m_w->MBLINKCUROFF->isChecked());

    s.ActiveZeroSuppression = true;
    s.ActiveUsaFormat = true;
    s.LcdBacklight = false;
    s.BlinkingCursor = false;
    m_w->UpdateOptionsMenu();
    QVERIFY(m_w->MZON->isChecked() && !m_w->MZOFF->isChecked());
    QVERIFY(m_w->MUSA->isChecked() && !m_w->MITA->isChecked());
    QVERIFY(m_w->MLOFF->isChecked() && !m_w->MLON->isChecked());
    QVERIFY(m_w->MBLINKCUROFF->isChecked() && !m_w->MBLINKCURON->isChecked());
}

void TestMainWindow::displayModeColours()
{
    const QColor red(0xFF, 0, 0), grey(0x80, 0x80, 0x80);
    m_w->radio().MemoryMode = 1;
    m_w->SetDisplayMode();
    QCOMPARE(m_w->LVFO->fontColor(), grey);
    QCOMPARE(m_w->LMEM->fontColor(), red);
    m_w->radio().MemoryMode = 0;
    m_w->SetDisplayMode();
    QCOMPARE(m_w->LVFO->fontColor(), red);
    QCOMPARE(m_w->LMEM->fontColor(), grey);
    m_w->radio().MemoryMode = 7; // changes nothing
    m_w->SetDisplayMode();
    QCOMPARE(m_w->LVFO->fontColor(), red);
}

void TestMainWindow::redrawUsesTheActiveOptions()
{
    RadioState &s = m_w->radio();
    s.ActiveZeroSuppression = true;
    s.ActiveUsaFormat = true;
    m_w->DisplayFrequency(s.VfoFrequency);
    m_w->DisplayMemory(999, 29999900);
    QCOMPARE(m_w->LVFO->text(), QStringLiteral("FREQ: 12,345.600"));
    QCOMPARE(m_w->LMEM->text(), QStringLiteral("M999: 29,999.900"));
    s.ActiveZeroSuppression = false;
    m_w->DisplayMemory(0, -1);
    QCOMPARE(m_w->LMEM->text(), QStringLiteral("M000:  [NOT DEF]"));
}

void TestMainWindow::displayMsgTimedRestoresWhatItFound()
{
    m_w->setStatusText(QStringLiteral("Found: KV284"));
    // A handler that runs during the message's event processing writes its own text.
    QTimer::singleShot(0, m_w, [this] { m_w->setStatusText(QStringLiteral("Remote command not recognized: x")); });
    QElapsedTimer t;
    t.start();
    QString shown;
    QTimer::singleShot(0, m_w, [this, &shown] { shown = m_w->statusText(); });
    m_w->DisplayMsgTimed(QStringLiteral("Options saved to EEPROM"), 150);
    QVERIFY(t.elapsed() >= 150);
    QCOMPARE(m_w->statusText(), QStringLiteral("Found: KV284"));
    QVERIFY(!shown.isEmpty());
}

void TestMainWindow::displayMsgTimedZeroShowsForOnePass()
{
    m_w->setStatusText(QStringLiteral("before"));
    QString seen;
    QTimer::singleShot(0, m_w, [this, &seen] { seen = m_w->statusText(); });
    m_w->DisplayMsgTimed(QStringLiteral("flash"), 0);
    QCOMPARE(seen, QStringLiteral("flash"));
    QCOMPARE(m_w->statusText(), QStringLiteral("before"));
}

void TestMainWindow::clickThenDoubleClickReachTheLine()
{
    LcdLabel line;
    line.resize(703, 57);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QStringList order;
    connect(&line, &LcdLabel::clicked, [&](int x) { order << QStringLiteral("click %1").arg(x); });
    connect(&line, &LcdLabel::doubleClicked, [&](int x) { order << QStringLiteral("double %1").arg(x); });
    auto send = [&](QEvent::Type type) {
        const QPointF pos(300, 20);
        QMouseEvent e(type, pos, line.mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&line, &e);
    };
    // What the window system delivers for a double click: press, release, double-click press, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        send(type);
    QCOMPARE(order, QStringList({"click 300", "double 300"}));
    // A plain click afterwards is a click again.
    QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(40, 20));
    QCOMPARE(order.last(), QStringLiteral("click 40"));
}

void TestMainWindow::wheelNotchesAccumulate()
{
    LcdLabel line;
    line.resize(703, 57);
    QList<QPair<int, bool>> notches;
    connect(&line, &LcdLabel::wheelNotch, [&](int x, bool up, bool *handled) {
        notches << qMakePair(x, up);
        *handled = true;
    });
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(250, 10), QPointF(250, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&line, &e);
        return e.isAccepted();
    };
    QVERIFY(!wheel(60)); // half a notch tunes nothing
    QVERIFY(wheel(60));  // the second half completes it
    QVERIFY(wheel(-240)); // two notches down at once
    QCOMPARE(notches, (QList<QPair<int, bool>>{{250, true}, {250, false}, {250, false}}));
}

void TestMainWindow::errorEndsTheHandlerAndOpensOneBox()
{
    bool after = false;
    // While the first box is open, the same fault comes again (a poll every 300 ms would).
    m_seams->whileBoxOpen = [this] {
        m_seams->whileBoxOpen = nullptr;
        m_w->Guarded([] { throw std::runtime_error("\"7100000M\" is an invalid integer"); });
    };
    m_w->Guarded([&] {
        throw std::runtime_error("first fault");
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(m_seams->texts("error"), QStringList{"first fault"});
    QCOMPARE(m_w->statusText(), QStringLiteral("\"7100000M\" is an invalid integer"));
    // Once the box is closed the next error opens a box again.
    m_w->Guarded([] { throw std::runtime_error("later fault"); });
    QCOMPARE(m_seams->texts("error"), QStringList({"first fault", "later fault"}));
}

void TestMainWindow::errorReportEndOfProgram()
{
    m_seams->errorReportGoesOn = false;
    try {
        m_w->Guarded([] { throw std::runtime_error("fatal for the operator"); });
        QFAIL("the program should have ended");
    } catch (const ProgramExit &e) {
        QCOMPARE(e.status, 0);
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
