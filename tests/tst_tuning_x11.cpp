// SPDX-License-Identifier: GPL-3.0-or-later
// Tuning with real input through an X server: the pointer is moved and the wheel turned with xdotool on a
// private Xvfb, and the frames are read on the simulated encoder's pty.
#include "displayline.h"
#include "simwindow.h"
#include "tuning.h"
#include "xvfb.h"

#include <QCursor>

class TestTuningX11 : public QObject {
    Q_OBJECT
public:
    explicit TestTuningX11(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wheelOverTheDigits_data();
    void wheelOverTheDigits();
    void wheelOverTheAnnunciator();
    void arrowKeyOverADigit();
    void keyboardAlone_data();
    void keyboardAlone();

private:
    void setState(int32_t vfo);
    // X delivers events in order: once a later pointer move has shown and hidden the annunciator, every
    // event sent before it has been handled.
    void waitForEarlierEvents();

    QString m_skipReason;
    std::unique_ptr<SimWindow> f;
};

void TestTuningX11::initTestCase()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    f = std::make_unique<SimWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(f->w.get()));
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f->connect(config));
    QCOMPARE(f->w->vfoLine()->width(), 703);
}

void TestTuningX11::cleanupTestCase()
{
    f.reset();
}

void TestTuningX11::setState(int32_t vfo)
{
    EncoderMemory m = f->sim.memory();
    m.memoryMode = false;
    m.vfoFrequency = vfo;
    f->sim.setMemory(m);
    internals(f->session()).pollStatus();
    QVERIFY(f->settle());
    QCOMPARE(internals(f->session()).radio().vfoFrequency, vfo);
    QCOMPARE(internals(f->session()).radio().displayMode, DisplayMode::Vfo);
    internals(f->session()).radio().activeStep = 5000;
    f->sim.clearReceived();
}

void TestTuningX11::waitForEarlierEvents()
{
    QVERIFY(movePointer(f->w->vfoLine(), 236, 52));
    QTRY_VERIFY_WITH_TIMEOUT(f->w->progStepAnnunciator()->isVisible(), 10000);
    QVERIFY(movePointer(f->w->vfoLine(), 100, 52));
    QTRY_VERIFY_WITH_TIMEOUT(f->w->progStepAnnunciator()->isHidden(), 10000);
}

void TestTuningX11::wheelOverTheDigits_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("frame");

    // Button 4 is one notch up, button 5 one notch down.
    QTest::newRow("up over the kilohertz") << 494 << 4 << QByteArray("F14075000\r");
    QTest::newRow("down over the hundreds of kilohertz") << 408 << 5 << QByteArray("F13974000\r");
    QTest::newRow("up over the tens of megahertz") << 279 << 4 << QByteArray("F24074000\r");
    QTest::newRow("over the separator the frequency is resent") << 365 << 4 << QByteArray("F14074000\r");
}

void TestTuningX11::wheelOverTheDigits()
{
    QFETCH(int, x);
    QFETCH(int, button);
    QFETCH(QByteArray, frame);

    setState(14074000);
    if (QTest::currentTestFailed())
        return;
    // Below the annunciator, where the line itself gets the wheel.
    QVERIFY(movePointer(f->w->vfoLine(), x, 52));
    QVERIFY(xDoTool({QStringLiteral("click"), QString::number(button)}));
    QTRY_VERIFY_WITH_TIMEOUT(!f->sim.frames().isEmpty(), 10000);
    waitForEarlierEvents();
    // One notch, one exchange.
    QCOMPARE(f->sim.frames(), QList<QByteArray>{frame});
    QCOMPARE(internals(f->session()).radio().vfoFrequency, frame.mid(1).chopped(1).toInt());
}

void TestTuningX11::wheelOverTheAnnunciator()
{
    setState(100000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(movePointer(f->w->vfoLine(), 236, 52));
    QTRY_VERIFY_WITH_TIMEOUT(f->w->progStepAnnunciator()->isVisible(), 10000);
    QVERIFY(movePointer(f->w->vfoLine(), 236, 20));
    QTRY_VERIFY_WITH_TIMEOUT(f->w->progStepAnnunciator()->underMouse(), 10000);
    // The annunciator applies no lower limit.
    QVERIFY(xDoTool({QStringLiteral("click"), QStringLiteral("5")}));
    QTRY_VERIFY_WITH_TIMEOUT(!f->sim.frames().isEmpty(), 10000);
    waitForEarlierEvents();
    QCOMPARE(f->sim.frames(), QList<QByteArray>{"F95000\r"});
}

void TestTuningX11::arrowKeyOverADigit()
{
    setState(14074000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(movePointer(f->w->vfoLine(), 494, 52));
    QTRY_VERIFY_WITH_TIMEOUT(f->w->vfoLine()->underMouse(), 10000);
    QVERIFY(xDoTool({QStringLiteral("key"), QStringLiteral("Up")}));
    QTRY_VERIFY_WITH_TIMEOUT(!f->sim.frames().isEmpty(), 10000);
    waitForEarlierEvents();
    QCOMPARE(f->sim.frames(), QList<QByteArray>{"F14075000\r"});
}

void TestTuningX11::keyboardAlone_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<QByteArray>>("frames");

    // The frames are those of one wheel notch over the same digit (see wheelOverTheDigits).
    QTest::newRow("the cursor starts on the kilohertz") << QStringList{"Up"} << QList<QByteArray>{"F14075000\r"};
    QTest::newRow("Left twice: the hundreds of kilohertz")
        << QStringList{"Left", "Left", "Down"} << QList<QByteArray>{"F13974000\r"};
    QTest::newRow("Home, and Left stops there")
        << QStringList{"Home", "Left", "Left", "Up"} << QList<QByteArray>{"F24074000\r"};
    QTest::newRow("End, and Right stops there")
        << QStringList{"End", "Right", "Right", "Down"} << QList<QByteArray>{"F14073900\r"};
    QTest::newRow("Home then Right: the megahertz")
        << QStringList{"Home", "Right", "Down"} << QList<QByteArray>{"F13074000\r"};
    QTest::newRow("Page Up is the step's notch") << QStringList{"Prior"} << QList<QByteArray>{"F14079000\r"};
    QTest::newRow("Page Down is the step's notch") << QStringList{"Next"} << QList<QByteArray>{"F14069000\r"};
    QTest::newRow("keypad arrows") << QStringList{"KP_Home", "KP_Up"} << QList<QByteArray>{"F24074000\r"};
    QTest::newRow("Space on the frequency line selects the VFO")
        << QStringList{"space"} << QList<QByteArray>{"F14074000\r"};
    QTest::newRow("Tab to the memory line, Space selects memory mode")
        << QStringList{"Tab", "space"} << QList<QByteArray>{"M7\r"};
    QTest::newRow("Tab, Shift+Tab back to the frequency line, Enter")
        << QStringList{"Tab", "shift+Tab", "Return"} << QList<QByteArray>{"F14074000\r"};
    QTest::newRow("on the memory line Up tunes the channel's units")
        << QStringList{"Tab", "space", "Up"} << QList<QByteArray>{"M7\r", "M8\r"};
}

void TestTuningX11::keyboardAlone()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<QByteArray>, frames);

    EncoderMemory m = f->sim.memory();
    m.memoryNumber = 7;
    f->sim.setMemory(m);
    setState(14074000);
    if (QTest::currentTestFailed())
        return;
    // The pointer over the status line, away from both lines: only the keyboard tunes.
    // (xdotool's --sync waits for a move, so the pointer goes to a point where it is not yet.)
    const int x = QCursor::pos() == f->w->statusLine()->mapToGlobal(QPoint(20, 10)) ? 30 : 20;
    QVERIFY(movePointer(f->w->statusLine(), x, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!f->w->vfoLine()->underMouse() && !f->w->memoryLine()->underMouse(), 10000);
    // Each row starts where a new connection leaves the keyboard: on the frequency line, over the kilohertz.
    f->w->vfoLine()->setCursorZones(QList<int>(kVfoDigitZones.begin(), kVfoDigitZones.end()), 11);
    f->w->memoryLine()->setCursorZones(QList<int>(kMemoryDigitZones.begin(), kMemoryDigitZones.end()), 3);
    f->w->activateWindow();
    f->w->vfoLine()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(f->w->vfoLine()->hasFocus(), 10000);

    QVERIFY(xDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys));
    QTRY_VERIFY_WITH_TIMEOUT(f->sim.frames().size() >= frames.size(), 10000);
    // X delivers keys in order: once Home and then End have moved the focused line's cursor, every key
    // before them has been handled. Moving the cursor sends nothing.
    auto *focused = qobject_cast<DisplayLine *>(QApplication::focusWidget());
    QVERIFY(focused);
    QVERIFY(xDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QTRY_VERIFY_WITH_TIMEOUT(focused->cursorZone() == (focused == f->w->vfoLine() ? kVfoDigitZones.front() : 1), 10000);
    QVERIFY(xDoTool({QStringLiteral("key"), QStringLiteral("End")}));
    QTRY_VERIFY_WITH_TIMEOUT(focused->cursorZone() == (focused == f->w->vfoLine() ? kVfoDigitZones.back() : 3), 10000);
    // Moving the cursor and the focus sends nothing; each notch or click sends its one frame.
    QCOMPARE(f->sim.frames(), frames);
}

int main(int argc, char **argv)
{
    return execOnPrivateXServer<TestTuningX11>(argc, argv);
}

#include "tst_tuning_x11.moc"
