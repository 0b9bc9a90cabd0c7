// SPDX-License-Identifier: GPL-3.0-or-later
// Tuning with real input through an X server: the pointer is moved and the wheel turned with xdotool on a
// private Xvfb, and the frames are read on the simulated encoder's pty.
#include "displayline.h"
#include "simwindow.h"
#include "xvfb.h"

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
    f->session().pollStatus();
    f->session().finishPendingPoll();
    QCOMPARE(f->session().radio().vfoFrequency, vfo);
    QCOMPARE(f->session().radio().memoryMode, 0);
    f->session().radio().activeStep = 5000;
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
    QCOMPARE(f->session().radio().vfoFrequency, frame.mid(1).chopped(1).toInt());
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

int main(int argc, char **argv)
{
    return ExecOnPrivateXServer<TestTuningX11>(argc, argv);
}

#include "tst_tuning_x11.moc"
