// The encoder exchange, the connection sequence, disconnect, exit and the status poll.
#include "encoderprotocol.h"
#include "seams.h"
#include "serialport.h"
#include "ukv284.h"
#include "userial.h"

#include <QLineEdit>
#include <QTimer>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Descriptor 0 means "no port open" to the rest of the program. Should the process run with its standard
// input closed, open() can hand out 0: move such a port to a higher descriptor.
int OpenPortAboveZero(const QByteArray &path)
{
    int fd = OpenPort(path);
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // The copy keeps the port and its locks; without a copy the port is closed as any other.
        if (moved < 0)
            ClosePort(fd);
        else
            ::close(fd);
        fd = moved;
    }
    return fd;
}

} // namespace

bool TFKV284::SendCommand(const QByteArray &command, const QByteArray &argument)
{
    const QByteArray frame = BuildFrame(command, argument);
    const bool written = WriteFrame(m_radio.SerialHandle, frame);
    if (!written)
        setStatusText(QStringLiteral("Error sending command ") + QString::fromLatin1(frame));
    return written;
}

QByteArray TFKV284::GetReply()
{
    return ReadReply(m_radio.SerialHandle);
}

StatusFields TFKV284::ParseReply(const QByteArray &reply)
{
    StatusFields applied;
    // The options the encoder reported are the values in force: a save before the configuration was read
    // must write them, not the stored ones. The fields before a malformed one were applied too.
    const auto noteOptions = [&] {
        if (applied & StatusField::BlinkingCursor)
            NoteConfigSet(ConfigKey::BlinkingCursor);
        if (applied & StatusField::LcdBacklight)
            NoteConfigSet(ConfigKey::LcdBacklight);
    };
    try {
        ParseStatusReply(reply, m_radio, &applied);
    } catch (...) {
        noteOptions();
        throw;
    }
    noteOptions();
    return applied;
}

void TFKV284::AskForPort()
{
    FSERIAL->setPortName(m_radio.SerialPortName);
    const int result = Seams().execDialog(*FSERIAL);
    if (result == TFSERIAL::Ok) {
        m_radio.SerialPortName = FSERIAL->EDSERIAL->text().toUtf8();
        NoteConfigSet(ConfigKey::SerialPortName);
        SaveConfig();
    } else if (result == TFSERIAL::Abort) {
        EndProgram();
    }
}

void TFKV284::EndProgram()
{
    TPOLL->stop();
    if (m_radio.SerialHandle > 0)
        ClosePort(m_radio.SerialHandle);
    m_radio.SerialHandle = 0;
    StopServer();
    Seams().exitProgram(0);
    // exitProgram never returns; the compiler cannot see that through the virtual call.
    std::abort();
}

void TFKV284::InitProgram()
{
    bool identified = false;
    ReadConfig();
    QByteArray reply;
    while (!identified) {
        if (m_radio.SerialPortName.isEmpty())
            AskForPort();
        for (;;) {
            if (m_radio.SerialHandle > 0)
                ClosePort(m_radio.SerialHandle);
            m_radio.SerialHandle = OpenPortAboveZero(m_radio.SerialPortName);
            if (m_radio.SerialHandle > 0)
                break;
            const bool inUse = errno == EBUSY;
            Seams().showMessage(this, windowTitle(),
                                QStringLiteral("Can't open serial port ") + QString::fromUtf8(m_radio.SerialPortName) +
                                    (inUse ? QStringLiteral(": it is in use by another program") : QString()));
            AskForPort();
        }
        SetupPort(m_radio.SerialHandle);
        // The encoder restarts when its port is opened.
        Pause(1500ms);
        FlushPortInput(m_radio.SerialHandle);
        for (int attempt = 0; attempt < 3 && !identified; ++attempt) {
            SendCommand("R", QByteArray());
            reply = GetReply();
            identified = reply.startsWith("RRR");
        }
        if (identified)
            break;
        const UiSeams::Answer answer = Seams().askYesNoRetry(
            this, QStringLiteral("Encoder not found..."),
            QStringLiteral("No reply received from encoder.\nCheck serial port and connections.\n\n"
                           "Do you want to reconfigure the serial port?"));
        if (answer == UiSeams::Answer::No)
            EndProgram();
        if (answer == UiSeams::Answer::Yes)
            m_radio.SerialPortName.clear();
    }

    const QByteArray identity = reply.mid(4);
    if (!identity.contains("KV284")) {
        DisplayMsgTimed(QStringLiteral("This is not a KV284 encoder. It says: ") + QString::fromUtf8(identity), 3000);
        EndProgram();
    }
    m_radio.EncoderId = "Found: " + identity;
    m_radio.Connected = true;

    SendCommand("S", QByteArray());
    Pause(250ms);
    ParseReply(GetReply());
    InitConfVars();
    if (m_radio.PollEncoder)
        TPOLL->start();
    else
        TPOLL->stop();
    StartServer();
    UpdateOptionsMenu();
    SetDisplayMode();
    DisplayFrequency(m_radio.VfoFrequency);
    DisplayMemory(m_radio.MemoryNumber, m_radio.MemoryFrequency);
    // A server that could not listen stays in view beside the identity.
    setStatusText(connectedStatusText());
}

void TFKV284::MCONNClick()
{
    InitProgram();
    if (m_radio.Connected)
        SetConnectedState(true);
}

void TFKV284::MDISCClick()
{
    TPOLL->stop();
    if (m_radio.SerialHandle > 0)
        ClosePort(m_radio.SerialHandle);
    m_radio.SerialHandle = 0;
    StopServer();
    SetConnectedState(false);
    m_radio.Connected = false;
    setStatusText(QString());
}

void TFKV284::MEXITClick()
{
    // A channel transfer ends the program itself once its current channel is done.
    if (stopTransferForExit())
        return;
    EndProgram();
}

void TFKV284::MSERPORTClick()
{
    AskForPort();
}

void TFKV284::TPOLLTimer()
{
    SendCommand("S", QByteArray());
    ParseReply(GetReply());
    SetDisplayMode();
    DisplayFrequency(m_radio.VfoFrequency);
    DisplayMemory(m_radio.MemoryNumber, m_radio.MemoryFrequency);
    if (m_radio.UseEncoderConf)
        UpdateOptionsMenu();
}
