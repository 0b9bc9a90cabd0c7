// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class ChannelChain;
class ChannelSync;
class ChannelTableModel;
class ChannelTransfer;
class ConfigKeeper;
class DisplayLines;
class EncoderConnection;
class StatusExchanges;
class StatusLine;
class UiSeams;
enum class Request;
struct RadioState;

// The encoder's 1000 channels and everything that reads or writes them on the encoder: the table of their
// records (ChannelTableModel, with its labels, notes and unwritten frequencies), the one chain of requests
// every channel run goes through (ChannelChain: the guarded request, the turn of the event loop, the read of a
// record with its one repeat, stop and exit), and the runs on it: the table's read and write with the write's
// put-back (ChannelSync), File, Backup and File, Restore (ChannelTransfer). One run at a time: the gate refuses
// a run while another goes on, and each run asks it before it starts.
class ChannelBank : public QObject {
    Q_OBJECT
public:
    // What the runs work with, and the gate.
    struct Parts {
        EncoderConnection &connection;
        StatusExchanges &exchanges;
        ConfigKeeper &config;
        const RadioState &radio;
        StatusLine &status;
        DisplayLines &lines;
        UiSeams &seams;
        std::function<bool(Request)> allowed;
    };
    explicit ChannelBank(const Parts &parts, QObject *parent = nullptr);
    ~ChannelBank() override;

    ChannelTableModel &table() { return *m_table; }
    // The table's Read from encoder and Write changes.
    ChannelSync &sync() { return *m_sync; }
    // File, Backup and File, Restore.
    ChannelTransfer &transfer() { return *m_transfer; }

    // A channel run goes on: a backup, a restore, the table's read or write.
    bool running() const;
    // The table's write holds the encoder's VFO, channel and mode: from its first frame until they are put
    // back, after an unplug too.
    bool holdsEncoder() const;
    // Exit while a run goes on: it stops after the current channel and then ends the program; false when no
    // run goes on.
    bool stopForExit();
    // A write started by Exit's question ends the program once it has put the encoder back.
    void endWhenFinished();

private:
    std::unique_ptr<ChannelTableModel> m_table;
    std::unique_ptr<ChannelChain> m_chain;
    std::unique_ptr<ChannelSync> m_sync;
    std::unique_ptr<ChannelTransfer> m_transfer;
};
