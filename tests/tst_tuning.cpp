// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse tuning against the simulated encoder: the wheel over each zone of the two lines and the Prog Step
// annunciator, the limits and wraps, the mode tests, the clicks and double clicks, a silent encoder, the arrow
// keys, Go to Frequency, and the drawing of the 16 characters into their zones.
#include "digitzones.h"
#include "displayformat.h"
#include "displayline.h"
#include "gotofrequencydialog.h"
#include "simwindow.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

constexpr int kDesignWidth = 703;
constexpr int32_t kChannelFrequency = 3550000;
const QString kSentinel = QStringLiteral("untouched");
const QColor kSentinelColor(Qt::blue);

// One wheel event of the given number of notches (negative: down) at x; true when a handler used it.
bool turnWheel(QWidget *target, int x, int y, int notches)
{
    const QPointF pos(x, y);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
    return e.isAccepted();
}

void sendMouse(QWidget *target, QEvent::Type type, int x, int y)
{
    const QPointF pos(x, y);
    const bool held = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    QMouseEvent e(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

void clickAt(QWidget *target, int x)
{
    sendMouse(target, QEvent::MouseButtonPress, x, 20);
    sendMouse(target, QEvent::MouseButtonRelease, x, 20);
}

// What the window system delivers for a double click: press, release, double-click press, release.
void doubleClickAt(QWidget *target, int x)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        sendMouse(target, type, x, 20);
}

// The label drawn on a transparent image.
QImage rendering(DisplayLine &label)
{
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Columns of an image where a pixel is set, or differs from the same pixel of the other image.
QList<int> inkColumns(const QImage &image, const QImage &other = QImage())
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (other.isNull() ? qAlpha(image.pixel(x, y)) != 0 : image.pixel(x, y) != other.pixel(x, y)) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

} // namespace

class TestTuning : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void wheel_data();
    void wheel();
    void annunciatorFollowsThePointer_data();
    void annunciatorFollowsThePointer();
    void clicksSelectTheMode_data();
    void clicksSelectTheMode();
    void vfoDoubleClickCopiesTheChannel_data();
    void vfoDoubleClickCopiesTheChannel();
    void memoryDoubleClickStoresTheVfo();
    void silentEncoderNotchesChangeTheQueuedFrame();
    void fastSpinOnASlowEncoder();
    void unreadableReplyEndsTheHandler();
    void arrowKeysAreWheelNotches_data();
    void arrowKeysAreWheelNotches();
    void goToFrequency_data();
    void goToFrequency();
    void digitOnTheLineStartsGoToFrequency();
    void charactersStayInTheirZones_data();
    void charactersStayInTheirZones();
    // Last: it leaves the window disconnected.
    void annunciatorHiddenAndInertWhenDisconnected();

private:
    // Puts the encoder into the given state and brings the window in step with one status exchange, as a
    // poll tick would; then sets the active step and forgets the frames so far.
    void setState(DisplayMode mode, int32_t vfo, int channel, int32_t channelFrequency, int32_t step);
    void setLineWidth(int width);
    // Sends one status request and checks that it is the only frame since the last clear: whatever a
    // handler wrote would have reached the encoder before it.
    void verifyNothingSent();
    QString vfoLine(int32_t frequency) const;
    QString memoryLine(int channel, int32_t frequency) const;

    std::unique_ptr<SimWindow> f;
};

void TestTuning::initTestCase()
{
    f = std::make_unique<SimWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(f->w.get()));
}

void TestTuning::cleanupTestCase()
{
    f.reset();
}

void TestTuning::init()
{
    f->sim.setFaults({});
    if (internals(f->session()).radio().connected)
        return;
    // Connected once and kept for the following tests; no poll, so that the frames are the handlers' own.
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f->connect(config));
}

void TestTuning::setState(DisplayMode mode, int32_t vfo, int channel, int32_t channelFrequency, int32_t step)
{
    // Whatever an earlier test queued has completed.
    QVERIFY(f->settle());
    EncoderMemory m = f->sim.memory();
    m.memoryMode = mode == DisplayMode::Memory;
    m.vfoFrequency = vfo;
    m.memoryNumber = channel;
    m.channels.fill(kChannelFrequency);
    m.channels[channel] = channelFrequency;
    f->sim.setMemory(m);
    internals(f->session()).pollStatus();
    QVERIFY(f->settle());
    RadioState &s = internals(f->session()).radio();
    QCOMPARE(s.displayMode, mode);
    QCOMPARE(s.vfoFrequency, vfo);
    QCOMPARE(s.memoryNumber, channel);
    s.activeStep = step;
    f->sim.clearReceived();
}

void TestTuning::setLineWidth(int width)
{
    MainWindow *w = f->w.get();
    if (w->vfoLine()->width() != width)
        w->resize(w->width() + width - w->vfoLine()->width(), w->height());
    QTRY_COMPARE(w->vfoLine()->width(), width);
    QCOMPARE(w->memoryLine()->width(), width);
}

void TestTuning::verifyNothingSent()
{
    internals(f->session()).pollStatus();
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), QList<QByteArray>{"S\r"});
}

QString TestTuning::vfoLine(int32_t frequency) const
{
    const RadioState &s = internals(f->session()).radio();
    return QString::fromLatin1(formatVfoLine(frequency, s.activeZeroSuppression, s.activeUsaFormat));
}

QString TestTuning::memoryLine(int channel, int32_t frequency) const
{
    const RadioState &s = internals(f->session()).radio();
    return QString::fromLatin1(formatMemoryLine(channel, frequency, s.activeZeroSuppression, s.activeUsaFormat));
}

void TestTuning::wheel_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("vfo");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("vfoAfter");
    QTest::addColumn<int>("channelAfter");

    using F = QList<QByteArray>;
    const int w = kDesignWidth; // zones of 43 pixels: zone k runs from 43k to 43k + 43
    const int f0 = 14074000;
    // The VFO line in VFO mode, at the middle of each zone.
    QTest::newRow("tens of megahertz up")
        << "vfo" << DisplayMode::Vfo << w << 279 << 1 << f0 << 12 << 5000 << F{"F24074000\r"} << 24074000 << 12;
    QTest::newRow("tens of megahertz down")
        << "vfo" << DisplayMode::Vfo << w << 279 << -1 << f0 << 12 << 5000 << F{"F4074000\r"} << 4074000 << 12;
    QTest::newRow("megahertz up") << "vfo" << DisplayMode::Vfo << w << 322 << 1 << f0 << 12 << 5000 << F{"F15074000\r"}
                                  << 15074000 << 12;
    QTest::newRow("hundreds of kilohertz up")
        << "vfo" << DisplayMode::Vfo << w << 408 << 1 << f0 << 12 << 5000 << F{"F14174000\r"} << 14174000 << 12;
    QTest::newRow("tens of kilohertz down")
        << "vfo" << DisplayMode::Vfo << w << 451 << -1 << f0 << 12 << 5000 << F{"F14064000\r"} << 14064000 << 12;
    QTest::newRow("kilohertz up") << "vfo" << DisplayMode::Vfo << w << 494 << 1 << f0 << 12 << 5000 << F{"F14075000\r"}
                                  << 14075000 << 12;
    QTest::newRow("kilohertz down") << "vfo" << DisplayMode::Vfo << w << 494 << -1 << f0 << 12 << 5000
                                    << F{"F14073000\r"} << 14073000 << 12;
    QTest::newRow("hundreds of hertz down")
        << "vfo" << DisplayMode::Vfo << w << 580 << -1 << f0 << 12 << 5000 << F{"F14073900\r"} << 14073900 << 12;
    // A flick's notches that come in one event: the first goes out, the others change the target of the one
    // behind it.
    QTest::newRow("three notches on the kilohertz") << "vfo" << DisplayMode::Vfo << w << 494 << 3 << f0 << 12 << 5000
                                                    << F{"F14075000\r", "F14077000\r"} << 14077000 << 12;
    QTest::newRow("step zone up adds the step")
        << "vfo" << DisplayMode::Vfo << w << 236 << 1 << f0 << 12 << 5000 << F{"F14079000\r"} << 14079000 << 12;
    QTest::newRow("step zone down subtracts the step")
        << "vfo" << DisplayMode::Vfo << w << 236 << -1 << f0 << 12 << 12500 << F{"F14061500\r"} << 14061500 << 12;
    // Zones that change nothing still send the frequency.
    QTest::newRow("label zone 0") << "vfo" << DisplayMode::Vfo << w << 21 << 1 << f0 << 12 << 5000 << F{"F14074000\r"}
                                  << f0 << 12;
    QTest::newRow("separator after the megahertz")
        << "vfo" << DisplayMode::Vfo << w << 365 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("separator after the kilohertz")
        << "vfo" << DisplayMode::Vfo << w << 537 << -1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("tens of hertz") << "vfo" << DisplayMode::Vfo << w << 623 << 1 << f0 << 12 << 5000 << F{"F14074000\r"}
                                   << f0 << 12;
    QTest::newRow("units of hertz") << "vfo" << DisplayMode::Vfo << w << 666 << -1 << f0 << 12 << 5000
                                    << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("right of the last zone")
        << "vfo" << DisplayMode::Vfo << w << 695 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("on the border of megahertz and tens")
        << "vfo" << DisplayMode::Vfo << w << 301 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("on the border of tens and kilohertz")
        << "vfo" << DisplayMode::Vfo << w << 473 << -1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("on the border after the step zone")
        << "vfo" << DisplayMode::Vfo << w << 258 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("at x 0") << "vfo" << DisplayMode::Vfo << w << 0 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0
                            << 12;
    // Limits, after every wheel event of the line.
    QTest::newRow("upper limit on the tens of megahertz")
        << "vfo" << DisplayMode::Vfo << w << 279 << 1 << 29999900 << 12 << 5000 << F{"F29999900\r"} << 29999900 << 12;
    QTest::newRow("upper limit on the kilohertz")
        << "vfo" << DisplayMode::Vfo << w << 494 << 1 << 29999500 << 12 << 5000 << F{"F29999900\r"} << 29999900 << 12;
    QTest::newRow("down from the upper limit")
        << "vfo" << DisplayMode::Vfo << w << 494 << -1 << 29999900 << 12 << 5000 << F{"F29998900\r"} << 29998900 << 12;
    QTest::newRow("lower limit on the hundreds of kilohertz")
        << "vfo" << DisplayMode::Vfo << w << 408 << -1 << 150000 << 12 << 5000 << F{"F100000\r"} << 100000 << 12;
    QTest::newRow("lower limit in the step zone")
        << "vfo" << DisplayMode::Vfo << w << 236 << -1 << 102000 << 12 << 5000 << F{"F100000\r"} << 100000 << 12;
    QTest::newRow("lower limit over a separator")
        << "vfo" << DisplayMode::Vfo << w << 365 << -1 << 95000 << 12 << 5000 << F{"F100000\r"} << 100000 << 12;
    QTest::newRow("upper limit over a separator")
        << "vfo" << DisplayMode::Vfo << w << 365 << 1 << 30004900 << 12 << 5000 << F{"F29999900\r"} << 29999900 << 12;
    QTest::newRow("no lower limit upwards")
        << "vfo" << DisplayMode::Vfo << w << 365 << 1 << 95000 << 12 << 5000 << F{"F95000\r"} << 95000 << 12;
    QTest::newRow("no upper limit downwards")
        << "vfo" << DisplayMode::Vfo << w << 365 << -1 << 30004900 << 12 << 5000 << F{"F30004900\r"} << 30004900 << 12;
    // The zones follow the width of the line: 903 pixels give zones of 56.
    QTest::newRow("widened: x 640 is the kilohertz")
        << "vfo" << DisplayMode::Vfo << 903 << 640 << 1 << f0 << 12 << 5000 << F{"F14075000\r"} << 14075000 << 12;
    QTest::newRow("widened: x 494 is a separator")
        << "vfo" << DisplayMode::Vfo << 903 << 494 << 1 << f0 << 12 << 5000 << F{"F14074000\r"} << f0 << 12;
    QTest::newRow("memory mode: VFO line sends nothing")
        << "vfo" << DisplayMode::Memory << w << 494 << 1 << f0 << 12 << 5000 << F{} << f0 << 12;

    // The memory line in memory mode.
    QTest::newRow("hundreds of the channel up")
        << "memory" << DisplayMode::Memory << w << 64 << 1 << f0 << 123 << 5000 << F{"M223\r"} << f0 << 223;
    QTest::newRow("tens of the channel down")
        << "memory" << DisplayMode::Memory << w << 107 << -1 << f0 << 123 << 5000 << F{"M113\r"} << f0 << 113;
    QTest::newRow("units of the channel up")
        << "memory" << DisplayMode::Memory << w << 150 << 1 << f0 << 123 << 5000 << F{"M124\r"} << f0 << 124;
    QTest::newRow("999 units up wraps to 0")
        << "memory" << DisplayMode::Memory << w << 150 << 1 << f0 << 999 << 5000 << F{"M0\r"} << f0 << 0;
    QTest::newRow("0 units down wraps to 999")
        << "memory" << DisplayMode::Memory << w << 150 << -1 << f0 << 0 << 5000 << F{"M999\r"} << f0 << 999;
    QTest::newRow("5 tens down wraps to 999")
        << "memory" << DisplayMode::Memory << w << 107 << -1 << f0 << 5 << 5000 << F{"M999\r"} << f0 << 999;
    QTest::newRow("950 hundreds up wraps to 0")
        << "memory" << DisplayMode::Memory << w << 64 << 1 << f0 << 950 << 5000 << F{"M0\r"} << f0 << 0;
    QTest::newRow("50 hundreds down wraps to 999")
        << "memory" << DisplayMode::Memory << w << 64 << -1 << f0 << 50 << 5000 << F{"M999\r"} << f0 << 999;
    QTest::newRow("999 units down") << "memory" << DisplayMode::Memory << w << 150 << -1 << f0 << 999 << 5000
                                    << F{"M998\r"} << f0 << 998;
    QTest::newRow("two notches across the wrap")
        << "memory" << DisplayMode::Memory << w << 150 << 2 << f0 << 998 << 5000 << F{"M999\r", "M0\r"} << f0 << 0;
    QTest::newRow("the M changes nothing")
        << "memory" << DisplayMode::Memory << w << 21 << 1 << f0 << 123 << 5000 << F{"M123\r"} << f0 << 123;
    QTest::newRow("the colon changes nothing")
        << "memory" << DisplayMode::Memory << w << 193 << -1 << f0 << 123 << 5000 << F{"M123\r"} << f0 << 123;
    QTest::newRow("the frequency changes nothing")
        << "memory" << DisplayMode::Memory << w << 494 << 1 << f0 << 123 << 5000 << F{"M123\r"} << f0 << 123;
    QTest::newRow("on the border of tens and units")
        << "memory" << DisplayMode::Memory << w << 129 << 1 << f0 << 123 << 5000 << F{"M123\r"} << f0 << 123;
    QTest::newRow("VFO mode: memory line sends nothing")
        << "memory" << DisplayMode::Vfo << w << 150 << 1 << f0 << 123 << 5000 << F{} << f0 << 123;

    // The annunciator: the step without limits, in either mode.
    QTest::newRow("annunciator down has no lower limit")
        << "annunciator" << DisplayMode::Vfo << w << 20 << -1 << 100000 << 12 << 5000 << F{"F95000\r"} << 95000 << 12;
    QTest::newRow("annunciator up has no upper limit") << "annunciator" << DisplayMode::Vfo << w << 20 << 1 << 29999900
                                                       << 12 << 5000 << F{"F30004900\r"} << 30004900 << 12;
    QTest::newRow("annunciator in memory mode") << "annunciator" << DisplayMode::Memory << w << 20 << 1 << f0 << 12
                                                << 12500 << F{"F14086500\r"} << 14086500 << 12;
}

void TestTuning::wheel()
{
    QFETCH(QString, line);
    QFETCH(DisplayMode, mode);
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, notches);
    QFETCH(int, vfo);
    QFETCH(int, channel);
    QFETCH(int, step);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, vfoAfter);
    QFETCH(int, channelAfter);

    MainWindow *w = f->w.get();
    setLineWidth(width);
    setState(mode, vfo, channel, kChannelFrequency, step);
    if (QTest::currentTestFailed())
        return;
    QWidget *target = line == "vfo"      ? static_cast<QWidget *>(w->vfoLine())
                      : line == "memory" ? static_cast<QWidget *>(w->memoryLine())
                                         : static_cast<QWidget *>(w->progStepAnnunciator());
    // A wheel event redraws only its own line, and no colours.
    for (DisplayLine *l : {w->vfoLine(), w->memoryLine()}) {
        l->setText(kSentinel);
        l->setFontColor(kSentinelColor);
    }

    const bool handled = turnWheel(target, x, 20, notches);
    QVERIFY(f->settle());

    QCOMPARE(handled, !frames.isEmpty());
    QCOMPARE(internals(w->session()).radio().vfoFrequency, vfoAfter);
    QCOMPARE(internals(w->session()).radio().memoryNumber, channelAfter);
    QCOMPARE(w->vfoLine()->fontColor(), kSentinelColor);
    QCOMPARE(w->memoryLine()->fontColor(), kSentinelColor);
    if (frames.isEmpty()) {
        QCOMPARE(w->vfoLine()->text(), kSentinel);
        QCOMPARE(w->memoryLine()->text(), kSentinel);
        verifyNothingSent();
        return;
    }
    QCOMPARE(f->sim.frames(), frames);
    if (line == "memory") {
        QCOMPARE(w->memoryLine()->text(), memoryLine(channelAfter, kChannelFrequency));
        QCOMPARE(w->vfoLine()->text(), kSentinel);
    } else {
        QCOMPARE(w->vfoLine()->text(), vfoLine(vfoAfter));
        QCOMPARE(w->memoryLine()->text(), kSentinel);
    }
}

void TestTuning::annunciatorFollowsThePointer_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("shownAfter");

    QTest::newRow("x 215 hides it") << "vfo" << DisplayMode::Vfo << 215 << true << false;
    QTest::newRow("x 216 shows it") << "vfo" << DisplayMode::Vfo << 216 << false << true;
    QTest::newRow("x 236 shows it") << "vfo" << DisplayMode::Vfo << 236 << false << true;
    QTest::newRow("x 257 shows it") << "vfo" << DisplayMode::Vfo << 257 << false << true;
    QTest::newRow("x 258 hides it") << "vfo" << DisplayMode::Vfo << 258 << true << false;
    QTest::newRow("memory mode keeps it shown") << "vfo" << DisplayMode::Memory << 100 << true << true;
    QTest::newRow("memory mode keeps it hidden") << "vfo" << DisplayMode::Memory << 236 << false << false;
    QTest::newRow("memory line hides it in VFO mode") << "memory" << DisplayMode::Vfo << 236 << true << false;
    QTest::newRow("memory line hides it in memory mode") << "memory" << DisplayMode::Memory << 236 << true << false;
}

void TestTuning::annunciatorFollowsThePointer()
{
    QFETCH(QString, line);
    QFETCH(DisplayMode, mode);
    QFETCH(int, x);
    QFETCH(bool, shownBefore);
    QFETCH(bool, shownAfter);

    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    internals(w->session()).radio().displayMode = mode;
    w->progStepAnnunciator()->setVisible(shownBefore);
    // Below the annunciator, where the line itself gets the pointer.
    sendMouse(line == "vfo" ? static_cast<QWidget *>(w->vfoLine()) : w->memoryLine(), QEvent::MouseMove, x, 52);
    QCOMPARE(w->progStepAnnunciator()->isVisible(), shownAfter);
    if (shownAfter)
        QCOMPARE(w->progStepAnnunciator()->geometry(), QRect(215, 8, 46, 38));
}

void TestTuning::clicksSelectTheMode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<DisplayMode>("modeAfter");

    QTest::newRow("VFO line in memory mode")
        << "vfo" << DisplayMode::Memory << QByteArray("F14074000\r") << DisplayMode::Vfo;
    QTest::newRow("VFO line in VFO mode") << "vfo" << DisplayMode::Vfo << QByteArray("F14074000\r") << DisplayMode::Vfo;
    QTest::newRow("memory line in VFO mode")
        << "memory" << DisplayMode::Vfo << QByteArray("M12\r") << DisplayMode::Memory;
    QTest::newRow("memory line in memory mode")
        << "memory" << DisplayMode::Memory << QByteArray("M12\r") << DisplayMode::Memory;
}

void TestTuning::clicksSelectTheMode()
{
    QFETCH(QString, line);
    QFETCH(DisplayMode, mode);
    QFETCH(QByteArray, frame);
    QFETCH(DisplayMode, modeAfter);

    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(mode, 14074000, 12, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    for (DisplayLine *l : {w->vfoLine(), w->memoryLine()})
        l->setText(kSentinel);

    clickAt(line == "vfo" ? w->vfoLine() : w->memoryLine(), 494);
    QVERIFY(f->settle());

    QCOMPARE(f->sim.frames(), QList<QByteArray>{frame});
    QCOMPARE(internals(w->session()).radio().displayMode, modeAfter);
    // Both lines redrawn, coloured by the mode.
    QCOMPARE(w->vfoLine()->text(), vfoLine(14074000));
    QCOMPARE(w->memoryLine()->text(), memoryLine(12, kChannelFrequency));
    const QColor red(0xFF, 0, 0), grey(0x80, 0x80, 0x80);
    QCOMPARE(w->vfoLine()->fontColor(), modeAfter == DisplayMode::Vfo ? red : grey);
    QCOMPARE(w->memoryLine()->fontColor(), modeAfter == DisplayMode::Vfo ? grey : red);
}

void TestTuning::vfoDoubleClickCopiesTheChannel_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("channelFrequency");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("vfoAfter");

    // The click's exchange comes first, then the double click's.
    QTest::newRow("stored channel") << "vfo" << 3550000 << QList<QByteArray>{"F14074000\r", "F3550000\r"} << 3550000;
    QTest::newRow("empty channel sends F-1")
        << "vfo" << int(EncoderMemory::kEmptyChannel) << QList<QByteArray>{"F14074000\r", "F-1\r"} << 14074000;
    // The annunciator has no click handler.
    QTest::newRow("on the annunciator") << "annunciator" << 3550000 << QList<QByteArray>{"F3550000\r"} << 3550000;
}

void TestTuning::vfoDoubleClickCopiesTheChannel()
{
    QFETCH(QString, target);
    QFETCH(int, channelFrequency);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, vfoAfter);

    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Memory, 14074000, 7, channelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(internals(w->session()).radio().memoryFrequency, channelFrequency);
    w->progStepAnnunciator()->show();

    doubleClickAt(target == "vfo" ? static_cast<QWidget *>(w->vfoLine()) : w->progStepAnnunciator(), 20);
    QVERIFY(f->settle());

    QCOMPARE(f->sim.frames(), frames);
    QCOMPARE(internals(w->session()).radio().vfoFrequency, vfoAfter);
    QCOMPARE(f->sim.memory().vfoFrequency, vfoAfter);
    // The encoder is in VFO mode after the first accepted "F"; the display follows its reply.
    QCOMPARE(internals(w->session()).radio().displayMode, DisplayMode::Vfo);
    QCOMPARE(w->vfoLine()->fontColor(), QColor(0xFF, 0, 0));
    QCOMPARE(w->vfoLine()->text(), vfoLine(vfoAfter));
    QCOMPARE(w->memoryLine()->text(), memoryLine(7, channelFrequency));
    w->progStepAnnunciator()->hide();
}

void TestTuning::memoryDoubleClickStoresTheVfo()
{
    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Vfo, 7100000, 12, EncoderMemory::kEmptyChannel, 5000);
    if (QTest::currentTestFailed())
        return;

    QElapsedTimer t;
    t.start();
    doubleClickAt(w->memoryLine(), 300);
    QVERIFY(f->settle());
    // The encoder is given its time to write the EEPROM before its answer is read.
    QVERIFY2(t.elapsed() >= 500, qPrintable(QString::number(t.elapsed())));

    // The click's "M", then "W", then an "M" whose answer is read and dropped.
    QCOMPARE(f->sim.frames(), QList<QByteArray>({"M12\r", "W12\r", "M12\r"}));
    QCOMPARE(f->sim.memory().channels[12], 7100000);
    QCOMPARE(internals(w->session()).radio().displayMode, DisplayMode::Memory);
    QCOMPARE(internals(w->session()).radio().memoryFrequency, 7100000);
    QCOMPARE(w->memoryLine()->text(), memoryLine(12, 7100000));
    QCOMPARE(w->memoryLine()->fontColor(), QColor(0xFF, 0, 0));
    QCOMPARE(w->vfoLine()->fontColor(), QColor(0x80, 0x80, 0x80));

    // Nothing is left queued: the next exchange reads its own answer, so a click on the VFO line right
    // after selects VFO mode and stays there (with the answer to "M" queued it would read memory mode).
    clickAt(w->vfoLine(), 300);
    QVERIFY(f->settle());
    QCOMPARE(internals(w->session()).radio().displayMode, DisplayMode::Vfo);
    QCOMPARE(w->vfoLine()->fontColor(), QColor(0xFF, 0, 0));
}

void TestTuning::silentEncoderNotchesChangeTheQueuedFrame()
{
    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Vfo, 14074000, 123, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    EncoderFaults silent;
    silent.silent = true;
    f->sim.setFaults(silent);

    // The first notch's frame waits for its reply; the notches after it change the target of the one frame
    // behind it. The state holds the latest target while its frame waits.
    QVERIFY(turnWheel(w->vfoLine(), 494, 20, 3));
    QCOMPARE(internals(w->session()).radio().vfoFrequency, 14077000);
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), QList<QByteArray>({"F14075000\r", "F14077000\r"}));
    // Neither was answered: the state and the line go back to what the encoder last said.
    QCOMPARE(internals(w->session()).radio().vfoFrequency, 14074000);
    QCOMPARE(w->vfoLine()->text(), vfoLine(14074000));

    f->sim.clearReceived();
    internals(w->session()).radio().displayMode = DisplayMode::Memory;
    QVERIFY(turnWheel(w->memoryLine(), 150, 20, -2));
    QCOMPARE(internals(w->session()).radio().memoryNumber, 121);
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), QList<QByteArray>({"M122\r", "M121\r"}));
    QCOMPARE(internals(w->session()).radio().memoryNumber, 123);
    QCOMPARE(w->memoryLine()->text(), memoryLine(123, kChannelFrequency));
}

void TestTuning::fastSpinOnASlowEncoder()
{
    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Vfo, 14074000, 12, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    // The encoder answers each frame 150 ms late; the hand turns ten notches, one every 20 ms.
    EncoderFaults slow;
    slow.replyDelayMs = 150;
    f->sim.setFaults(slow);
    for (int notch = 0; notch < 10; ++notch) {
        QVERIFY(turnWheel(w->vfoLine(), 494, 20, 1));
        QTest::qWait(20);
    }
    QVERIFY(f->settle());
    // One frame per reply, the last with the latest frequency: no notch is lost, none queues up.
    const QList<QByteArray> frames = f->sim.frames();
    QVERIFY2(frames.size() < 10, qPrintable(QString::number(frames.size())));
    QCOMPARE(frames.last(), QByteArray("F14084000\r"));
    QCOMPARE(internals(w->session()).radio().vfoFrequency, 14084000);
    QCOMPARE(w->vfoLine()->text(), vfoLine(14084000));

    // An encoder that answers at once keeps up with a hand that lets each notch's answer come: one frame per
    // notch, as the wheel table shows for each zone.
    f->sim.setFaults(EncoderFaults());
    f->sim.clearReceived();
    for (int notch = 0; notch < 3; ++notch) {
        QVERIFY(turnWheel(w->vfoLine(), 494, 20, -1));
        QVERIFY(f->settle());
    }
    QCOMPARE(f->sim.frames(), QList<QByteArray>({"F14083000\r", "F14082000\r", "F14081000\r"}));
}

void TestTuning::unreadableReplyEndsTheHandler()
{
    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Vfo, 14074000, 12, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    EncoderFaults faults;
    faults.malformedFrequency = true;
    f->sim.setFaults(faults);
    f->seams.boxes.clear();
    w->vfoLine()->setText(kSentinel);

    // The notch is taken; when its reply comes, the error report takes over and the line is not redrawn.
    QVERIFY(turnWheel(w->vfoLine(), 494, 20, 1));
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), QList<QByteArray>{"F14075000\r"});
    QTRY_COMPARE(f->seams.texts("error").size(), 1);
    QCOMPARE(w->vfoLine()->text(), kSentinel);
    QCOMPARE(internals(w->session()).radio().vfoFrequency, 14075000);
}

void TestTuning::arrowKeysAreWheelNotches_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("vfo");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("up over the kilohertz")
        << "vfo" << DisplayMode::Vfo << 494 << int(Qt::Key_Up) << 14074000 << QByteArray("F14075000\r");
    QTest::newRow("down over the hundreds of hertz")
        << "vfo" << DisplayMode::Vfo << 580 << int(Qt::Key_Down) << 14074000 << QByteArray("F14073900\r");
    QTest::newRow("down over the units of the channel")
        << "memory" << DisplayMode::Memory << 150 << int(Qt::Key_Down) << 14074000 << QByteArray("M122\r");
    // The step zone's own lower limit would give 100000; the annunciator has none.
    QTest::newRow("down over the annunciator")
        << "annunciator" << DisplayMode::Vfo << 236 << int(Qt::Key_Down) << 100000 << QByteArray("F95000\r");
    QTest::newRow("VFO line in memory mode")
        << "vfo" << DisplayMode::Memory << 494 << int(Qt::Key_Up) << 14074000 << QByteArray();
    QTest::newRow("pointer on the status line, no line focused")
        << "status" << DisplayMode::Vfo << 494 << int(Qt::Key_Up) << 14074000 << QByteArray();
    QTest::newRow("other keys do nothing")
        << "vfo" << DisplayMode::Vfo << 494 << int(Qt::Key_Right) << 14074000 << QByteArray();
}

void TestTuning::arrowKeysAreWheelNotches()
{
    QFETCH(QString, over);
    QFETCH(DisplayMode, mode);
    QFETCH(int, x);
    QFETCH(int, key);
    QFETCH(int, vfo);
    QFETCH(QByteArray, frame);

    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    setState(mode, vfo, 123, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;

    // The pointer comes from the status line, as the operator's hand would.
    QTest::mouseMove(w->statusLine(), QPoint(x, 10));
    if (over == "vfo") {
        QTest::mouseMove(w->vfoLine(), QPoint(x, 52));
    } else if (over == "memory") {
        QTest::mouseMove(w->memoryLine(), QPoint(x, 30));
    } else if (over == "annunciator") {
        QTest::mouseMove(w->vfoLine(), QPoint(x, 52));
        QTRY_VERIFY(w->progStepAnnunciator()->isVisible());
        QTest::mouseMove(w->vfoLine(), QPoint(x, 20));
        QTRY_VERIFY(w->progStepAnnunciator()->underMouse());
    }
    // Without the pointer over a line, Up and Down act on the focused line's cursor: here no line has it.
    if (over == "status") {
        if (QWidget *focused = w->focusWidget())
            focused->clearFocus();
    }
    // Through the window, as the window system delivers keys.
    QTest::keyClick(w->windowHandle(), Qt::Key(key));
    QVERIFY(f->settle());

    if (frame.isEmpty()) {
        verifyNothingSent();
    } else {
        QCOMPARE(f->sim.frames(), QList<QByteArray>{frame});
    }
    QTest::mouseMove(w->statusLine(), QPoint(x, 10));
    w->progStepAnnunciator()->hide();
}

void TestTuning::goToFrequency_data()
{
    QTest::addColumn<DisplayMode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<QByteArray>>("frames");

    QTest::newRow("VFO mode, with a unit") << DisplayMode::Vfo << "7.074 MHz" << QList<QByteArray>{"F7074000\r"};
    QTest::newRow("memory mode gives way to the VFO in the same frame")
        << DisplayMode::Memory << "7074k" << QList<QByteArray>{"F7074000\r"};
    QTest::newRow("as the line shows it") << DisplayMode::Vfo << "29.999,900" << QList<QByteArray>{"F29999900\r"};
    QTest::newRow("refused: above the range") << DisplayMode::Vfo << "30 MHz" << QList<QByteArray>{};
    QTest::newRow("refused: not a frequency") << DisplayMode::Memory << "seven" << QList<QByteArray>{};
}

void TestTuning::goToFrequency()
{
    QFETCH(DisplayMode, mode);
    QFETCH(QString, typed);
    QFETCH(QList<QByteArray>, frames);

    MainWindow *w = f->w.get();
    setState(mode, 14074000, 123, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w->menus().goToFrequency->isEnabled());
    QCOMPARE(w->menus().goToFrequency->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    w->menus().goToFrequency->trigger();
    GoToFrequencyDialog *dialog = w->goToFrequencyDialog();
    QVERIFY(dialog->isVisible());
    // The current frequency, selected: typing replaces it.
    QCOMPARE(dialog->frequencyEdit()->selectedText(), dialog->frequencyEdit()->text());
    QVERIFY(dialog->frequencyEdit()->text().contains(QLatin1String("074")));
    QTest::keyClicks(dialog->frequencyEdit(), typed);
    QCOMPARE(dialog->frequencyEdit()->text(), typed);
    QTest::keyClick(dialog->frequencyEdit(), Qt::Key_Return);

    if (frames.isEmpty()) {
        // The reason is shown, the dialog stays, nothing reaches the encoder.
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->reasonLabel()->text().isEmpty());
        dialog->reject();
        verifyNothingSent();
        QCOMPARE(internals(f->session()).radio().displayMode, mode);
        return;
    }
    QVERIFY(!dialog->isVisible());
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), frames);
    const RadioState &s = internals(f->session()).radio();
    QCOMPARE(s.displayMode, DisplayMode::Vfo);
    QCOMPARE(s.vfoFrequency, frames.first().mid(1).chopped(1).toInt());
    QCOMPARE(w->vfoLine()->text(), vfoLine(s.vfoFrequency));
    // The encoder followed: it is in VFO mode at the typed frequency.
    QCOMPARE(f->sim.memory().memoryMode, false);
    QCOMPARE(f->sim.memory().vfoFrequency, s.vfoFrequency);
}

void TestTuning::digitOnTheLineStartsGoToFrequency()
{
    MainWindow *w = f->w.get();
    setState(DisplayMode::Vfo, 14074000, 123, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseMove(w->statusLine(), QPoint(100, 10));
    w->vfoLine()->setFocus();
    QTest::keyClick(w->vfoLine(), Qt::Key_3);
    GoToFrequencyDialog *dialog = w->goToFrequencyDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->frequencyEdit()->text(), QStringLiteral("3"));
    QVERIFY(!dialog->frequencyEdit()->hasSelectedText());
    // The operator goes on typing: "3.5" is 3.5 MHz.
    QTest::keyClicks(dialog->frequencyEdit(), QStringLiteral(".5"));
    QTest::keyClick(dialog->frequencyEdit(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QVERIFY(f->settle());
    QCOMPARE(f->sim.frames(), QList<QByteArray>{"F3500000\r"});
    // A digit on the memory line opens nothing.
    f->sim.clearReceived();
    w->memoryLine()->setFocus();
    QTest::keyClick(w->memoryLine(), Qt::Key_3);
    QVERIFY(!dialog->isVisible());
    verifyNothingSent();
}

void TestTuning::annunciatorHiddenAndInertWhenDisconnected()
{
    MainWindow *w = f->w.get();
    setLineWidth(kDesignWidth);
    setState(DisplayMode::Vfo, 14074000, 12, kChannelFrequency, 5000);
    if (QTest::currentTestFailed())
        return;
    sendMouse(w->vfoLine(), QEvent::MouseMove, 236, 52);
    QVERIFY(w->progStepAnnunciator()->isVisible());

    w->session().disconnectEncoder();
    QVERIFY(w->progStepAnnunciator()->isHidden());
    QVERIFY(f->sim.waitUntilClosed(5s));
    f->sim.clearReceived();

    // Even if it were shown, its wheel would reach no port.
    w->progStepAnnunciator()->show();
    QVERIFY(!turnWheel(w->progStepAnnunciator(), 20, 20, 1));
    QVERIFY(!turnWheel(w->progStepAnnunciator(), 20, 20, -1));
    QCOMPARE(internals(w->session()).radio().vfoFrequency, 14074000);
    QVERIFY(f->sim.received().isEmpty());
    w->progStepAnnunciator()->hide();
    // Nor can a frequency be typed: the item is off and the lines take no keys.
    QVERIFY(!w->menus().goToFrequency->isEnabled());
    QVERIFY(!w->vfoLine()->isEnabled());
}

void TestTuning::charactersStayInTheirZones_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixelSize");

    QFont segment(QStringLiteral("DSEG14 Classic"));
    segment.setPixelSize(54);
    segment.setBold(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(54);
    mono.setBold(true);
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(54);
    sans.setBold(true);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(90);
    serif.setBold(true);
    serif.setItalic(true);

    // The size the drawn font has at least. At the design width the monospace face is drawn at its own size;
    // the segment face's cell, decimal point included, is a little wider than a zone at 54 pixels.
    QTest::newRow("segment face at the design width") << segment << kDesignWidth << 48;
    QTest::newRow("segment face narrowed") << segment << 320 << 1;
    QTest::newRow("segment face widened") << segment << 1400 << 54;
    QTest::newRow("monospace face at the design width") << mono << kDesignWidth << 54;
    QTest::newRow("monospace face narrowed") << mono << 320 << 1;
    QTest::newRow("monospace face widened") << mono << 1400 << 54;
    QTest::newRow("proportional font at the design width") << sans << kDesignWidth << 1;
    QTest::newRow("proportional font narrowed") << sans << 250 << 1;
    QTest::newRow("large italic font at the design width") << serif << kDesignWidth << 1;
}

void TestTuning::charactersStayInTheirZones()
{
    QFETCH(QFont, font);
    QFETCH(int, width);
    QFETCH(int, pixelSize);

    DisplayLine label;
    label.setFont(font);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.resize(width, 57);
    const int w = width / kZonesPerLine;
    const auto onBorder = [&](int x) { return x % w == 0 || x >= kZonesPerLine * w; };

    // A segment face's unlit cells, which every zone shows, stay off the borders too.
    label.setText(QString(kZonesPerLine, QLatin1Char(' ')));
    const QImage blank = rendering(label);
    for (int x : inkColumns(blank))
        QVERIFY2(!onBorder(x), qPrintable(QStringLiteral("unlit ink at x %1 on a border").arg(x)));

    // Every character the lines show, and a few wider ones; alternate zones are left blank so that ink in a
    // blank zone can only have spilled from a neighbour. A character's ink is what differs from the blank
    // line.
    for (const QChar c : QStringLiteral("0123456789FREQ:M[NOTDEF].,W@")) {
        for (int parity = 0; parity < 2; ++parity) {
            QString text;
            for (int i = 0; i < kZonesPerLine; ++i)
                text += i % 2 == parity ? c : QLatin1Char(' ');
            label.setText(text);
            const QImage drawn = rendering(label);
            for (int x : inkColumns(drawn)) {
                QVERIFY2(!onBorder(x), qPrintable(QStringLiteral("'%1' ink at x %2 on a border").arg(c).arg(x)));
            }
            QSet<int> inked;
            for (int x : inkColumns(drawn, blank)) {
                const QString where = QStringLiteral("'%1' ink at x %2").arg(c).arg(x);
                QVERIFY2((x / w) % 2 == parity, qPrintable(where + " in a blank zone"));
                inked << x / w;
            }
            QCOMPARE(inked.size(), kZonesPerLine / 2);
        }
    }
    const int drawnSize = QFontInfo(label.drawnFont()).pixelSize();
    QVERIFY2(drawnSize >= pixelSize && drawnSize <= QFontInfo(font).pixelSize(),
             qPrintable(QStringLiteral("drawn at %1 pixels").arg(drawnSize)));
}

QTEST_MAIN(TestTuning)
#include "tst_tuning.moc"
