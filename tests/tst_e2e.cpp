// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's session from end to end on a private X server: Encoder, Connect from the keyboard, tuning
// with the wheel, the clicks and the double click on the two lines, Options, Poll Encoder, a rig-control
// client, and Encoder, Disconnect from the mouse. Input comes from xdotool through the X server; the checks
// read the frames on the simulated encoder's pty, its EEPROM file, the configuration file, the lines' texts
// and the pixels on the screen. A screenshot of the connected window is left in the build folder.
#include "awaitconnect.h"
#include "digitzones.h"
#include "displayline.h"
#include "rigserver.h"
#include "simwindow.h"
#include "xvfb.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace {

const QRgb kRed = qRgb(0xFF, 0x00, 0x00);
const QRgb kGrey = qRgb(0x80, 0x80, 0x80);

// The board as the operator left it: on the FT8 frequency of 20 m, channel 5 selected, a few band channels
// stored, channel 6 free.
EncoderSimulatorOptions board(const QString &eepromPath)
{
    EncoderSimulatorOptions o;
    o.eepromPath = eepromPath;
    EncoderMemory &m = o.memory;
    m.vfoFrequency = 14074000;
    m.memoryMode = false;
    m.memoryNumber = 5;
    const int32_t bands[] = {1840000, 3573000, 5357000, 7074000, 10136000, 7074000};
    for (int channel = 0; channel < 6; ++channel)
        m.channels[channel] = bands[channel];
    return o;
}

// The window as the X server shows it.
QImage screenImage(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// How many pixels of the label's area on the screen have exactly this colour.
int pixelsOfColour(const QImage &image, const QWidget *window, const QWidget *label, QRgb colour)
{
    const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

// The active line is drawn in red, the other in grey.
bool activeLineIs(QWidget *window, const QWidget *active, const QWidget *other)
{
    const QImage image = screenImage(window);
    return pixelsOfColour(image, window, active, kRed) > 0 && pixelsOfColour(image, window, active, kGrey) == 0 &&
           pixelsOfColour(image, window, other, kGrey) > 0 && pixelsOfColour(image, window, other, kRed) == 0;
}

// Why the red ink in an area of the screen is not a bracket opening to the right (or, mirrored, to the
// left) as high as the cell beside it: empty when it is one. A bracket is an upright on its outer side
// and strokes along its top and its bottom reaching to its inner side, with nothing on the inner side
// between them.
QString notABracket(const QImage &image, const QRect &area, bool opening, int cellTop, int cellBottom)
{
    QList<int> columns, rows;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixel(x, y) == kRed) {
                columns << x;
                rows << y;
            }
    if (columns.isEmpty())
        return QStringLiteral("no red ink");
    const int left = *std::min_element(columns.begin(), columns.end());
    const int right = *std::max_element(columns.begin(), columns.end());
    const int top = *std::min_element(rows.begin(), rows.end());
    const int bottom = *std::max_element(rows.begin(), rows.end());
    const auto red = [&](int x, int y) { return image.pixel(x, y) == kRed; };
    if (qAbs(top - cellTop) > 1 || qAbs(bottom - cellBottom) > 1)
        return QStringLiteral("rows %1 to %2, the cell's %3 to %4").arg(top).arg(bottom).arg(cellTop).arg(cellBottom);
    const int width = right - left + 1, height = bottom - top + 1;
    if (width * 3 > height * 2 || width * 4 < height)
        return QStringLiteral("%1 wide and %2 high").arg(width).arg(height);
    // The upright: the column of the outer third with the most red, red in most rows, above the middle and
    // below it.
    int uprightX = -1, upright = 0;
    for (int i = 0; i <= width / 3; ++i) {
        const int x = opening ? left + i : right - i;
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += red(x, y) ? 1 : 0;
        if (count > upright) {
            uprightX = x;
            upright = count;
        }
    }
    if (upright * 10 < height * 6 || !red(uprightX, top + height / 4) || !red(uprightX, bottom - height / 4))
        return QStringLiteral("an upright of %1 rows at x %2").arg(upright).arg(uprightX);
    // The strokes along the top and the bottom reach the inner side; between them the inner side is empty.
    const int innerX = opening ? right - 1 : left + 1;
    if (!red(innerX, top + 2) || !red(innerX, bottom - 2))
        return QStringLiteral("no stroke along the top or the bottom at x %1").arg(innerX);
    for (int y = top + height / 4; y <= bottom - height / 4; ++y)
        if (red(innerX, y))
            return QStringLiteral("ink on the open side at %1,%2").arg(innerX).arg(y);
    return QString();
}

// The middle of the character at index i of a 16-character line, below the Prog Step annunciator.
QPoint characterCentre(const DisplayLine *line, int i)
{
    const int zone = line->width() / kZonesPerLine;
    return {i * zone + zone / 2, line->height() - 5};
}

bool clickAt(const QWidget *over, QPoint at, int clicks = 1)
{
    return movePointer(over, at.x(), at.y()) &&
           xDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                    QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// Button 4 is one notch up, button 5 one notch down.
bool wheelNotchAt(const DisplayLine *line, int character, bool up)
{
    const QPoint at = characterCentre(line, character);
    return movePointer(line, at.x(), at.y()) &&
           xDoTool({QStringLiteral("click"), up ? QStringLiteral("4") : QStringLiteral("5")});
}

// Key strokes one after the other, in xdotool's names: "alt+e", "c".
bool typeKeys(const QStringList &keys)
{
    return xDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
public:
    explicit TestEndToEnd(const QString &noXServer) : m_noXServer(noXServer) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // One session, in order.
    void connectFromTheEncoderMenu();
    void displayFontIsAnLcdFace();
    void pollEncoderOffIsSaved();
    void screenshotOfTheConnectedWindow();
    void rigControlClientReadsTheFrequencyShown();
    void wheelOverTheMegahertzAndTheKilohertz();
    void clickOnTheMemoryLineSelectsMemoryMode();
    void wheelOverTheChannelUnits();
    void bracketsOfAnEmptyChannelAreDrawn();
    void clickOnTheVfoLineSelectsVfoMode();
    void doubleClickOnTheMemoryLineStoresTheVfo();
    void pollEncoderOnIsSavedAndPollingResumes();
    void disconnectFromTheEncoderMenu();

private:
    QString m_noXServer;
    QTemporaryDir m_dir;
    QString m_eepromPath;
    // Each step starts where the one before left the session: after a failure the rest cannot tell more.
    bool m_sessionBroken = false;
    std::unique_ptr<SimWindow> f;
};

void TestEndToEnd::initTestCase()
{
    if (!m_noXServer.isEmpty())
        QFAIL(qPrintable(m_noXServer));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    if (QStandardPaths::findExecutable(QStringLiteral("rigctl")).isEmpty())
        QFAIL("rigctl is not installed (tools/deps.sh installs libhamlib-utils)");
    QVERIFY(m_dir.isValid());
    m_eepromPath = m_dir.filePath(QStringLiteral("encoder.eeprom"));
    // The board's own restart time: the program waits its 1.5 s as it would for the real one.
    f = std::make_unique<SimWindow>(board(m_eepromPath));
    QVERIFY(QTest::qWaitForWindowExposed(f->w.get()));
    f->w->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(f->w->isActiveWindow(), 10000);
    // The port is known and polling is on, as after an earlier run: Connect asks nothing.
    ConfigValues config;
    config.serialPortName = f->sim.portPath();
    writeTestConfig(config);
    // A port of its own, so that other programs on this machine do not disturb the test or are disturbed.
    internals(f->session()).server().setPort(0);
}

void TestEndToEnd::init()
{
    if (m_sessionBroken)
        QSKIP("an earlier step of the session failed");
}

void TestEndToEnd::cleanup()
{
    const QList<ScriptedSeams::Box> &boxes = f->seams.boxes;
    m_sessionBroken = m_sessionBroken || QTest::currentTestFailed() || !boxes.isEmpty();
    // No step of the session may need a box or a dialog.
    QVERIFY2(boxes.isEmpty(),
             qPrintable(boxes.isEmpty() ? QString() : boxes.first().caption + ": " + boxes.first().text));
}

void TestEndToEnd::cleanupTestCase()
{
    f.reset();
}

void TestEndToEnd::connectFromTheEncoderMenu()
{
    MainWindow &w = *f->w;
    QVERIFY(typeKeys({QStringLiteral("alt+e"), QStringLiteral("c")}));
    // Disconnect can stop Connect at once; the identity shows when it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(w.menus().disconnectEncoder->isEnabled(), 15000);
    QVERIFY(awaitConnectEnd(f->session()));
    QVERIFY(w.menus().disconnectEncoder->isEnabled());
    QVERIFY(!w.menus().connectEncoder->isEnabled());
    QCOMPARE(f->sim.openings(), 1);
    QCOMPARE(w.statusLine()->text(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"));
    QCOMPARE(w.vfoLine()->text(), QStringLiteral("FREQ: 14.074,000"));
    QCOMPARE(w.memoryLine()->text(), QStringLiteral("M  5:  7.074,000"));
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.vfoLine(), w.memoryLine()), 10000);
    // Identification and status, then the poll every 300 ms.
    QTRY_VERIFY_WITH_TIMEOUT(f->sim.frames().size() >= 4, 10000);
    const QList<QByteArray> frames = f->sim.frames();
    QCOMPARE(frames.mid(0, 2), (QList<QByteArray>{"R\r", "S\r"}));
    QCOMPARE(frames.mid(2), QList<QByteArray>(frames.size() - 2, "S\r"));
}

void TestEndToEnd::displayFontIsAnLcdFace()
{
    // "Digital dream Fat" where the operator installed it, else the segment face the package depends on,
    // bold, nothing merged into it from another font.
    const QFont font = f->w->vfoLine()->drawnFont();
    const QFontInfo drawn(font);
    if (drawn.family() != QStringLiteral("Digital dream Fat")) {
        QCOMPARE(drawn.family(), QStringLiteral("DSEG14 Classic"));
        QVERIFY(drawn.bold());
        QCOMPARE(font.styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging);
    }
    QVERIFY(drawn.pixelSize() >= 40);
}

void TestEndToEnd::pollEncoderOffIsSaved()
{
    MainWindow &w = *f->w;
    QVERIFY(w.menus().poll->isChecked());
    QVERIFY(typeKeys({QStringLiteral("alt+o"), QStringLiteral("p")}));
    QTRY_VERIFY_WITH_TIMEOUT(readTestConfig().contains("PollEncoder=\"False\""), 10000);
    QVERIFY(!w.menus().poll->isChecked());
    QVERIFY(readTestConfig().contains("SerialPortName=\"" + f->sim.portPath() + '"'));
    f->sim.clearReceived();
}

void TestEndToEnd::screenshotOfTheConnectedWindow()
{
    MainWindow &w = *f->w;
    // Off the window, so that the annunciator is not shown.
    QVERIFY(movePointer(&w, w.width() + 50, w.height() + 50));
    QTRY_VERIFY_WITH_TIMEOUT(w.progStepAnnunciator()->isHidden(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.vfoLine(), w.memoryLine()), 10000);
    // With the keyboard on the frequency line: its focus frame and digit cursor are in the picture.
    w.activateWindow();
    w.vfoLine()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(w.vfoLine()->hasFocus(), 10000);
    QTest::qWait(0);
    const QImage shot = screenImage(&w);
    QCOMPARE(shot.size(), w.size() * w.devicePixelRatio());
    QVERIFY(QDir().mkpath(QStringLiteral(KV284_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(KV284_SCREENSHOT_DIR "/kv284control.png");
    QVERIFY(shot.save(path));
    QCOMPARE(QImage(path).size(), shot.size());
    qInfo("screenshot: %s", qPrintable(path));
}

void TestEndToEnd::rigControlClientReadsTheFrequencyShown()
{
    const quint16 port = internals(f->session()).server().serverPort();
    QVERIFY(port != 0);
    // The server answers on this thread: the client runs beside the event loop.
    QProcess rigctl;
    rigctl.start(QStringLiteral("rigctl"), {QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"),
                                            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("f")});
    QTRY_VERIFY_WITH_TIMEOUT(rigctl.state() == QProcess::NotRunning, 30000);
    QCOMPARE(rigctl.exitCode(), 0);
    QCOMPARE(rigctl.readAllStandardOutput().trimmed(), QByteArray("14074000"));
    QCOMPARE(f->w->vfoLine()->text(), QStringLiteral("FREQ: 14.074,000"));
    f->sim.clearReceived();
}

void TestEndToEnd::wheelOverTheMegahertzAndTheKilohertz()
{
    MainWindow &w = *f->w;
    QCOMPARE(w.vfoLine()->text(), QStringLiteral("FREQ: 14.074,000"));
    // "FREQ: 14.074,000": the megahertz units are character 7, the kilohertz units character 11.
    QVERIFY(wheelNotchAt(w.vfoLine(), 7, true));
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), QList<QByteArray>{"F15074000\r"}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.vfoLine()->text(), QStringLiteral("FREQ: 15.074,000"), 10000);
    f->sim.clearReceived();

    QVERIFY(wheelNotchAt(w.vfoLine(), 11, false));
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), QList<QByteArray>{"F15073000\r"}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.vfoLine()->text(), QStringLiteral("FREQ: 15.073,000"), 10000);
    QCOMPARE(f->sim.memory().vfoFrequency, 15073000);
    f->sim.clearReceived();
}

void TestEndToEnd::clickOnTheMemoryLineSelectsMemoryMode()
{
    MainWindow &w = *f->w;
    QVERIFY(clickAt(w.memoryLine(), characterCentre(w.memoryLine(), 10)));
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), QList<QByteArray>{"M5\r"}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.memoryLine(), w.vfoLine()), 10000);
    QCOMPARE(w.memoryLine()->text(), QStringLiteral("M  5:  7.074,000"));
    QVERIFY(f->sim.memory().memoryMode);
    f->sim.clearReceived();
}

void TestEndToEnd::wheelOverTheChannelUnits()
{
    MainWindow &w = *f->w;
    // "M  5:  7.074,000": the units of the channel number are character 3.
    QVERIFY(wheelNotchAt(w.memoryLine(), 3, true));
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), QList<QByteArray>{"M6\r"}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.memoryLine()->text(), QStringLiteral("M  6:  [NOT DEF]"), 10000);
    f->sim.clearReceived();
}

void TestEndToEnd::bracketsOfAnEmptyChannelAreDrawn()
{
    MainWindow &w = *f->w;
    const DisplayLine *line = w.memoryLine();
    QCOMPARE(line->text(), QStringLiteral("M  6:  [NOT DEF]"));
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.memoryLine(), w.vfoLine()), 10000);
    const QImage shot = screenImage(&w);
    QVERIFY(QDir().mkpath(QStringLiteral(KV284_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(KV284_SCREENSHOT_DIR "/kv284control-empty-channel.png");
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // The brackets are the line's own strokes in its colour, in the zones of "[" and "]", as high as the
    // "O", which reaches from the top of its cell to the bottom.
    const int zone = line->width() / kZonesPerLine;
    const QPoint origin = line->mapTo(&w, QPoint(0, 0));
    const auto zoneArea = [&](int i) { return QRect(origin.x() + i * zone + 1, origin.y(), zone - 1, line->height()); };
    int cellTop = INT_MAX, cellBottom = INT_MIN;
    const QRect o = zoneArea(9);
    for (int x = o.left(); x <= o.right(); ++x)
        for (int y = o.top(); y <= o.bottom(); ++y)
            if (shot.pixel(x, y) == kRed) {
                cellTop = std::min(cellTop, y);
                cellBottom = std::max(cellBottom, y);
            }
    QVERIFY2(cellTop < cellBottom, "no red O");
    const QString opening = notABracket(shot, zoneArea(7), true, cellTop, cellBottom);
    QVERIFY2(opening.isEmpty(), qPrintable(QStringLiteral("zone 7: ") + opening));
    const QString closing = notABracket(shot, zoneArea(15), false, cellTop, cellBottom);
    QVERIFY2(closing.isEmpty(), qPrintable(QStringLiteral("zone 15: ") + closing));
}

void TestEndToEnd::clickOnTheVfoLineSelectsVfoMode()
{
    MainWindow &w = *f->w;
    QVERIFY(clickAt(w.vfoLine(), characterCentre(w.vfoLine(), 2)));
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), QList<QByteArray>{"F15073000\r"}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.vfoLine(), w.memoryLine()), 10000);
    QCOMPARE(w.vfoLine()->text(), QStringLiteral("FREQ: 15.073,000"));
    QVERIFY(!f->sim.memory().memoryMode);
    f->sim.clearReceived();
}

void TestEndToEnd::doubleClickOnTheMemoryLineStoresTheVfo()
{
    MainWindow &w = *f->w;
    QVERIFY(!fileText(m_eepromPath).contains("006,"));
    QVERIFY(clickAt(w.memoryLine(), characterCentre(w.memoryLine(), 10), 2));
    // The first click of the two selects memory mode; the double click stores and selects the channel.
    QTRY_COMPARE_WITH_TIMEOUT(f->sim.frames(), (QList<QByteArray>{"M6\r", "W6\r", "M6\r"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.memoryLine()->text(), QStringLiteral("M  6: 15.073,000"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(activeLineIs(&w, w.memoryLine(), w.vfoLine()), 10000);
    QVERIFY(fileText(m_eepromPath).contains("\n006,15073000\n"));
    f->sim.clearReceived();
}

void TestEndToEnd::pollEncoderOnIsSavedAndPollingResumes()
{
    MainWindow &w = *f->w;
    QVERIFY(typeKeys({QStringLiteral("alt+o"), QStringLiteral("p")}));
    QTRY_VERIFY_WITH_TIMEOUT(readTestConfig().contains("PollEncoder=\"True\""), 10000);
    QVERIFY(w.menus().poll->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(f->sim.frames().size() >= 3, 10000);
    QCOMPARE(f->sim.frames().mid(0, 3), QList<QByteArray>(3, "S\r"));
}

void TestEndToEnd::disconnectFromTheEncoderMenu()
{
    MainWindow &w = *f->w;
    QMenuBar *bar = w.menuBar();
    QVERIFY(clickAt(bar, bar->actionGeometry(w.menus().encoder->menuAction()).center()));
    QTRY_VERIFY_WITH_TIMEOUT(w.menus().encoder->isVisible(), 10000);
    QVERIFY(clickAt(w.menus().encoder, w.menus().encoder->actionGeometry(w.menus().disconnectEncoder).center()));
    QTRY_VERIFY_WITH_TIMEOUT(w.menus().connectEncoder->isEnabled(), 10000);
    QVERIFY(f->sim.waitUntilClosed(std::chrono::seconds(10)));
    QVERIFY(!w.menus().disconnectEncoder->isEnabled());
    QVERIFY(!w.vfoLine()->isEnabled());
    QVERIFY(!w.memoryLine()->isEnabled());
    QCOMPARE(w.statusLine()->text(), QString());
    QCOMPARE(internals(f->session()).server().serverPort(), quint16(0));
}

int main(int argc, char **argv)
{
    return execOnPrivateXServer<TestEndToEnd>(argc, argv);
}

#include "tst_e2e.moc"
