/*
 * Builds the main window and joins its display lines, menus, poll timer and rig-control server to
 * the handlers of TFKV284. The signals connected here reach their handlers through Guarded(),
 * which passes a std::exception to ReportError(), and that may end in MEXITClick(). m_radio is the
 * shared state: menu marks, line colours and the formatted display texts are drawn from it, so a
 * change to it shows only when the matching update method is called. SetConnectedState() decides
 * which controls can be used.
 */
#include "ukv284.h"

#include "displayformat.h"
#include "lcdlabel.h"
#include "netindicator.h"
#include "rigserver.h"
#include "seams.h"
#include "userial.h"

#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <exception>
#include <thread>

// Set by the constructor and cleared by the destructor, so it is null while no window exists;
// KV284Application::notify() tests it before reporting.
TFKV284 *FKV284 = nullptr;

namespace {

constexpr int kDesignWidth = 703;
constexpr int kDesignHeight = 151;
constexpr int kLineHeight = 57;
constexpr int kStatusHeight = 29;

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);

QFont DisplayFont()
{
    // The operator installs "Digital dream Fat"; without it a bold fixed-pitch face keeps the LCD look.
    QFont f(QStringLiteral("Digital dream Fat"));
    f.setFamilies({QStringLiteral("Digital dream Fat"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    // In pixels, not points, because the lines have a fixed height of 57 pixels: a size in points
    // would grow with the screen's resolution and be cut off.
    f.setPixelSize(54);
    f.setBold(true);
    return f;
}

} // namespace

// The order counts: SetConnectedState() touches both the controls and the menu actions, resizing
// needs the children that layoutControls() places, and FormCreate() comes last, when timer and
// server exist.
TFKV284::TFKV284(QWidget *parent) : QMainWindow(parent)
{
    FKV284 = this;
    setWindowTitle(QStringLiteral("KV284Control"));
    createControls();
    createMenus();

    TPOLL = new QTimer(this);
    TPOLL->setObjectName(QStringLiteral("TPOLL"));
    TPOLL->setInterval(300);
    connect(TPOLL, &QTimer::timeout, this, [this] { Guarded([this] { TPOLLTimer(); }); });

    KV284Server = new RigServer(this);
    KV284Server->setObjectName(QStringLiteral("KV284Server"));
    // The inner lambdas capture by reference, the arguments included. That holds only because
    // Guarded() calls them before it returns; it must not be made to store or postpone a handler.
    connect(KV284Server, &RigServer::clientAccepted, this,
            [this](QTcpSocket *c) { Guarded([&] { KV284ServerAccept(c); }); });
    connect(KV284Server, &RigServer::clientDisconnected, this,
            [this](QTcpSocket *c) { Guarded([&] { KV284ServerDisconnect(c); }); });
    connect(KV284Server, &RigServer::errorOccurred, this,
            [this](const QString &text) { Guarded([&] { KV284ServerError(text); }); });
    connect(KV284Server, &RigServer::clientsDropped, this, [this] { Guarded([this] { serverClientsDropped(); }); });
    connect(KV284Server, &RigServer::listenFinished, this,
            [this](bool listening) { Guarded([&] { serverListenFinished(listening); }); });
    connect(KV284Server, &RigServer::messageReceived, this,
            [this](QTcpSocket *c, const QByteArray &m) { Guarded([&] { KV284ServerReceive(c, m); }); });

    // The menu bar's height is added so that the client area keeps its 703 by 151. createMenus()
    // has run by now, so the hint counts the entries.
    resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
    SetConnectedState(false);
    FormCreate();
}

TFKV284::~TFKV284()
{
    if (FKV284 == this)
        FKV284 = nullptr;
}

void TFKV284::FormCreate()
{
    FSERIAL = new TFSERIAL(this);
}

void TFKV284::createControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    // There is no layout manager in here: layoutControls() places the children by hand, and this
    // minimum does not hold the window to their size.
    m_client->setMinimumSize(1, 1);

    const QFont lcd = DisplayFont();
    LVFO = new LcdLabel(m_client);
    LVFO->setObjectName(QStringLiteral("LVFO"));
    LVFO->setText(QStringLiteral(" FREQ:            "));
    LMEM = new LcdLabel(m_client);
    LMEM->setObjectName(QStringLiteral("LMEM"));
    LMEM->setText(QStringLiteral("M000:           "));
    for (LcdLabel *line : {LVFO, LMEM}) {
        line->setFont(lcd);
        line->setFontColor(kRed);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    connectLine(LVFO, &TFKV284::LVFOClick, &TFKV284::LVFODblClick, &TFKV284::LVFOMouseMove,
                &TFKV284::LVFOMouseWheelUp, &TFKV284::LVFOMouseWheelDown);
    connectLine(LMEM, &TFKV284::LMEMClick, &TFKV284::LMEMDblClick, &TFKV284::LMEMMouseMove,
                &TFKV284::LMEMMouseWheelUp, &TFKV284::LMEMMouseWheelDown);

    LMSG = new QLabel(m_client);
    LMSG->setObjectName(QStringLiteral("LMSG"));
    // Text from clients and from the encoder lands here: never rich text.
    LMSG->setTextFormat(Qt::PlainText);
    // In a client area lower than 143 pixels the status line lies over LMEM; its filled background
    // keeps the two texts from mixing.
    LMSG->setAutoFillBackground(true);
    QFont sans(QStringLiteral("Sans"));
    sans.setPixelSize(19);
    LMSG->setFont(sans);

    LBPROGSTEP = new LcdLabel(m_client);
    LBPROGSTEP->setObjectName(QStringLiteral("LBPROGSTEP"));
    LBPROGSTEP->setText(QStringLiteral("Prog\nStep"));
    LBPROGSTEP->setAlignment(Qt::AlignCenter);
    LBPROGSTEP->setFontColor(kPurple);
    LBPROGSTEP->setGeometry(215, 8, 46, 38);
    LBPROGSTEP->hide();
    connect(LBPROGSTEP, &LcdLabel::doubleClicked, this, [this](int) { Guarded([this] { LVFODblClick(); }); });
    connect(LBPROGSTEP, &LcdLabel::wheelNotch, this, [this](int, bool up, bool *handled) {
        Guarded([&] { up ? LBPROGSTEPMouseWheelUp(*handled) : LBPROGSTEPMouseWheelDown(*handled); });
    });

    SHNETW = new NetIndicator(m_client);
    SHNETW->setObjectName(QStringLiteral("SHNETW"));
    SHNETW->hide();

    LBPROGSTEP->raise();
    SHNETW->raise();
    layoutControls();
}

// Member pointers let LVFO and LMEM share one wiring. The click handlers take no position, so x is
// dropped for them; the move and wheel handlers get it.
void TFKV284::connectLine(LcdLabel *line, void (TFKV284::*click)(), void (TFKV284::*dblClick)(),
                          void (TFKV284::*move)(int), void (TFKV284::*wheelUp)(int, bool &),
                          void (TFKV284::*wheelDown)(int, bool &))
{
    connect(line, &LcdLabel::clicked, this, [this, click](int) { Guarded([&] { (this->*click)(); }); });
    connect(line, &LcdLabel::doubleClicked, this, [this, dblClick](int) { Guarded([&] { (this->*dblClick)(); }); });
    connect(line, &LcdLabel::pointerMoved, this, [this, move](int x) { Guarded([&] { (this->*move)(x); }); });
    // handled points to a local variable of LcdLabel::wheelEvent(), so this must stay a direct
    // connection. The handler writes through the reference, and wheelEvent() reads the answer as
    // soon as the signal returns.
    connect(line, &LcdLabel::wheelNotch, this, [this, wheelUp, wheelDown](int x, bool up, bool *handled) {
        Guarded([&] { (this->*(up ? wheelUp : wheelDown))(x, *handled); });
    });
}

void TFKV284::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto command = [this](QMenu *menu, const char *name, const QString &caption, void (TFKV284::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // triggered comes from the user's choice and not from setChecked(), so the marks set below
        // and in UpdateOptionsMenu() run no handler.
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return a;
    };
    auto check = [&](QMenu *menu, const char *name, const QString &caption, void (TFKV284::*handler)()) {
        // By the time the handler runs, Qt has already flipped the mark, so the handler finds the
        // new state.
        QAction *a = command(menu, name, caption, handler);
        a->setCheckable(true);
        return a;
    };
    auto radioPair = [&](QMenu *menu, QAction *first, QAction *second) {
        auto *group = new QActionGroup(menu);
        // Checking one entry unchecks the other, and the checked one cannot be switched off by
        // choosing it again, though its handler still runs.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (QAction *a : {first, second}) {
            a->setCheckable(true);
            group->addAction(a);
        }
    };
    auto submenu = [&](QMenu *parent, const char *name, const QString &caption) {
        QMenu *m = parent->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };

    MFILE = bar->addMenu(QStringLiteral("&File"));
    MFILE->setObjectName(QStringLiteral("MFILE"));
    Separator1 = MFILE->addSeparator();
    MSAVECH = command(MFILE, "MSAVECH", QStringLiteral("&Backup encoder channels to file..."), &TFKV284::MSAVECHClick);
    MREADCH = command(MFILE, "MREADCH", QStringLiteral("&Restore encoder channels from file..."),
                      &TFKV284::MREADCHClick);
    Separator3 = MFILE->addSeparator();
    MEXIT = command(MFILE, "MEXIT", QStringLiteral("Exit"), &TFKV284::MEXITClick);

    MenuItem1 = bar->addMenu(QStringLiteral("&Encoder"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MCONN = command(MenuItem1, "MCONN", QStringLiteral("&Connect"), &TFKV284::MCONNClick);
    MDISC = command(MenuItem1, "MDISC", QStringLiteral("&Disconnect"), &TFKV284::MDISCClick);

    MOPTIONS = bar->addMenu(QStringLiteral("&Options"));
    MOPTIONS->setObjectName(QStringLiteral("MOPTIONS"));
    MSERPORT = command(MOPTIONS, "MSERPORT", QStringLiteral("&Serial Port..."), &TFKV284::MSERPORTClick);
    MTCP = command(MOPTIONS, "MTCP", QStringLiteral("TCP server address:port..."), &TFKV284::MTCPClick);
    Separator2 = MOPTIONS->addSeparator();
    MPOLL = check(MOPTIONS, "MPOLL", QStringLiteral("&Poll Encoder"), &TFKV284::MPOLLClick);
    MPOLL->setChecked(true);
    MUSEENC = check(MOPTIONS, "MUSEENC", QStringLiteral("&Use encoder configuration"), &TFKV284::MUSEENCClick);
    MUSEENC->setChecked(true);
    Separator6 = MOPTIONS->addSeparator();
    MSETPROGSTEP = command(MOPTIONS, "MSETPROGSTEP", QStringLiteral("Set Programmable step value..."),
                           &TFKV284::MSETPROGSTEPClick);

    MFORMAT = submenu(MOPTIONS, "MFORMAT", QStringLiteral("&Numeric format"));
    MUSA = command(MFORMAT, "MUSA", QStringLiteral("&USA"), &TFKV284::MUSAClick);
    MITA = command(MFORMAT, "MITA", QStringLiteral("&ITA"), &TFKV284::MITAClick);
    radioPair(MFORMAT, MUSA, MITA);
    MUSA->setChecked(true);

    MZEROS = submenu(MOPTIONS, "MZEROS", QStringLiteral("&Zero suppression"));
    MZON = command(MZEROS, "MZON", QStringLiteral("ON"), &TFKV284::MZONClick);
    MZOFF = command(MZEROS, "MZOFF", QStringLiteral("OFF"), &TFKV284::MZOFFClick);
    radioPair(MZEROS, MZON, MZOFF);
    MZON->setChecked(true);

    MLCDBACKL = submenu(MOPTIONS, "MLCDBACKL", QStringLiteral("LCD Backlight"));
    MLOFF = command(MLCDBACKL, "MLOFF", QStringLiteral("OFF"), &TFKV284::MLOFFClick);
    MLON = command(MLCDBACKL, "MLON", QStringLiteral("ON"), &TFKV284::MLONClick);
    // Unlike the two pairs above, neither entry is marked yet, and the same goes for the cursor
    // pair below; UpdateOptionsMenu() marks one by the state.
    radioPair(MLCDBACKL, MLOFF, MLON);

    MBLINKCUR = submenu(MOPTIONS, "MBLINKCUR", QStringLiteral("Blinking cursor"));
    MBLINKCURON = command(MBLINKCUR, "MBLINKCURON", QStringLiteral("ON"), &TFKV284::MBLINKCURONClick);
    MBLINKCUROFF = command(MBLINKCUR, "MBLINKCUROFF", QStringLiteral("OFF"), &TFKV284::MBLINKCUROFFClick);
    radioPair(MBLINKCUR, MBLINKCURON, MBLINKCUROFF);

    MSAVEEE = command(MOPTIONS, "MSAVEEE", QStringLiteral("Save current &options to encoder EEPROM"),
                      &TFKV284::MSAVEEEClick);
    Separator5 = MOPTIONS->addSeparator();
    MINITEEPROM = command(MOPTIONS, "MINITEEPROM", QStringLiteral("&Init EEPROM"), &TFKV284::MINITEEPROMClick);
    Separator4 = MOPTIONS->addSeparator();

    MenuItem2 = bar->addMenu(QStringLiteral("&Help"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MMAN = command(MenuItem2, "MMAN", QStringLiteral("&Manual"), &TFKV284::MMANClick);
    MABOUT = command(MenuItem2, "MABOUT", QStringLiteral("&About"), &TFKV284::MABOUTClick);
}

void TFKV284::layoutControls()
{
    const int w = m_client->width();
    const int h = m_client->height();
    LVFO->setGeometry(0, 0, w, kLineHeight);
    LMEM->setGeometry(0, kLineHeight, w, kLineHeight);
    LMSG->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    // The indicator keeps its x and follows the status line's top.
    SHNETW->setGeometry(680, LMSG->y(), 17, 27);
}

void TFKV284::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Sizes are taken from the client widget and not from the event, whose height includes the
    // menu bar.
    layoutControls();
}

// Can be called again to bring the controls in line with the connection and m_transferRunning. The
// serial port, TCP, Exit and Help entries are not touched here.
void TFKV284::SetConnectedState(bool connected)
{
    for (QWidget *w : {static_cast<QWidget *>(LVFO), static_cast<QWidget *>(LMEM)})
        w->setEnabled(connected);
    for (QAction *a : {MSAVECH, MREADCH, MDISC, MPOLL, MUSEENC, MSETPROGSTEP, MFORMAT->menuAction(),
                       MZEROS->menuAction(), MLCDBACKL->menuAction(), MBLINKCUR->menuAction(), MSAVEEE, MINITEEPROM})
        a->setEnabled(connected);
    MCONN->setEnabled(!connected);
    // A channel transfer keeps off what would disturb it until it ends.
    if (m_transferRunning) {
        // Must follow the enabling above to override it: while a transfer runs, Connect and
        // Disconnect are both off. Another call after the flag is cleared brings back the one that
        // fits.
        for (QAction *a : {MSAVECH, MREADCH, MCONN, MDISC, MSAVEEE, MINITEEPROM})
            a->setEnabled(false);
    }
    // The annunciator is not disabled with the lines; it goes with them.
    if (!connected)
        LBPROGSTEP->hide();
}

QString TFKV284::statusText() const
{
    return LMSG->text();
}

void TFKV284::setStatusText(const QString &text)
{
    LMSG->setText(text);
}

// Shows a message, holds it and puts the earlier text back. Pending events run once before the
// wait, so other handlers can be entered from here and the caller's state may have changed on
// return.
void TFKV284::DisplayMsgTimed(const QString &message, int32_t milliseconds)
{
    const QString previous = LMSG->text();
    LMSG->setText(message);
    // Let the new text be painted; whatever else is pending runs here too.
    QCoreApplication::processEvents();
    LMSG->repaint();
    // The wait blocks on purpose: nothing else is handled until the message has been seen.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    LMSG->setText(previous);
}

void TFKV284::InitConfVars()
{
    ::InitConfVars(m_radio);
}

// Goes one way, from m_radio to the marks. Both entries of a pair are set to opposite values, so
// one of them is marked.
void TFKV284::UpdateOptionsMenu()
{
    const RadioState &s = m_radio;
    MZOFF->setChecked(!s.ActiveZeroSuppression);
    MZON->setChecked(s.ActiveZeroSuppression);
    MITA->setChecked(!s.ActiveUsaFormat);
    MUSA->setChecked(s.ActiveUsaFormat);
    MLOFF->setChecked(!s.LcdBacklight);
    MLON->setChecked(s.LcdBacklight);
    MUSEENC->setChecked(s.UseEncoderConf);
    MPOLL->setChecked(s.PollEncoder);
    MBLINKCURON->setChecked(s.BlinkingCursor);
    MBLINKCUROFF->setChecked(!s.BlinkingCursor);
}

// The line in use is red and the other grey; 0 is LVFO, 1 is LMEM, and another value leaves the
// colours as they are.
void TFKV284::SetDisplayMode()
{
    if (m_radio.MemoryMode == 0) {
        LVFO->setFontColor(kRed);
        LMEM->setFontColor(kGrey);
    } else if (m_radio.MemoryMode == 1) {
        LVFO->setFontColor(kGrey);
        LMEM->setFontColor(kRed);
    }
}

// The formatted length matters: LcdLabel puts 16 characters into its tuning zones and centres a
// text of another length as a whole.
void TFKV284::DisplayFrequency(int32_t frequency)
{
    LVFO->setText(QString::fromLatin1(
        FormatVfoLine(frequency, m_radio.ActiveZeroSuppression, m_radio.ActiveUsaFormat)));
}

void TFKV284::DisplayMemory(int32_t channel, int32_t frequency)
{
    LMEM->setText(QString::fromLatin1(
        FormatMemoryLine(channel, frequency, m_radio.ActiveZeroSuppression, m_radio.ActiveUsaFormat)));
}

// Stops an exception before it can unwind through the signal's emission. The handler runs at once,
// in the caller's thread.
void TFKV284::Guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ReportError(QString::fromLocal8Bit(e.what()));
    }
}

void TFKV284::ReportError(const QString &text)
{
    if (m_errorBoxOpen) {
        // A poll that meets the same fault every 300 ms must not pile up boxes.
        setStatusText(text);
        return;
    }
    // Set before the report, since a box may run an event loop in which the poll fails again;
    // cleared before MEXITClick(), so that an error while leaving gets a report of its own.
    m_errorBoxOpen = true;
    const bool goOn = Seams().reportError(this, text);
    m_errorBoxOpen = false;
    if (!goOn)
        MEXITClick();
}
