// SPDX-License-Identifier: GPL-3.0-or-later
// The manual and about windows: their text, how they are shown and hidden, and the licence link.
#include "aboutwindow.h"
#include "encodersession.h"
#include "mainwindow.h"
#include "manualwindow.h"
#include "scriptedseams.h"
#include "sessioninternals.h"
#include "stepdialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// One expected line of the manual. The indent is a number, so that a line with 32 or 33 leading
// blanks can be checked without counting them in a literal.
struct ManualLine {
    int leadingSpaces;
    const char *text;
};

// The manual as the operator's documents give it: blanks at the start of a line counted apart from the
// rest of the text.
const ManualLine kManual[] = {
    {0, "------------------------------------------------------------------------------"},
    {32, "KV284Control"},
    {32, "Version 1.2"},
    {0, "------------------------------------------------------------------------------"},
    {33, "USER MANUAL"},
    {0, "------------------------------------------------------------------------------"},
    {0, ""},
    {0, "BEWARE"},
    {0, "------"},
    {0, "This program is designed to connect with the \"Quelvan KV284 Encoder\"."},
    {0, ""},
    {0, "Quick Start"},
    {0, "-----------"},
    {0, "Before launching the program for the first time, install in the system the"},
    {0, "digital-dream-fat.ttf font supplied in the fonts folder. Then launch the"},
    {0, "program, configure the serial port where the Encoder is connected to."},
    {0, "The prefix /dev under Linux and \\\\.\\ under Windows are optional; if"},
    {0, "not present them will be automatically added. Then go to the Encoder"},
    {0, "menu and select Connect. The program should connect to the Encoder"},
    {0, "and start to run. If You want to disconnect the program from the Encoder,"},
    {0, "then click on Encoder->Disconnect."},
    {0, ""},
    {0, "Menu items"},
    {0, "----------"},
    {0, "File menu"},
    {2, "Backup  encoder channels to file...: saves the encoder memories to a file."},
    {2, "Restore encoder channels from file...: restores the memories saved in a file."},
    {2, "Exit: Exits program."},
    {0, ""},
    {0, "Encoder menu."},
    {2, "Connect: tries to connect to the encoder."},
    {2, "Disconnect: if connected, disconnect from the Encoder."},
    {0, ""},
    {0, "Options menu"},
    {2, "Serial Port...: selects the serial port to use."},
    {2, "TCP server address:port: set the hamlib server address and port."},
    {2, "Poll encoder: reads encoder status every 300 ms."},
    {2, "Use encoder configuration: program uses the VFO encoder configuration."},
    {2, "Set programmable step value: selects the programmable step value."},
    {2, "Numeric format: selects the USA or ITA format (xx,xxx.xxx or xx.xxx,xxx)."},
    {2, "Zero Suppression: sets not-significant zeros suppression ON/OFF."},
    {2, "LCD Backlight: sets encoder LCD backlight if supported by the display."},
    {2, "Blinking cursor:  sets encoder cursor blinking."},
    {2, "Save current options to encoder EEPROM: the name says all."},
    {2, "Init EEPROM: writes in EEPROM an empty data structure."},
    {0, ""},
    {0, "Help menu"},
    {2, "Manual: shows the text you are reading."},
    {2, "About: shows program info and license."},
    {0, ""},
    {0, "Using the program"},
    {0, "-----------------"},
    {0, "On the FREQ: line:"},
    {2, "Click: selects VFO mode and goes to the VFO frequency."},
    {2, "Double click: Copies current memory frequency to VFO and goes there."},
    {2, "Mouse wheel on frequency digits: changes that frequency digit."},
    {2, "Mouse wheel on space after ':': changes frequency by programmable step. "},
    {0, ""},
    {2, "When the mouse pointer is in the programmable step area, a \"Prog Step\""},
    {2, "annunciator is shown."},
    {0, ""},
    {0, "On the Mxxx: line:"},
    {2, "Click: selects memory mode and goes to the memory frequency."},
    {2, "Double click: Stores VFO frequency in the current memory and goes there."},
    {2, "Mouse wheel on memory digits: changes memory number and goes there."},
    {0, ""},
    {0, "Notes"},
    {0, "-----"},
    {0, "To modify the encoder options, first deselect \"Use encoder options\" in the"},
    {0, "Options menu, then configure the program according to the desired encoder"},
    {0, "behaviour, and finally select \"Save current option to encoder EEPROM\" in the"},
    {0, "\"Options\" menu."},
    {0, ""},
    {0, "The TCP server by default listens on localhost at port 4538. When some other"},
    {0, "application connects to the server a diamond-shaped indicator is shown and"},
    {0, "will be hidden again when all clients have disconnected."},
    {0, ""},
    {0, "At first start after an encoder power on/reset the program must wait the"},
    {0, "end of the encoder splash screen triggered by Arduino resetting when the"},
    {0, "serial port is opened for the first time. This will take about 1s, so a fixed"},
    {0, "delay of 1s is inserted before the program tries to communicate with"},
    {0, "the encoder."},
    {0, ""},
    {0, "If the encoder is in \"Waiting remote enable\" state, the serial interface is"},
    {0, "not yet active so no communication with the encoder is possible."},
};

// Counts the application's windows of type T, hidden ones included. qobject_cast gives null for
// other types, and each match adds one. Comparing the count before and after a command shows
// whether a second window was made.
template <typename T> int topLevelCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<T *>(w) != nullptr;
    return n;
}

} // namespace

// Tests the two help windows through a real MainWindow, whose ScriptedSeams record opened
// addresses and message boxes. init() builds and shows a new main window for each row, the tests
// trigger its menu actions and look at the windows it hands out, and cleanup() deletes it and
// checks that the small windows have gone too.
class TestHelpWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void createdHiddenInOrder();
    void manualText();
    void manualWindowLook();
    void aboutWindowLook();
    void showingTwiceBringsTheSameWindowToTheFront_data();
    void showingTwiceBringsTheSameWindowToTheFront();
    void okAndCloseBoxHide_data();
    void okAndCloseBoxHide();
    void licenceLinkOpensTheAddress();
    void browserFailureShowsInTheMainStatusLine();

private:
    // These three accessors return windows that belong to the main window, so the pointers end
    // with m_w.
    ManualWindow *manual() const { return m_w->manualWindow(); }
    AboutWindow *about() const { return m_w->aboutWindow(); }
    StepDialog *step() const { return m_w->stepDialog(); }

    // Passed by reference to the MainWindow constructor, so it is created before the main window
    // and deleted after it.
    ScriptedSeams *m_seams = nullptr;
    MainWindow *m_w = nullptr;
    // The small windows of the main window made in init, to see them go with it.
    QPointer<ManualWindow> m_manual;
    // A QPointer becomes null when its object is destroyed, which is what cleanup() looks for.
    QPointer<AboutWindow> m_about;
    QPointer<StepDialog> m_step;
};

void TestHelpWindows::init()
{
    m_seams = new ScriptedSeams;
    m_w = new MainWindow(*m_seams);
    m_manual = manual();
    m_about = about();
    m_step = step();
    m_w->show();
    // Waits until the window system really shows the window, so that the tests do not start on one
    // that is still opening.
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestHelpWindows::cleanup()
{
    // The main window goes first, while the seams it was given still exist.
    delete m_w;
    delete m_seams;
    // The windows go with the main window.
    QVERIFY(!m_manual && !m_about && !m_step);
}

void TestHelpWindows::createdHiddenInOrder()
{
    QVERIFY(about() && manual() && step());
    // Child windows stand in this list in the order they were created, so positions can stand for
    // creation order: about, manual, step.
    const QObjectList children = m_w->children();
    const qsizetype aboutAt = children.indexOf(about()), manualAt = children.indexOf(manual()),
                    stepAt = children.indexOf(step());
    // indexOf gives -1 for a missing child. With this check, the two comparisons below prove that
    // all three windows are in the list.
    QVERIFY(aboutAt >= 0);
    QVERIFY(aboutAt < manualAt);
    QVERIFY(manualAt < stepAt);
    for (QWidget *w :
         {static_cast<QWidget *>(about()), static_cast<QWidget *>(manual()), static_cast<QWidget *>(step())}) {
        // They have a parent but must still be windows of their own, not panels inside the main
        // window. On failure the object name tells which one is wrong.
        QVERIFY2(w->isWindow(), qPrintable(w->objectName()));
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
}

// Compares line by line instead of as one long string, so that a failure names the line and shows
// its text.
void TestHelpWindows::manualText()
{
    QStringList expected;
    // A count of 0 adds no blanks. With 32, the text starts in the thirty-third column.
    for (const ManualLine &line : kManual)
        expected << QString(line.leadingSpaces, QLatin1Char(' ')) + QString::fromLatin1(line.text);
    // Guards the table itself: a line dropped from or added to kManual by accident fails here and
    // not as a shifted comparison further on.
    QCOMPARE(expected.size(), 85);
    // split keeps empty parts, so blank lines hold their place and the indexes of both lists
    // agree.
    const QStringList shown = manual()->textView()->toPlainText().split(QLatin1Char('\n'));
    // The operator's manual first, as his documents give it; the channel table's section follows it.
    QVERIFY(shown.size() > expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(shown[i] == expected[i], qPrintable(QStringLiteral("line %1: [%2]").arg(i + 1).arg(shown[i])));
    // The added section begins with a blank line, then its heading and the underline. What follows
    // is not compared here.
    QCOMPARE(shown.mid(expected.size(), 3),
             (QStringList{QString(), QStringLiteral("The Channels window"), QStringLiteral("-------------------")}));
    // toPlainText also gives a newline for a soft line break. Equal counts show that each line is
    // a block of its own.
    QCOMPARE(manual()->textView()->document()->blockCount(), shown.size());
}

void TestHelpWindows::manualWindowLook()
{
    QCOMPARE(manual()->windowTitle(), QStringLiteral("Short usage summary"));
    QCOMPARE(manual()->size(), QSize(959, 348));
    QVERIFY(manual()->textView()->isReadOnly());
    // Typing into the text changes nothing.
    const QString before = manual()->textView()->toPlainText();
    // Opens the window through its menu action. The keys below are then sent straight to the text
    // view, so this part need not wait for activation.
    m_w->menus().manual->trigger();
    manual()->textView()->setFocus();
    QTest::keyClicks(manual()->textView(), QStringLiteral("xyz"));
    QTest::keyClick(manual()->textView(), Qt::Key_Delete);
    QCOMPARE(manual()->textView()->toPlainText(), before);
    // Lines must not be folded, or the indents and underlines of the manual would lose their
    // shape. A horizontal scroll bar appears when a line is too long.
    QCOMPARE(manual()->textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(manual()->textView()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(manual()->textView()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // 85 lines do not fit 348 pixels.
    QVERIFY(manual()->textView()->verticalScrollBar()->maximum() > 0);
    const QFont f = manual()->textView()->font();
    // QFont reports the family that was asked for, not the one the system found, so this holds on
    // a machine without that font. The same goes for fixedPitch() below.
    QCOMPARE(f.family(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(f.fixedPitch());
    QCOMPARE(f.pixelSize(), 16);
    QCOMPARE(manual()->okButton()->text(), QStringLiteral("OK"));
    QCOMPARE(manual()->okButton()->height(), 32);
    // QRect::bottom() is the last row inside the rectangle, hence the - 1. In a window 348 high,
    // the 32 pixel button covers rows 316 to 347.
    QCOMPARE(manual()->okButton()->geometry().bottom(), manual()->height() - 1);
    QCOMPARE(manual()->okButton()->width(), manual()->width());
    // The row after the text view is the first row of the button: 315 + 1 = 316, with no gap and
    // no overlap.
    QCOMPARE(manual()->textView()->geometry().bottom() + 1, manual()->okButton()->y());
}

void TestHelpWindows::aboutWindowLook()
{
    m_w->menus().about->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(about()));
    QCOMPARE(about()->windowTitle(), QStringLiteral("Info"));
    // 359 pixels wide, or as wide as the link needs to be read whole.
    QCOMPARE(about()->height(), 247);
    // The width of the link depends on the font in use, so it is measured and not written down. A
    // link of 300 pixels leaves the window at 359; one of 400 makes it 400.
    const int linkWidth = about()->licenceLink()->fontMetrics().horizontalAdvance(about()->licenceLink()->text());
    QCOMPARE(about()->width(), qMax(359, linkWidth));
    QCOMPARE(about()->textLabel()->text().split(QLatin1Char('\n')),
             QStringList({"Quelvan KV284 Encoder", "PC Control Program", "Version 1.2", "", "", "", "", "",
                          "For details see:"}));
    // Alignment is a set of flags. Testing this one bit leaves the vertical alignment free.
    QVERIFY(about()->textLabel()->alignment() & Qt::AlignHCenter);
    QVERIFY(about()->textLabel()->font().bold());
    QCOMPARE(about()->textLabel()->font().pixelSize(), 16);
    QCOMPARE(about()->licenceLink()->text(), QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"));
    QCOMPARE(about()->licenceLink()->height(), 23);
    QCOMPARE(about()->licenceLink()->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
    QVERIFY(about()->licenceLink()->font().underline());
    QVERIFY(about()->licenceLink()->font().bold());
    // The link begins directly under the label, so the two never share a row and a click belongs
    // to one of them.
    QCOMPARE(about()->licenceLink()->y(), about()->textLabel()->geometry().bottom() + 1);
    QCOMPARE(about()->okButton()->text(), QStringLiteral("OK"));
    QCOMPARE(about()->okButton()->height(), 33);
    QCOMPARE(about()->okButton()->geometry().bottom(), about()->height() - 1);
}

// The item is the object name of the menu action, by which the test finds it, and it also selects
// the window to expect.
void TestHelpWindows::showingTwiceBringsTheSameWindowToTheFront_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("manual") << "manual";
    QTest::newRow("about") << "about";
}

void TestHelpWindows::showingTwiceBringsTheSameWindowToTheFront()
{
    QFETCH(QString, item);
    QAction *action = m_w->findChild<QAction *>(item);
    QVERIFY(action);
    // The casts give both branches of the conditional a common type. Without them ManualWindow *
    // and AboutWindow * would not mix.
    QWidget *window = item == "manual" ? static_cast<QWidget *>(manual()) : static_cast<QWidget *>(about());
    // Becomes null if the window is destroyed, so the later check shows that it lived through both
    // commands.
    const QPointer<QWidget> first(window);
    const int manuals = topLevelCount<ManualWindow>(), abouts = topLevelCount<AboutWindow>();

    action->trigger();
    // Shown without a modal loop: the trigger has returned with the window open.
    QVERIFY(window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    // The window system activates a window some time after it is asked, so the test has to poll
    // here.
    QTRY_COMPARE(QApplication::activeWindow(), window);

    // Puts the main window in front first. Otherwise the second trigger would find the small
    // window already active and prove nothing.
    m_w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_w));
    action->trigger();
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QVERIFY(first);
    QCOMPARE(item == "manual" ? static_cast<QWidget *>(manual()) : static_cast<QWidget *>(about()), window);
    // The counts were taken before the first trigger, so neither command may have created another
    // window.
    QCOMPARE(topLevelCount<ManualWindow>(), manuals);
    QCOMPARE(topLevelCount<AboutWindow>(), abouts);
    // Both commands work connected or not.
    QVERIFY(!internals(m_w->session()).radio().connected);
}

// Two windows and two ways to close them. OK and the close box must have the same effect.
void TestHelpWindows::okAndCloseBoxHide_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("manual ok") << "manual" << false;
    QTest::newRow("manual close box") << "manual" << true;
    QTest::newRow("about ok") << "about" << false;
    QTest::newRow("about close box") << "about" << true;
}

void TestHelpWindows::okAndCloseBoxHide()
{
    QFETCH(QString, item);
    QFETCH(bool, byCloseBox);
    const bool isManual = item == "manual";
    QWidget *window = isManual ? static_cast<QWidget *>(manual()) : static_cast<QWidget *>(about());
    QPushButton *ok = isManual ? manual()->okButton() : about()->okButton();
    const QPointer<QWidget> guard(window);

    m_w->findChild<QAction *>(item)->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // close() sends the same close event as the box on the title bar, and it returns false if the
    // window refuses.
    if (byCloseBox)
        QVERIFY(window->close());
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // A window set to delete itself on closing would go at this point. Running the pending
    // deletions now lets the guard below notice it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    // Closing a small window must not take the main window with it.
    QVERIFY(m_w->isVisible());

    // The same window comes back.
    m_w->findChild<QAction *>(item)->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(isManual ? static_cast<QWidget *>(manual()) : static_cast<QWidget *>(about()), window);
}

void TestHelpWindows::licenceLinkOpensTheAddress()
{
    m_w->menus().about->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(about()));
    QTest::mouseClick(about()->licenceLink(), Qt::LeftButton);
    // Comparing the whole list checks the address and also that one click opens it once.
    QCOMPARE(m_seams->openedUrls, QList<QUrl>({QUrl(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"))}));
    QVERIFY(m_seams->boxes.isEmpty());
    // Success is silent: no message box and nothing in the status line.
    QVERIFY(m_w->session().statusText().isEmpty());
    // A click on the text below the link is no click on the link.
    QTest::mouseClick(about()->textLabel(), Qt::LeftButton);
    QCOMPARE(m_seams->openedUrls.size(), 1);
}

// A browser that cannot be started is reported in the main window's status line for a moment, not
// in a box that has to be closed.
void TestHelpWindows::browserFailureShowsInTheMainStatusLine()
{
    // Makes the scripted openUrl report failure. It has to be set before openLicence() is called.
    m_seams->openUrlSucceeds = false;
    m_w->menus().about->trigger();
    // Gives the status line a text to return to, without connecting to an encoder.
    internals(m_w->session()).statusLine().setRestingText(QStringLiteral("Found: Quelvan KV284 Encoder"));
    // Shown at once, for a second, then the text of the connection's state.
    about()->openLicence();
    QCOMPARE(m_w->session().statusText(), QStringLiteral("Failed to call default browser"));
    // The message stays about a second. The limit of five leaves room for a slow machine and ends
    // as soon as the text is back.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->session().statusText(), QStringLiteral("Found: Quelvan KV284 Encoder"), 5000);
    // The seam records the address even when it reports failure, so this shows a single attempt
    // with no retry.
    QCOMPARE(m_seams->openedUrls.size(), 1);
    QVERIFY(m_seams->boxes.isEmpty());
    QVERIFY(about()->isVisible());
}

QTEST_MAIN(TestHelpWindows)
#include "tst_helpwindows.moc"
