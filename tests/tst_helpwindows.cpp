// The manual and about windows: their text, how they are shown and hidden, and the licence link.
#include "scriptedseams.h"
#include "uabout.h"
#include "uhelp.h"
#include "ukv284.h"
#include "upstep.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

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

template <typename T> int TopLevelCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<T *>(w) != nullptr;
    return n;
}

} // namespace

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
    ScriptedSeams *m_seams = nullptr;
    TFKV284 *m_w = nullptr;
};

void TestHelpWindows::init()
{
    m_seams = new ScriptedSeams;
    m_w = new TFKV284;
    CreateAuxiliaryWindows(m_w);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestHelpWindows::cleanup()
{
    delete m_w;
    delete m_seams;
    // The windows go with the main window.
    QVERIFY(!FMAN && !fabout && !FSTEP);
}

void TestHelpWindows::createdHiddenInOrder()
{
    QVERIFY(fabout && FMAN && FSTEP);
    const QObjectList children = m_w->children();
    const qsizetype about = children.indexOf(fabout), manual = children.indexOf(FMAN), step = children.indexOf(FSTEP);
    QVERIFY(about >= 0);
    QVERIFY(about < manual);
    QVERIFY(manual < step);
    for (QWidget *w : {static_cast<QWidget *>(fabout), static_cast<QWidget *>(FMAN), static_cast<QWidget *>(FSTEP)}) {
        QVERIFY2(w->isWindow(), qPrintable(w->objectName()));
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
}

void TestHelpWindows::manualText()
{
    QStringList expected;
    for (const ManualLine &line : kManual)
        expected << QString(line.leadingSpaces, QLatin1Char(' ')) + QString::fromLatin1(line.text);
    QCOMPARE(expected.size(), 85);
    const QStringList shown = FMAN->MHELP->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(shown[i] == expected[i], qPrintable(QStringLiteral("line %1: [%2]").arg(i + 1).arg(shown[i])));
    QCOMPARE(FMAN->MHELP->document()->blockCount(), 85);
}

void TestHelpWindows::manualWindowLook()
{
    QCOMPARE(FMAN->windowTitle(), QStringLiteral("Short usage summary"));
    QCOMPARE(FMAN->size(), QSize(959, 348));
    QVERIFY(FMAN->MHELP->isReadOnly());
    // Typing into the text changes nothing.
    const QString before = FMAN->MHELP->toPlainText();
    m_w->MMAN->trigger();
    FMAN->MHELP->setFocus();
    QTest::keyClicks(FMAN->MHELP, QStringLiteral("xyz"));
    QTest::keyClick(FMAN->MHELP, Qt::Key_Delete);
    QCOMPARE(FMAN->MHELP->toPlainText(), before);
    QCOMPARE(FMAN->MHELP->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(FMAN->MHELP->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(FMAN->MHELP->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // 85 lines do not fit 348 pixels.
    QVERIFY(FMAN->MHELP->verticalScrollBar()->maximum() > 0);
    const QFont f = FMAN->MHELP->font();
    QCOMPARE(f.family(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(f.fixedPitch());
    QCOMPARE(f.pixelSize(), 16);
    QCOMPARE(FMAN->BOK->text(), QStringLiteral("OK"));
    QCOMPARE(FMAN->BOK->height(), 32);
    QCOMPARE(FMAN->BOK->geometry().bottom(), FMAN->height() - 1);
    QCOMPARE(FMAN->BOK->width(), FMAN->width());
    QCOMPARE(FMAN->MHELP->geometry().bottom() + 1, FMAN->BOK->y());
}

void TestHelpWindows::aboutWindowLook()
{
    m_w->MABOUT->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(fabout));
    QCOMPARE(fabout->windowTitle(), QStringLiteral("Info"));
    // 359 pixels wide, or as wide as the link needs to be read whole.
    QCOMPARE(fabout->height(), 247);
    const int linkWidth = fabout->Label1->fontMetrics().horizontalAdvance(fabout->Label1->text());
    QCOMPARE(fabout->width(), qMax(359, linkWidth));
    QCOMPARE(fabout->LABOUT->text().split(QLatin1Char('\n')),
             QStringList({"Quelvan KV284 Encoder", "PC Control Program", "Version 1.2", "", "", "", "", "",
                          "For details see:"}));
    QVERIFY(fabout->LABOUT->alignment() & Qt::AlignHCenter);
    QVERIFY(fabout->LABOUT->font().bold());
    QCOMPARE(fabout->LABOUT->font().pixelSize(), 16);
    QCOMPARE(fabout->Label1->text(), QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"));
    QCOMPARE(fabout->Label1->height(), 23);
    QCOMPARE(fabout->Label1->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
    QVERIFY(fabout->Label1->font().underline());
    QVERIFY(fabout->Label1->font().bold());
    QCOMPARE(fabout->Label1->y(), fabout->LABOUT->geometry().bottom() + 1);
    QCOMPARE(fabout->BOK->text(), QStringLiteral("OK"));
    QCOMPARE(fabout->BOK->height(), 33);
    QCOMPARE(fabout->BOK->geometry().bottom(), fabout->height() - 1);
}

void TestHelpWindows::showingTwiceBringsTheSameWindowToTheFront_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("manual") << "MMAN";
    QTest::newRow("about") << "MABOUT";
}

void TestHelpWindows::showingTwiceBringsTheSameWindowToTheFront()
{
    QFETCH(QString, item);
    QAction *action = m_w->findChild<QAction *>(item);
    QVERIFY(action);
    QWidget *window = item == "MMAN" ? static_cast<QWidget *>(FMAN) : static_cast<QWidget *>(fabout);
    const QPointer<QWidget> first(window);
    const int manuals = TopLevelCount<TFMAN>(), abouts = TopLevelCount<Tfabout>();

    action->trigger();
    // Shown without a modal loop: the trigger has returned with the window open.
    QVERIFY(window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(QApplication::activeWindow(), window);

    m_w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_w));
    action->trigger();
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QVERIFY(first);
    QCOMPARE(item == "MMAN" ? static_cast<QWidget *>(FMAN) : static_cast<QWidget *>(fabout), window);
    QCOMPARE(TopLevelCount<TFMAN>(), manuals);
    QCOMPARE(TopLevelCount<Tfabout>(), abouts);
    // Both commands work connected or not.
    QVERIFY(!m_w->radio().Connected);
}

void TestHelpWindows::okAndCloseBoxHide_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("manual ok") << "MMAN" << false;
    QTest::newRow("manual close box") << "MMAN" << true;
    QTest::newRow("about ok") << "MABOUT" << false;
    QTest::newRow("about close box") << "MABOUT" << true;
}

void TestHelpWindows::okAndCloseBoxHide()
{
    QFETCH(QString, item);
    QFETCH(bool, byCloseBox);
    const bool manual = item == "MMAN";
    QWidget *window = manual ? static_cast<QWidget *>(FMAN) : static_cast<QWidget *>(fabout);
    QPushButton *ok = manual ? FMAN->BOK : fabout->BOK;
    const QPointer<QWidget> guard(window);

    m_w->findChild<QAction *>(item)->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (byCloseBox)
        QVERIFY(window->close());
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    QVERIFY(m_w->isVisible());

    // The same window comes back.
    m_w->findChild<QAction *>(item)->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(manual ? static_cast<QWidget *>(FMAN) : static_cast<QWidget *>(fabout), window);
}

void TestHelpWindows::licenceLinkOpensTheAddress()
{
    m_w->MABOUT->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(fabout));
    QTest::mouseClick(fabout->Label1, Qt::LeftButton);
    QCOMPARE(m_seams->openedUrls, QList<QUrl>({QUrl(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"))}));
    QVERIFY(m_seams->boxes.isEmpty());
    QVERIFY(m_w->statusText().isEmpty());
    // A click on the text below the link is no click on the link.
    QTest::mouseClick(fabout->LABOUT, Qt::LeftButton);
    QCOMPARE(m_seams->openedUrls.size(), 1);
}

void TestHelpWindows::browserFailureShowsInTheMainStatusLine()
{
    m_seams->openUrlSucceeds = false;
    m_w->MABOUT->trigger();
    m_w->setStatusText(QStringLiteral("Found: Quelvan KV284 Encoder"));
    // The timer runs in the one pass of event processing while the message is shown.
    QString shown;
    QTimer::singleShot(0, m_w, [&] { shown = m_w->statusText(); });
    fabout->Label1Click();
    QCOMPARE(shown, QStringLiteral("Failed to call default browser"));
    QCOMPARE(m_w->statusText(), QStringLiteral("Found: Quelvan KV284 Encoder"));
    QCOMPARE(m_seams->openedUrls.size(), 1);
    QVERIFY(m_seams->boxes.isEmpty());
    QVERIFY(fabout->isVisible());
}

QTEST_MAIN(TestHelpWindows)
#include "tst_helpwindows.moc"
