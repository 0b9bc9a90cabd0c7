#pragma once

#include "configfile.h"
#include "encoderprotocol.h"
#include "radiostate.h"
#include "rigcommands.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <exception>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTcpSocket;
class QTimer;
class RigServer;
class LcdLabel;
class NetIndicator;
class TFSERIAL;
class TransferProgress;

// The main window: the two display lines, the status line, the Prog Step annunciator, the network
// indicator and the menus. It owns the radio state, the serial handle, the poll timer and the rig-control
// server. Its methods are the program's event handlers; each reads the state, calls the pure code in
// link/, store/ and rigctl/, and redraws.
class TFKV284 : public QMainWindow, public RigBackend {
    Q_OBJECT
public:
    explicit TFKV284(QWidget *parent = nullptr);
    ~TFKV284() override;

    RadioState &radio() { return m_radio; }
    const RadioState &radio() const override { return m_radio; }

    // Status line.
    void DisplayMsgTimed(const QString &message, int32_t milliseconds);
    QString statusText() const;
    void setStatusText(const QString &text) override;

    // Radio state and display.
    void InitConfVars();
    void UpdateOptionsMenu();
    void SetDisplayMode();
    void DisplayFrequency(int32_t frequency);
    void DisplayMemory(int32_t channel, int32_t frequency);

    // Runs a handler body; an error escaping it ends the handler and goes to the error report.
    void Guarded(const std::function<void()> &handler);
    // The report of an error that ended an event handler. Never stacks a second box: while one is open a
    // further error replaces the status line's text instead.
    void ReportError(const QString &text);

    // Controls, named as the operator's documents name them.
    LcdLabel *LVFO = nullptr;
    LcdLabel *LMEM = nullptr;
    QLabel *LMSG = nullptr;
    LcdLabel *LBPROGSTEP = nullptr;
    NetIndicator *SHNETW = nullptr;

    QMenu *MFILE = nullptr;
    QAction *Separator1 = nullptr;
    QAction *MSAVECH = nullptr;
    QAction *MREADCH = nullptr;
    QAction *Separator3 = nullptr;
    QAction *MEXIT = nullptr;
    QMenu *MenuItem1 = nullptr;
    QAction *MCONN = nullptr;
    QAction *MDISC = nullptr;
    QMenu *MOPTIONS = nullptr;
    QAction *MSERPORT = nullptr;
    QAction *MTCP = nullptr;
    QAction *Separator2 = nullptr;
    QAction *MPOLL = nullptr;
    QAction *MUSEENC = nullptr;
    QAction *Separator6 = nullptr;
    QAction *MSETPROGSTEP = nullptr;
    QMenu *MFORMAT = nullptr;
    QAction *MUSA = nullptr;
    QAction *MITA = nullptr;
    QMenu *MZEROS = nullptr;
    QAction *MZON = nullptr;
    QAction *MZOFF = nullptr;
    QMenu *MLCDBACKL = nullptr;
    QAction *MLOFF = nullptr;
    QAction *MLON = nullptr;
    QMenu *MBLINKCUR = nullptr;
    QAction *MBLINKCURON = nullptr;
    QAction *MBLINKCUROFF = nullptr;
    QAction *MSAVEEE = nullptr;
    QAction *Separator5 = nullptr;
    QAction *MINITEEPROM = nullptr;
    QAction *Separator4 = nullptr;
    QMenu *MenuItem2 = nullptr;
    QAction *MMAN = nullptr;
    QAction *MABOUT = nullptr;

    QTimer *TPOLL = nullptr;
    RigServer *KV284Server = nullptr;
    TFSERIAL *FSERIAL = nullptr;

    // Switches every control of the two window states.
    void SetConnectedState(bool connected);

    // A channel backup or restore runs; it lets events through between channels.
    bool transferRunning() const { return m_transferRunning; }
    // While a transfer runs: asks it to stop after the current channel and then end the program, and
    // returns true. False when no transfer runs.
    bool stopTransferForExit();

public slots:
    // File
    void MSAVECHClick();
    void MREADCHClick();
    void MEXITClick();
    // Encoder
    void MCONNClick();
    void MDISCClick();
    // Options
    void MSERPORTClick();
    void MTCPClick();
    void MPOLLClick();
    void MUSEENCClick();
    void MSETPROGSTEPClick();
    void MUSAClick();
    void MITAClick();
    void MZONClick();
    void MZOFFClick();
    void MLONClick();
    void MLOFFClick();
    void MBLINKCURONClick();
    void MBLINKCUROFFClick();
    void MSAVEEEClick();
    void MINITEEPROMClick();
    // Help
    void MMANClick();
    void MABOUTClick();
    // Poll
    void TPOLLTimer();

public:
    // Display line events.
    void LVFOClick();
    void LVFODblClick();
    void LVFOMouseMove(int x);
    void LVFOMouseWheelUp(int x, bool &handled);
    void LVFOMouseWheelDown(int x, bool &handled);
    void LMEMClick();
    void LMEMDblClick();
    void LMEMMouseMove(int x);
    void LMEMMouseWheelUp(int x, bool &handled);
    void LMEMMouseWheelDown(int x, bool &handled);
    void LBPROGSTEPMouseWheelUp(bool &handled);
    void LBPROGSTEPMouseWheelDown(bool &handled);

    // The encoder exchange. SendCommand reports a failed write in the status line; its result tells the
    // few callers that answer for it (a client's set_freq) whether the whole frame went out.
    bool SendCommand(const QByteArray &command, const QByteArray &argument);
    QByteArray GetReply();
    // Copies the reply's status fields into the radio state and returns which ones it held.
    StatusFields ParseReply(const QByteArray &reply);

    // Connection.
    void InitProgram();

    // The rig-control server starts with a connection and stops with a disconnect or the end.
    void StartServer();
    void StopServer();
    void KV284ServerAccept(QTcpSocket *client);
    void KV284ServerDisconnect(QTcpSocket *client);
    void KV284ServerError(const QString &text);
    void KV284ServerReceive(QTcpSocket *client, const QByteArray &message);
    // The server closed every connection itself: no client is left to count.
    void serverClientsDropped();
    // A listen ended, at once or after the host name's lookup.
    void serverListenFinished(bool listening);
    // The identity after a connection, and why the server is not listening when it is not.
    QString connectedStatusText() const;
    // A client's set_freq: the "F" exchange and the VFO line; the result says whether the encoder followed.
    RigResult setFrequency(int32_t hz) override;

    // Configuration file.
    void ReadConfig();
    void SaveConfig();
    // Notes a stored value that the program itself set in this run: a save before the file was read keeps
    // the stored values of all other keys.
    void NoteConfigSet(ConfigKey key) { m_configSetThisRun |= key; }

    // Shows the port dialog: OK takes the name and saves, Abort ends the program, Cancel changes nothing.
    void AskForPort();
    // Closes the port and the server, then ends the process with status 0.
    [[noreturn]] void EndProgram();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void createControls();
    void createMenus();
    void layoutControls();
    void connectLine(LcdLabel *line, void (TFKV284::*click)(), void (TFKV284::*dblClick)(),
                     void (TFKV284::*move)(int), void (TFKV284::*wheelUp)(int, bool &),
                     void (TFKV284::*wheelDown)(int, bool &));

    RadioState m_radio;
    ConfigKeys m_configSetThisRun;
    bool m_configReadThisRun = false;
    QWidget *m_client = nullptr;
    bool m_errorBoxOpen = false;
    // The reason of the last failed listen, until a listen succeeds.
    QString m_listenError;
    // The listen under way was started by Connect.
    bool m_listenForConnect = false;
    // An error that ended a client's command, reported once the client has its answer.
    std::exception_ptr m_deferredError;

    // The channel transfer in progress (ukv284_channels.cpp).
    friend class ChannelTransfer;
    bool m_transferRunning = false;
    bool m_transferStopRequested = false;
    bool m_exitAfterTransfer = false;
    TransferProgress *m_transferProgress = nullptr;
};

// Creates the about, manual, address and step windows, in this order, all hidden.
void CreateAuxiliaryWindows(TFKV284 *main);

// The one main window of the program.
extern TFKV284 *FKV284;
