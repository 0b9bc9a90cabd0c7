// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>

class AboutWindow;
class ChannelWindow;
class ClientIndicator;
class DisplayLine;
class EncoderSession;
class OperatorActions;
class GoToFrequencyDialog;
class ManualWindow;
class QAction;
class QLabel;
class QMenu;
class RadioDialog;
class SerialPortDialog;
class ServerAddressDialog;
class StepDialog;
class TransferProgress;
class UiSeams;
struct OptionMarks;
enum class DisplayMode;

// The main window, a view over the encoder session: the two display lines, the status line, the Prog Step
// annunciator, the rig-control client indicator and the menus. It turns the operator's input into calls on
// the session and shows what the session's signals tell. It owns the session and the small windows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(UiSeams &seams, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The menu items and submenus, by what they do.
    struct Menus {
        QMenu *file = nullptr;
        QAction *channels = nullptr;
        QAction *backupChannels = nullptr;
        QAction *restoreChannels = nullptr;
        QAction *exit = nullptr;
        QMenu *encoder = nullptr;
        QAction *connectEncoder = nullptr;
        QAction *disconnectEncoder = nullptr;
        QAction *goToFrequency = nullptr;
        QMenu *options = nullptr;
        QAction *serialPort = nullptr;
        QAction *serverAddress = nullptr;
        QAction *radio = nullptr;
        QAction *poll = nullptr;
        QAction *useEncoderConf = nullptr;
        QAction *programmableStep = nullptr;
        QMenu *numberFormat = nullptr;
        QAction *usaFormat = nullptr;
        QAction *itaFormat = nullptr;
        QMenu *zeroSuppression = nullptr;
        QAction *zeroSuppressionOn = nullptr;
        QAction *zeroSuppressionOff = nullptr;
        QMenu *backlight = nullptr;
        QAction *backlightOff = nullptr;
        QAction *backlightOn = nullptr;
        QMenu *blinkingCursor = nullptr;
        QAction *blinkingCursorOn = nullptr;
        QAction *blinkingCursorOff = nullptr;
        QAction *saveOptionsToEeprom = nullptr;
        QAction *initEeprom = nullptr;
        QMenu *help = nullptr;
        QAction *manual = nullptr;
        QAction *saveLinkTrace = nullptr;
        QAction *about = nullptr;
    };
    const Menus &menus() const { return m_menus; }

    EncoderSession &session() const { return *m_session; }
    DisplayLine *vfoLine() const { return m_vfoLine; }
    DisplayLine *memoryLine() const { return m_memoryLine; }
    QLabel *statusLine() const { return m_statusLine; }
    DisplayLine *progStepAnnunciator() const { return m_progStep; }
    ClientIndicator *clientIndicator() const { return m_clientIndicator; }
    // The channel transfer's bar; null until the first transfer.
    TransferProgress *transferProgress() const { return m_transferProgress; }
    SerialPortDialog *serialPortDialog() const { return m_serialPortDialog; }
    ServerAddressDialog *serverAddressDialog() const { return m_serverAddressDialog; }
    RadioDialog *radioDialog() const { return m_radioDialog; }
    // The status bar's label of the radio's link: empty, and the bar hidden, while no link is open.
    QLabel *radioStatus() const { return m_radioStatus; }
    // The status bar's label that says the rig-control server is open to the network; empty otherwise.
    QLabel *networkExposure() const { return m_networkExposure; }
    StepDialog *stepDialog() const { return m_stepDialog; }
    GoToFrequencyDialog *goToFrequencyDialog() const { return m_goToFrequencyDialog; }
    ManualWindow *manualWindow() const { return m_manualWindow; }
    AboutWindow *aboutWindow() const { return m_aboutWindow; }
    // File, Channels...: made when first asked for; null until then.
    ChannelWindow *channelWindow() const { return m_channelWindow; }
    void showChannelWindow();

    // Switches every control of the two window states; a channel transfer keeps some off.
    void setConnectedControls();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createWindows();
    void connectSession();
    void layoutControls();
    void connectLine(DisplayLine *line, void (OperatorActions::*click)(), void (OperatorActions::*doubleClick)(),
                     bool (OperatorActions::*wheel)(std::optional<int>, bool));

    void applyOptionMarks(const OptionMarks &marks);
    void showMode(DisplayMode mode);
    void pointerOverVfoLine(int x);
    void showServerAddressDialog();
    // Encoder, Go to Frequency: the current frequency to type over, or a digit already typed on the line.
    void showGoToFrequencyDialog(const QString &typed);
    // The lines' accessible names and descriptions: their values, their state and the cursor's digit.
    void describeLines();
    void serverAddressChosen(const QString &text, const QString &allowList);
    // The status bar is there only while one of its labels has something to say.
    void updateStatusBar();
    void createRadioDialog();
    void showRadioStatus(const QString &text);
    void stepChosen(int32_t step);
    void transferStarted(int total);

    UiSeams &m_seams;
    std::unique_ptr<EncoderSession> m_session;
    Menus m_menus;
    QWidget *m_client = nullptr;
    DisplayLine *m_vfoLine = nullptr;
    DisplayLine *m_memoryLine = nullptr;
    QLabel *m_statusLine = nullptr;
    DisplayLine *m_progStep = nullptr;
    ClientIndicator *m_clientIndicator = nullptr;
    TransferProgress *m_transferProgress = nullptr;
    SerialPortDialog *m_serialPortDialog = nullptr;
    AboutWindow *m_aboutWindow = nullptr;
    ManualWindow *m_manualWindow = nullptr;
    ServerAddressDialog *m_serverAddressDialog = nullptr;
    StepDialog *m_stepDialog = nullptr;
    GoToFrequencyDialog *m_goToFrequencyDialog = nullptr;
    RadioDialog *m_radioDialog = nullptr;
    QLabel *m_radioStatus = nullptr;
    QLabel *m_networkExposure = nullptr;
    ChannelWindow *m_channelWindow = nullptr;
    // The address dialog's listen waits for its host name's lookup.
    bool m_awaitingAddress = false;
};
