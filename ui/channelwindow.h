// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>

class ChannelFilter;
class ChannelTableModel;
class ChannelWriteDialog;
class EncoderSession;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QUndoStack;
class UiSeams;

// File, Channels...: the encoder's 1000 channels as a table, a view over the session's ChannelTableModel. It
// reads them from the encoder or a channel file, edits them in place (every edit, paste, import and clear a
// step of its undo history), sorts and filters them, copies and pastes rows as a spreadsheet does, imports and
// exports CSV files, and writes back only the channels that changed. The labels and notes are kept in the
// program's own file as they change.
class ChannelWindow : public QMainWindow {
    Q_OBJECT
public:
    ChannelWindow(EncoderSession &session, UiSeams &seams, QWidget *parent = nullptr);

private:
    // Tests look inside (tests/support/channelwindowinternals.h).
    friend struct ChannelWindowInternals;

    struct Actions {
        QAction *read = nullptr;
        QAction *openFile = nullptr;
        QAction *importCsv = nullptr;
        QAction *saveFile = nullptr;
        QAction *exportCsv = nullptr;
        QAction *exportEditorCsv = nullptr;
        QAction *write = nullptr;
        QAction *retry = nullptr;
        QAction *close = nullptr;
        QAction *undo = nullptr;
        QAction *redo = nullptr;
        QAction *copy = nullptr;
        QAction *paste = nullptr;
        QAction *clear = nullptr;
        QAction *goToChannel = nullptr;
    };

    // What the menu items and buttons run.
    void readFromEncoder();
    void openChannelFile();
    void saveChannelFile();
    void importCsv();
    void exportCsv(bool forChannelEditor);
    void writeChanges();
    void retryFailed();
    void copySelection();
    void paste();
    void pasteText(const QString &text);
    void clearSelection();
    void goToChannel(int channel);
    // A cell as its editor commits it: checked, then a step of the undo history; a refused value is told in
    // the message line and changes nothing.
    void editCell(int channel, int column, const QString &text);

    void createActions();
    void createControls();
    void connectSession();
    // What is offered follows the session's gate and what the table holds.
    void setControls();
    // A read runs: the table is half read, and no file is written from it.
    bool readRunning() const;
    // The changes a program that ended before writing them kept: put back as changes when the operator
    // wants them; what could not be read of the draft, for the message line.
    QString offerDraft();
    void saveDraft();
    void showMessage(const QString &text);
    void refuse(const QString &text);
    void fillBandFilter();
    void runStarted(int total);
    void runFinished(const QString &summary);
    // Asks before the table's unwritten frequencies are dropped; true to go on.
    bool dropChangesAsked(const QString &caption, const QString &go);
    QList<int> selectedChannels() const;
    int currentChannel() const;
    int currentColumn() const;
    void saveLabels();

    EncoderSession &m_session;
    ChannelTableModel &m_model;
    UiSeams &m_seams;
    Actions m_actions;
    QUndoStack *m_undo = nullptr;
    ChannelFilter *m_filter = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_textFilter = nullptr;
    QComboBox *m_bandFilter = nullptr;
    QCheckBox *m_changedOnly = nullptr;
    QCheckBox *m_emptyOnly = nullptr;
    QSpinBox *m_channelField = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_writeButton = nullptr;
    ChannelWriteDialog *m_writeDialog = nullptr;
    // The labels file is written once per turn of the event loop, however many rows a paste changed.
    QTimer m_labelSave;
};
