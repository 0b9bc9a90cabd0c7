// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "aboutwindow.h"
#include "channelbank.h"
#include "channeltransfer.h"
#include "channelwindow.h"
#include "clientindicator.h"
#include "connectiongate.h"
#include "digitzones.h"
#include "displayline.h"
#include "encodersession.h"
#include "gotofrequencydialog.h"
#include "lcdface.h"
#include "manualwindow.h"
#include "operatoractions.h"
#include "radiocontrol.h"
#include "radiodialog.h"
#include "serialportdialog.h"
#include "serveraddressdialog.h"
#include "spokentext.h"
#include "stepdialog.h"
#include "transferprogress.h"
#include "tuning.h"
#include "uiseams.h"
#include "windowplacement.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <functional>
#include <utility>

namespace {

// The client area at its first size. Two lines of 57 and the status line of 29 take 143 of the 151
// pixels, so 8 stay free between the memory line, which ends at 114, and the status line, which
// starts at 122. The menu bar's height comes on top of this in the constructor.
constexpr int kDesignWidth = 703;
constexpr int kDesignHeight = 151;
constexpr int kLineHeight = 57;
constexpr int kStatusHeight = 29;
// How long the status line tells that the licence link could not be opened.
constexpr int kBrowserFailureShownMs = 1000;

// Red marks the line of the current display mode and grey the other one; both lines turn grey when
// the encoder cannot be reached. Purple belongs to the programmable-step annunciator.
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);

QFont displayFont()
{
    // The operator installs "Digital dream Fat"; without it Debian's segment face keeps the LCD look, and
    // without that a bold fixed-pitch face.
    QFont f(QStringLiteral("Digital dream Fat"));
    // Qt takes the first of these families that is installed. The second has to be the very
    // constant that lcdFace compares the resolved family with; under another spelling the face
    // would count as an ordinary one and lose its unlit segments.
    f.setFamilies({QStringLiteral("Digital dream Fat"), kSegmentFaceFamily, QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    // In pixels rather than points, because the line's height is fixed in pixels too: 54 fits the
    // 57 of kLineHeight whatever the screen's resolution.
    f.setPixelSize(54);
    f.setBold(true);
    return f;
}

} // namespace

// The session is built in the initialiser list because createControls already takes its
// OperatorActions. The steps in the body build on each other: the menus' handlers and the
// session's signals need the controls, and setConnectedControls needs both the lines and the menu
// actions.
MainWindow::MainWindow(UiSeams &seams, QWidget *parent)
    : QMainWindow(parent), m_seams(seams), m_session(std::make_unique<EncoderSession>(seams))
{
    setWindowTitle(QStringLiteral("KV284Control"));
    createControls();
    createMenus();
    connectSession();
    // Comes after createMenus, since the menu bar's size hint depends on the menus it holds.
    resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
    // Runs before createWindows, so m_goToFrequencyDialog is still null here. The test for it in
    // setConnectedControls is therefore needed, and this first call never moves the keyboard
    // focus.
    setConnectedControls();
    createWindows();
}

// The session is a member and is destroyed after this body has run, when the slots of this class
// must no longer be called. Connections that go straight to child widgets, such as the lines'
// setText, are not cut by this; they may stay, because the base class deletes the children after
// the members are gone.
MainWindow::~MainWindow()
{
    // The session's last signals find no window to draw in.
    m_session->disconnect(this);
}

// Builds everything inside the client area without a layout manager: layoutControls sets the
// positions by hand, and where widgets overlap, the stacking order decides what is seen and what
// gets the mouse.
void MainWindow::createControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    m_client->setMinimumSize(1, 1);

    const QFont lcd = displayFont();
    m_vfoLine = new DisplayLine(m_client);
    m_vfoLine->setObjectName(QStringLiteral("vfoLine"));
    // The blanks are part of the placement. characterZones centres a text by its length and counts
    // blanks, so "FREQ:" alone would start at zone (16 - 5) / 2 = 5 and the label would jump once
    // a full line replaced it.
    m_vfoLine->setText(QStringLiteral(" FREQ:            "));
    m_memoryLine = new DisplayLine(m_client);
    m_memoryLine->setObjectName(QStringLiteral("memoryLine"));
    m_memoryLine->setText(QStringLiteral("M000:           "));
    for (DisplayLine *line : {m_vfoLine, m_memoryLine}) {
        line->setFont(lcd);
        line->setFontColor(kRed);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The three handlers are what a click, a double click and a notch do on this line. The double
    // clicks mirror each other: here the memory is copied to the VFO, on the memory line the VFO
    // is stored in the memory.
    connectLine(m_vfoLine, &OperatorActions::selectVfo, &OperatorActions::copyMemoryToVfo, &OperatorActions::tuneVfo);
    connectLine(m_memoryLine, &OperatorActions::selectMemory, &OperatorActions::storeVfoInMemory,
                &OperatorActions::tuneMemory);
    // From the keyboard: the cursor goes over the digits a notch can change and starts where each line's
    // table says (the frequency line's kilohertz, the memory line's channel units).
    m_vfoLine->setCursorZones(QList<int>(kVfoDigitZones.begin(), kVfoDigitZones.end()), cursorStartZone(kVfoDigits));
    m_memoryLine->setCursorZones(QList<int>(kMemoryDigitZones.begin(), kMemoryDigitZones.end()),
                                 cursorStartZone(kMemoryDigits));
    setTabOrder(m_vfoLine, m_memoryLine);
    // Page Up and Page Down are the Prog Step area's notches, which the VFO line offers in VFO mode only.
    connect(m_vfoLine, &DisplayLine::pageNotch, this, [this](bool up, bool *handled) {
        // The mode is tested first, so that in memory mode stepVfo is not even called. The flag is
        // raised only for a step that was taken and otherwise left as the sender set it, so the
        // sender can tell that the key was not used.
        if (m_session->radio().displayMode == DisplayMode::Vfo && m_session->actions().stepVfo(up))
            *handled = true;
    });
    // The typed text arrives as the dialog's starting text. The menu item passes an empty string
    // to the same method, which then shows the current frequency instead.
    connect(m_vfoLine, &DisplayLine::digitTyped, this, &MainWindow::showGoToFrequencyDialog);
    for (DisplayLine *line : {m_vfoLine, m_memoryLine})
        connect(line, &DisplayLine::cursorMoved, this, &MainWindow::describeLines);
    // These handlers use m_progStep, which is created further down. That works because they read
    // the member when the pointer moves, not when they are connected.
    connect(m_vfoLine, &DisplayLine::pointerMoved, this, &MainWindow::pointerOverVfoLine);
    // Without this the annunciator would stay on screen when the pointer goes from its area
    // straight down to the memory line, as the VFO line then gets no more moves.
    connect(m_memoryLine, &DisplayLine::pointerMoved, this, [this] { m_progStep->hide(); });

    m_statusLine = new QLabel(m_client);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    // Text from clients and from the encoder lands here: never rich text.
    m_statusLine->setTextFormat(Qt::PlainText);
    // In a client area lower than 143 pixels the status line lies over the foot of the memory
    // line. The filled background keeps the digits underneath from showing through its text.
    m_statusLine->setAutoFillBackground(true);
    QFont sans(QStringLiteral("Sans"));
    sans.setPixelSize(19);
    m_statusLine->setFont(sans);
    m_statusLine->setAccessibleDescription(tr("Status line"));

    m_progStep = new DisplayLine(m_client);
    m_progStep->setObjectName(QStringLiteral("progStepAnnunciator"));
    // With its line break this text gets no zones from characterZones, which returns an empty list
    // for it, so it is drawn whole and not spread over the digit cells.
    m_progStep->setText(QStringLiteral("Prog\nStep"));
    m_progStep->setAlignment(Qt::AlignCenter);
    m_progStep->setFontColor(kPurple);
    m_progStep->setAccessibleName(tr("Programmable step"));
    m_progStep->setAccessibleDescription(tr("A wheel notch here moves the VFO by the programmable step."));
    // Lies within the VFO line, from 8 to 46 of its 57 pixels in height. It is set once;
    // layoutControls does not touch it.
    m_progStep->setGeometry(215, 8, 46, 38);
    m_progStep->hide();
    // While it shows, the annunciator covers part of the VFO line and takes the mouse there. Qt
    // passes an unhandled mouse event on to the parent, not to the sibling below, so the line's
    // double click has to be connected here again. The wheel differs on purpose: it moves by the
    // programmable step and not by a digit.
    connect(m_progStep, &DisplayLine::doubleClicked, this, [this](int) { m_session->actions().copyMemoryToVfo(); });
    connect(m_progStep, &DisplayLine::wheelNotch, this, [this](int, bool up, bool *handled) {
        if (m_session->actions().stepVfo(up))
            *handled = true;
    });

    m_clientIndicator = new ClientIndicator(m_client);
    m_clientIndicator->setObjectName(QStringLiteral("clientIndicator"));
    m_clientIndicator->hide();

    // Both must lie above the lines and the status line they overlap. Raising them makes this
    // independent of the order in which the siblings are created.
    m_progStep->raise();
    m_clientIndicator->raise();
    layoutControls();
}

// Gives a line its mouse and its keyboard gestures from the same three actions, so that both ways
// do the same: activation from the keyboard runs the click action, and a cursor notch runs the
// wheel action with the cursor's zone in place of one worked out from the pointer.
void MainWindow::connectLine(DisplayLine *line, void (OperatorActions::*click)(),
                             void (OperatorActions::*doubleClick)(),
                             bool (OperatorActions::*wheel)(std::optional<int>, bool))
{
    // The handlers keep this bare pointer for as long as the line exists, so the session must go
    // on using the same OperatorActions object and must not replace it.
    OperatorActions *session = &m_session->actions();
    connect(line, &DisplayLine::clicked, this, [session, click](int) { (session->*click)(); });
    connect(line, &DisplayLine::doubleClicked, this, [session, doubleClick](int) { (session->*doubleClick)(); });
    connect(line, &DisplayLine::wheelNotch, this, [line, session, wheel](int x, bool up, bool *handled) {
        // The width is read at each notch, not when connecting, because the line is as wide as the
        // window and the same x falls in another zone after a resize.
        if ((session->*wheel)(tuningZone(x, line->width()), up))
            *handled = true;
    });
    connect(line, &DisplayLine::activated, this, [session, click] { (session->*click)(); });
    connect(line, &DisplayLine::cursorNotch, this, [session, wheel](int zone, bool up, bool *handled) {
        if ((session->*wheel)(zone, up))
            *handled = true;
    });
}

// The x is in the line's own coordinates and is judged against the line's current width. Outside
// VFO mode the method returns before it touches the annunciator, so moves over the line do not
// bring it up there.
void MainWindow::pointerOverVfoLine(int x)
{
    if (m_session->radio().displayMode != DisplayMode::Vfo)
        return;
    m_progStep->setVisible(inProgStepZone(x, m_vfoLine->width()));
}

// The handlers are connected now but run later, and they reach dialogs through members that
// createWindows fills afterwards. They must therefore capture this and not a copy of a dialog
// pointer, which would be null at this point.
void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    auto command = [this](QMenu *menu, const char *name, const QString &caption, std::function<void()> handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // Connected to triggered, which Qt emits when the operator chooses the item, and not to
        // toggled. This lets applyOptionMarks and the starting marks below call setChecked without
        // sending a command back to the session.
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return a;
    };
    // The group unmarks one item when the other is marked. It is a child of the menu and is
    // deleted with it.
    auto radioPair = [](QMenu *menu, QAction *first, QAction *second) {
        auto *group = new QActionGroup(menu);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (QAction *a : {first, second}) {
            a->setCheckable(true);
            group->addAction(a);
        }
    };
    // With a parent the result is a submenu and the bar is not used; with a null parent it is a
    // top-level menu. The menu's action gets the same object name, as it is a separate object and
    // the one that setConnectedControls enables and disables.
    auto menu = [](QMenu *parent, QMenuBar *bar, const char *name, const QString &caption) {
        QMenu *m = parent ? parent->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Handlers that capture this by reference refer to the session object itself, not to the local
    // name, so they remain valid after this method has returned.
    EncoderSession &s = *m_session;
    Menus &m = m_menus;

    m.file = menu(nullptr, bar, "fileMenu", tr("&File"));
    m.channels = command(m.file, "channels", tr("&Channels..."), [this] { showChannelWindow(); });
    m.file->addSeparator();
    m.backupChannels = command(m.file, "backupChannels", tr("&Backup encoder channels to file..."),
                               [&s] { s.channels().transfer().backup(); });
    m.restoreChannels = command(m.file, "restoreChannels", tr("&Restore encoder channels from file..."),
                                [&s] { s.channels().transfer().restore(); });
    m.file->addSeparator();
    m.exit = command(m.file, "exit", tr("Exit"), [&s] { s.exitProgram(); });

    m.encoder = menu(nullptr, bar, "encoderMenu", tr("&Encoder"));
    m.connectEncoder = command(m.encoder, "connectEncoder", tr("&Connect"), [&s] { s.connectEncoder(); });
    m.disconnectEncoder = command(m.encoder, "disconnectEncoder", tr("&Disconnect"), [&s] { s.disconnectEncoder(); });
    m.encoder->addSeparator();
    m.goToFrequency =
        command(m.encoder, "goToFrequency", tr("Go to &Frequency..."), [this] { showGoToFrequencyDialog(QString()); });
    // The shortcut belongs to the action, so it stops working whenever setConnectedControls
    // disables the menu item.
    m.goToFrequency->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

    m.options = menu(nullptr, bar, "optionsMenu", tr("&Options"));
    m.serialPort = command(m.options, "serialPort", tr("&Serial Port..."), [&s] { s.choosePort(); });
    m.serverAddress =
        command(m.options, "serverAddress", tr("TCP server address:port..."), [this] { showServerAddressDialog(); });
    m.radio = command(m.options, "radio", tr("&Radio..."), [this] { showBesideWindow(m_radioDialog, this); });
    m.options->addSeparator();
    // The two auto items have already moved their marks when their handlers run.
    m.poll = command(m.options, "poll", tr("&Poll Encoder"),
                     [this, &s] { s.actions().setPolling(m_menus.poll->isChecked()); });
    m.poll->setCheckable(true);
    m.poll->setChecked(true);
    // The handler reads the action through m_menus when it runs, because the pointer is assigned
    // only after command has returned and cannot be captured here.
    m.useEncoderConf = command(m.options, "useEncoderConf", tr("&Use encoder configuration"), [this, &s] {
        s.actions().setUseEncoderConfiguration(m_menus.useEncoderConf->isChecked());
    });
    m.useEncoderConf->setCheckable(true);
    m.useEncoderConf->setChecked(true);
    m.options->addSeparator();
    m.programmableStep = command(m.options, "programmableStep", tr("Set Programmable step value..."),
                                 [this] { showBesideWindow(m_stepDialog, this); });

    m.numberFormat = menu(m.options, bar, "numberFormat", tr("&Numeric format"));
    m.usaFormat = command(m.numberFormat, "usaFormat", tr("&USA"), [&s] { s.actions().setNumberFormat(true); });
    m.itaFormat = command(m.numberFormat, "itaFormat", tr("&ITA"), [&s] { s.actions().setNumberFormat(false); });
    radioPair(m.numberFormat, m.usaFormat, m.itaFormat);
    // A starting mark, shown until the session's first optionMarksChanged. It changes the menu
    // only and sends nothing.
    m.usaFormat->setChecked(true);

    m.zeroSuppression = menu(m.options, bar, "zeroSuppression", tr("&Zero suppression"));
    m.zeroSuppressionOn =
        command(m.zeroSuppression, "zeroSuppressionOn", tr("ON"), [&s] { s.actions().setZeroSuppression(true); });
    m.zeroSuppressionOff =
        command(m.zeroSuppression, "zeroSuppressionOff", tr("OFF"), [&s] { s.actions().setZeroSuppression(false); });
    radioPair(m.zeroSuppression, m.zeroSuppressionOn, m.zeroSuppressionOff);
    m.zeroSuppressionOn->setChecked(true);

    m.backlight = menu(m.options, bar, "backlight", tr("LCD Backlight"));
    m.backlightOff = command(m.backlight, "backlightOff", tr("OFF"), [&s] { s.actions().setBacklight(false); });
    m.backlightOn = command(m.backlight, "backlightOn", tr("ON"), [&s] { s.actions().setBacklight(true); });
    // Unlike the number format and the zero suppression, this pair and the cursor pair below get
    // no starting mark: neither item is marked until applyOptionMarks has run.
    radioPair(m.backlight, m.backlightOff, m.backlightOn);

    m.blinkingCursor = menu(m.options, bar, "blinkingCursor", tr("Blinking cursor"));
    m.blinkingCursorOn =
        command(m.blinkingCursor, "blinkingCursorOn", tr("ON"), [&s] { s.actions().setBlinkingCursor(true); });
    m.blinkingCursorOff =
        command(m.blinkingCursor, "blinkingCursorOff", tr("OFF"), [&s] { s.actions().setBlinkingCursor(false); });
    radioPair(m.blinkingCursor, m.blinkingCursorOn, m.blinkingCursorOff);

    m.saveOptionsToEeprom = command(m.options, "saveOptionsToEeprom", tr("Save current &options to encoder EEPROM"),
                                    [&s] { s.actions().saveOptionsToEeprom(); });
    m.options->addSeparator();
    m.initEeprom = command(m.options, "initEeprom", tr("&Init EEPROM"), [&s] { s.actions().eraseEeprom(); });
    m.options->addSeparator();

    m.help = menu(nullptr, bar, "helpMenu", tr("&Help"));
    m.manual = command(m.help, "manual", tr("&Manual"), [this] { showBesideWindow(m_manualWindow, this); });
    m.saveLinkTrace = command(m.help, "saveLinkTrace", tr("Save link &trace..."), [&s] { s.saveLinkTrace(); });
    m.about = command(m.help, "about", tr("&About"), [this] { showBesideWindow(m_aboutWindow, nullptr); });
}

void MainWindow::createWindows()
{
    m_serialPortDialog = new SerialPortDialog(this);
    // The session asks for a port through this callback and waits for the answer, since execDialog
    // returns only when the dialog has ended. The current name is put in first, so that the dialog
    // does not open with what was left from the last time.
    m_session->setPortAsker([this](const QByteArray &current) {
        m_serialPortDialog->setPortName(current);
        const int result = m_seams.execDialog(*m_serialPortDialog);
        PortChoice choice;
        // A dialog that could not be run (already open: exec() gives -1 at once) is no answer at all.
        choice.result = result == SerialPortDialog::Ok       ? PortChoice::Ok
                        : result == SerialPortDialog::Abort  ? PortChoice::Abort
                        : result == SerialPortDialog::Cancel ? PortChoice::Cancel
                                                             : PortChoice::Failed;
        // Filled in whatever the result was; the caller has to look at the result before it uses
        // the name.
        choice.name = m_serialPortDialog->portName().toUtf8();
        return choice;
    });

    // Children of the main window: they live as long as it does and never keep the program running after it
    // has been closed.
    m_aboutWindow = new AboutWindow(m_seams, this);
    connect(m_aboutWindow, &AboutWindow::browserFailed, this,
            [this] { m_session->showStatusFor(tr("Failed to call default browser"), kBrowserFailureShownMs); });
    m_manualWindow = new ManualWindow(this);

    m_serverAddressDialog = new ServerAddressDialog(this);
    // Both fields are filled from the session each time the dialog reports that it is shown, so
    // text that was typed and then abandoned does not come back.
    connect(m_serverAddressDialog, &ServerAddressDialog::shown, this, [this] {
        m_serverAddressDialog->setAddressText(m_session->serverAddressText());
        m_serverAddressDialog->setAllowListText(m_session->allowListText());
    });
    connect(m_serverAddressDialog, &ServerAddressDialog::addressChosen, this, &MainWindow::serverAddressChosen);
    // A host name is looked up in the background; the dialog closes or complains when the listen ends.
    connect(m_session.get(), &EncoderSession::addressListenFinished, this, [this](bool listening) {
        // Reads the flag and clears it in one step. A listen that ends without the dialog waiting
        // for it, or a second report after the first, neither closes the dialog nor marks its
        // field.
        if (!std::exchange(m_awaitingAddress, false))
            return;
        if (listening)
            m_serverAddressDialog->hide();
        else
            m_serverAddressDialog->markInvalid(true);
    });

    m_goToFrequencyDialog = new GoToFrequencyDialog(this);
    connect(m_goToFrequencyDialog, &GoToFrequencyDialog::frequencyChosen, this,
            [this](int32_t hz) { m_session->actions().goToFrequency(hz); });

    createRadioDialog();

    m_stepDialog = new StepDialog(m_seams, this);
    // The step is handed over through a callback and not returned, so the dialog must not count on
    // having it as soon as this handler ends.
    connect(m_stepDialog, &StepDialog::shown, this,
            [this] { m_session->actions().stepForDialog([this](int32_t step) { m_stepDialog->setStep(step); }); });
    connect(m_stepDialog, &StepDialog::stepChosen, this, &MainWindow::stepChosen);
}

// Creates the window on the first call and keeps it, so later calls show the same one with its
// contents. Raising and activating it matter when it is already open behind another window.
void MainWindow::showChannelWindow()
{
    // The table reads its labels file when it is first shown, not at every start of the program.
    if (!m_channelWindow)
        m_channelWindow = new ChannelWindow(*m_session, m_seams, this);
    showBesideWindow(m_channelWindow, this);
    m_channelWindow->raise();
    m_channelWindow->activateWindow();
}

void MainWindow::createRadioDialog()
{
    RadioControl &radio = m_session->radioControl();
    m_radioDialog = new RadioDialog(this);
    // The list of models is loaded once, on the first showing; the settings and the link's state
    // can change between showings and are read anew each time.
    connect(m_radioDialog, &RadioDialog::shown, this, [this, &radio] {
        if (!m_radioDialog->hasModels())
            m_radioDialog->setModels(radio.models());
        m_radioDialog->setSettings(radio.settings());
        m_radioDialog->setLinkStatus(radio.statusText(), radio.isOpen());
    });
    // An empty string from choose means that the settings were taken; any other text is the reason
    // and goes to the status line. Both handlers below hold their own copy of this lambda.
    const auto keep = [this, &radio](const RadioSettings &settings) {
        const QString error = radio.choose(settings);
        if (!error.isEmpty())
            m_session->setStatusText(error);
    };
    connect(m_radioDialog, &RadioDialog::settingsChosen, this, keep);
    connect(m_radioDialog, &RadioDialog::openRequested, this, [keep, &radio](const RadioSettings &settings) {
        // The settings are handed over before the radio is opened, so that opening uses what the
        // dialog shows and not the previous choice.
        keep(settings);
        radio.open();
    });
    connect(m_radioDialog, &RadioDialog::closeRequested, this, [&radio] { radio.close(); });
    connect(&radio, &RadioControl::statusTextChanged, this, &MainWindow::showRadioStatus);
    connect(&radio, &RadioControl::openChanged, this,
            [this, &radio](bool open) { m_radioDialog->setLinkStatus(radio.statusText(), open); });

    m_radioStatus = new QLabel(this);
    m_radioStatus->setObjectName(QStringLiteral("radioStatus"));
    m_radioStatus->setTextFormat(Qt::PlainText);
    m_radioStatus->setAccessibleName(tr("Radio"));
    m_networkExposure = new QLabel(this);
    m_networkExposure->setObjectName(QStringLiteral("networkExposure"));
    m_networkExposure->setTextFormat(Qt::PlainText);
    m_networkExposure->setAccessibleName(tr("Rig-control server"));
    m_networkExposure->hide();
    connect(m_session.get(), &EncoderSession::networkExposureChanged, this, [this](const QString &text) {
        m_networkExposure->setText(text);
        m_networkExposure->setVisible(!text.isEmpty());
        updateStatusBar();
    });
    statusBar()->setSizeGripEnabled(false);
    // The stretch of 1 gives the radio's text all the free width, while the network text, added
    // without a stretch, takes just what it needs.
    statusBar()->addPermanentWidget(m_radioStatus, 1);
    statusBar()->addPermanentWidget(m_networkExposure);
    statusBar()->hide();
}

void MainWindow::showRadioStatus(const QString &text)
{
    // The label must have its new text before updateStatusBar runs, because that method decides
    // from the texts of the two labels whether the bar is shown. The network text's handler keeps
    // the same order.
    m_radioStatus->setText(text);
    m_radioDialog->setLinkStatus(text, m_session->radioControl().isOpen());
    updateStatusBar();
}

void MainWindow::updateStatusBar()
{
    // The bar is there only while it has something to say; the window grows by it, so that the lines and
    // the status line keep their places.
    const bool wanted = !m_radioStatus->text().isEmpty() || !m_networkExposure->text().isEmpty();
    // A new text in a bar that is already showing ends here; without this test each change of text
    // would make the window grow again.
    if (wanted == statusBar()->isVisible())
        return;
    const int barHeight = statusBar()->sizeHint().height();
    statusBar()->setVisible(wanted);
    // Growing and shrinking use the same size hint, so they cancel out: with a bar of 22 pixels a
    // window 180 high goes to 202 and back to 180.
    resize(width(), height() + (wanted ? barHeight : -barHeight));
}

// Serves the menu item and a digit typed on the VFO line. The field is filled before the dialog is
// shown, and a call while it is open replaces what the field holds.
void MainWindow::showGoToFrequencyDialog(const QString &typed)
{
    // Only a connected encoder can follow: a digit typed on a disabled line never arrives, the menu item is off.
    if (!m_menus.goToFrequency->isEnabled())
        return;
    const RadioState &radio = m_session->radio();
    if (typed.isEmpty())
        m_goToFrequencyDialog->setFrequency(radio.vfoFrequency, radio.activeUsaFormat);
    else
        m_goToFrequencyDialog->startWithText(typed);
    m_goToFrequencyDialog->show();
    m_goToFrequencyDialog->raise();
    m_goToFrequencyDialog->activateWindow();
}

// The name carries the value in words and which line is active; the description carries the keys
// and the digit under the cursor. Everything is read from the session's state and the cursors, not
// from the lines' texts, so it can be called at any time once the lines exist.
void MainWindow::describeLines()
{
    // Qt raises a change event on every set, and a screen reader may speak each: only a change is set. The
    // poll redraws the lines three times a second.
    const auto describe = [](QWidget *line, const QString &name, const QString &description) {
        if (line->accessibleName() != name)
            line->setAccessibleName(name);
        if (line->accessibleDescription() != description)
            line->setAccessibleDescription(description);
    };
    const RadioState &radio = m_session->radio();
    const bool vfoActive = radio.displayMode == DisplayMode::Vfo;
    describe(m_vfoLine,
             radio.connected ? spokenVfoLine(radio.vfoFrequency, vfoActive) : tr("VFO, encoder not connected"),
             tr("Frequency line. Left and Right choose the digit (now the %1), Up and Down tune it, Page Up and Page "
                "Down move by the step, a typed digit opens Go to Frequency, Space selects the VFO.")
                 .arg(spokenVfoDigit(m_vfoLine->cursorZone())));
    describe(m_memoryLine,
             radio.connected ? spokenMemoryLine(radio.memoryNumber, radio.memoryFrequency, !vfoActive)
                             : tr("Memory, encoder not connected"),
             tr("Memory line. Left and Right choose the digit (now the %1), Up and Down change the channel, Space "
                "selects memory mode.")
                 .arg(spokenMemoryDigit(m_memoryLine->cursorZone())));
}

void MainWindow::showServerAddressDialog()
{
    m_serverAddressDialog->show();
    m_serverAddressDialog->raise();
    m_serverAddressDialog->activateWindow();
}

void MainWindow::serverAddressChosen(const QString &text, const QString &allowList)
{
    // A lookup may still be running from an earlier OK. Its result must not close the dialog or
    // mark the field for the text that has just been entered.
    m_awaitingAddress = false;
    // The list first: an address open to the network is asked about with the list that will guard it.
    const QString refused = m_session->chooseAllowList(allowList);
    // An empty string means that the list was accepted. Otherwise the method stops before
    // listenAt, and the dialog stays open with the list marked.
    if (!refused.isEmpty()) {
        m_serverAddressDialog->markAllowListInvalid(true);
        m_session->setStatusText(refused);
        return;
    }
    switch (m_session->listenAt(text)) {
    // Declined leaves the dialog open without a mark, as nothing is wrong with the text. Resolving
    // leaves it open too, until addressListenFinished brings the outcome.
    case ListenStart::Declined:
        break;
    case ListenStart::Listening:
        m_serverAddressDialog->hide();
        break;
    case ListenStart::Resolving:
        // Set only after listenAt has returned, so the session must report the end of a lookup
        // later, from the event loop. A report sent from inside listenAt would find the flag false
        // and be dropped.
        m_awaitingAddress = true;
        break;
    case ListenStart::InvalidSyntax:
    case ListenStart::InvalidPort:
    case ListenStart::Failed:
        m_serverAddressDialog->markInvalid(true);
        break;
    }
}

void MainWindow::stepChosen(int32_t step)
{
    // The dialog closes only when the step was accepted; otherwise it stays open with the
    // operator's entry.
    if (m_session->actions().setProgrammableStep(step))
        m_stepDialog->hide();
}

void MainWindow::connectSession()
{
    EncoderSession *s = m_session.get();
    connect(s, &EncoderSession::statusTextChanged, m_statusLine, &QLabel::setText);
    connect(s, &EncoderSession::vfoLineChanged, m_vfoLine, &QLabel::setText);
    connect(s, &EncoderSession::memoryLineChanged, m_memoryLine, &QLabel::setText);
    // A screen reader hears the lines as their values in words; a change of value is a change of name.
    connect(s, &EncoderSession::vfoLineChanged, this, &MainWindow::describeLines);
    connect(s, &EncoderSession::memoryLineChanged, this, &MainWindow::describeLines);
    connect(s, &EncoderSession::modeChanged, this, &MainWindow::showMode);
    connect(s, &EncoderSession::optionMarksChanged, this, &MainWindow::applyOptionMarks);
    connect(s, &EncoderSession::controlsChanged, this, [this] { setConnectedControls(); });
    connect(s, &EncoderSession::connectionStateChanged, this, [this] { setConnectedControls(); });
    connect(s, &EncoderSession::clientCountChanged, m_clientIndicator, &ClientIndicator::setClientCount);
    connect(s, &EncoderSession::serverErrorChanged, m_clientIndicator, &QWidget::setToolTip);
    // Only the loss is handled here. The active line gets its red back from showMode, when the
    // session next reports the mode.
    connect(s, &EncoderSession::encoderReachableChanged, this, [this](bool reachable) {
        // Lines of an encoder that is away keep their last values, drawn as inactive.
        if (!reachable) {
            m_vfoLine->setFontColor(kGrey);
            m_memoryLine->setFontColor(kGrey);
        }
    });
    connect(s, &EncoderSession::transferStarted, this, &MainWindow::transferStarted);
    // Uses m_transferProgress without a test, so the session must send transferStarted before any
    // report of progress or of the end.
    connect(s, &EncoderSession::transferAdvanced, this, [this](int done) { m_transferProgress->setDone(done); });
    connect(s, &EncoderSession::transferFinished, this, [this] { m_transferProgress->finish(); });
}

void MainWindow::transferStarted(int total)
{
    // Made at the first transfer and used again for later ones. Connecting inside this branch
    // keeps one cancel from being delivered several times after several transfers.
    if (!m_transferProgress) {
        m_transferProgress = new TransferProgress(m_statusLine, m_clientIndicator);
        connect(m_transferProgress, &TransferProgress::cancelRequested, this,
                [this] { m_session->channels().transfer().requestStop(); });
    }
    m_transferProgress->start(total);
}

// At the first size of 703 by 151 the lines start at 0 and 57 and the status line at 151 - 29 =
// 122; the indicator takes x 680 to 697 on it. A higher window widens only the gap above the
// status line, and a wider one stretches the lines and with them their zones.
void MainWindow::layoutControls()
{
    const int w = m_client->width();
    const int h = m_client->height();
    m_vfoLine->setGeometry(0, 0, w, kLineHeight);
    m_memoryLine->setGeometry(0, kLineHeight, w, kLineHeight);
    m_statusLine->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    // The indicator keeps its x and follows the status line's top.
    m_clientIndicator->setGeometry(680, m_statusLine->y(), 17, 27);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutControls();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A transfer finishes its channel and then ends the program as Exit does; unwritten channel changes are
    // asked about first.
    if (!m_session->mayEnd()) {
        // Ignoring the event is what keeps the window open; the return also skips the base class's
        // handling of the close.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::setConnectedControls()
{
    // What is offered follows the connection's state, read from the session's one table of state by request.
    const Menus &m = m_menus;
    // Returns the session's answer as well as applying it, so that the lines and the annunciator
    // below follow the same answer as the Go to Frequency item.
    const auto offer = [this](Request request, std::initializer_list<QAction *> actions) {
        const bool on = m_session->allowed(request);
        for (QAction *a : actions)
            a->setEnabled(on);
        return on;
    };
    const bool gestures = offer(Request::Gesture, {m.goToFrequency});
    for (QWidget *w : {static_cast<QWidget *>(m_vfoLine), static_cast<QWidget *>(m_memoryLine)})
        w->setEnabled(gestures);
    // Disabling a submenu's action closes off the whole submenu, so the items in it need no calls
    // of their own.
    offer(Request::EncoderOption,
          {m.poll, m.useEncoderConf, m.programmableStep, m.numberFormat->menuAction(), m.zeroSuppression->menuAction(),
           m.backlight->menuAction(), m.blinkingCursor->menuAction()});
    offer(Request::EepromCommand, {m.saveOptionsToEeprom, m.initEeprom});
    offer(Request::Transfer, {m.backupChannels, m.restoreChannels});
    offer(Request::Connect, {m.connectEncoder});
    offer(Request::Disconnect, {m.disconnectEncoder});
    offer(Request::ChoosePort, {m.serialPort});
    offer(Request::ChooseRadio, {m.radio});
    // The annunciator is not disabled with the lines; it goes with them.
    if (!gestures)
        m_progStep->hide();
    // The keyboard starts on the frequency line when the encoder comes.
    if (gestures && m_goToFrequencyDialog && !m_goToFrequencyDialog->isVisible() &&
        (!focusWidget() || !focusWidget()->isEnabled()))
        m_vfoLine->setFocus(Qt::OtherFocusReason);
    // The session's connected flag decides whether the names tell values or "not connected", so
    // they are renewed with every change of state, even when no line text has changed.
    describeLines();
}

// Makes the menu show what the session holds. Both items of a pair are set from one flag: with
// usaFormat false, USA loses its mark and ITA gets it.
void MainWindow::applyOptionMarks(const OptionMarks &marks)
{
    const Menus &m = m_menus;
    m.zeroSuppressionOff->setChecked(!marks.zeroSuppression);
    m.zeroSuppressionOn->setChecked(marks.zeroSuppression);
    m.itaFormat->setChecked(!marks.usaFormat);
    m.usaFormat->setChecked(marks.usaFormat);
    m.backlightOff->setChecked(!marks.backlight);
    m.backlightOn->setChecked(marks.backlight);
    m.useEncoderConf->setChecked(marks.useEncoderConf);
    m.poll->setChecked(marks.poll);
    m.blinkingCursorOn->setChecked(marks.blinkingCursor);
    m.blinkingCursorOff->setChecked(!marks.blinkingCursor);
}

// Exactly one line is red afterwards, as any mode other than VFO counts as memory mode. This also
// ends the grey that both lines were given when the encoder was away.
void MainWindow::showMode(DisplayMode mode)
{
    m_vfoLine->setFontColor(mode == DisplayMode::Vfo ? kRed : kGrey);
    m_memoryLine->setFontColor(mode == DisplayMode::Vfo ? kGrey : kRed);
    describeLines();
}
