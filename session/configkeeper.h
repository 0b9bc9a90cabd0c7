// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configvalues.h"
#include "radiostate.h"

#include <QByteArray>

#include <memory>

class ConfigStore;
class ErrorReport;
class StatusLine;
class UiSeams;
struct StatusParse;

// The encoder's tuning as its own status replies last gave it.
struct EncoderTuning {
    DisplayMode displayMode;
    int32_t vfoFrequency;
    int32_t memoryNumber;
    int32_t memoryFrequency;
};

// Whose status reply is taken while a run holds the encoder's VFO, channel and mode.
enum class StatusIntake {
    // The poll, an option's read-back, a gesture's or the identification's reply.
    Encoder,
    // A client's set_freq: its frequency, and the VFO mode it leaves, are the operator's.
    ClientFrequency,
};

// The configuration as the program keeps it: read into the radio state, saved from it, with what was set
// in this run, and the port given on the command line for this run only.
class ConfigKeeper {
public:
    ConfigKeeper(RadioState &radio, UiSeams &seams, StatusLine &status, ErrorReport &errors);
    ~ConfigKeeper();
    ConfigKeeper(const ConfigKeeper &) = delete;
    ConfigKeeper &operator=(const ConfigKeeper &) = delete;

    ConfigStore &store() { return *m_store; }
    // A serial port for this run only: Connect opens it in place of the configured one and the dialog shows
    // it, while every save writes the port the file had, until the operator chooses a port in the dialog.
    void setPortForThisRun(const QByteArray &path);
    // The operator chose a port: it is the one saved from now on.
    void portChosen();
    // Reads the file into the state; a file that is missing or unusable is told in a box.
    void read();
    // Saves the stored values; a save that cannot be done goes to the error report and gives false.
    [[nodiscard]] bool save();
    // A stored value set in this run, named by its field.
    void noteSet(const ConfigField &field);
    // A status reply's fields into the radio state. The options the encoder reported are the values in force:
    // a save before the configuration was read must write them, not the stored ones.
    // While the encoder's tuning is held (a channel write uses its VFO to store the channels), a reply's mode,
    // VFO and channel are the run's, not the operator's: they are not taken, but for a client's set_freq,
    // whose frequency and mode are what the run puts back.
    StatusParse applyStatus(const QByteArray &reply, StatusIntake intake = StatusIntake::Encoder);
    void holdTuning(bool held) { m_tuningHeld = held; }
    bool tuningHeld() const { return m_tuningHeld; }
    // What the encoder last said of its mode, VFO and channel: every status reply passes through applyStatus.
    const EncoderTuning &encoderTuning() const { return m_encoderTuning; }

private:
    RadioState &m_radio;
    UiSeams &m_seams;
    StatusLine &m_status;
    ErrorReport &m_errors;
    std::unique_ptr<ConfigStore> m_store;
    // The port given for this run; empty when none was, or once the operator has chosen one.
    QByteArray m_portForThisRun;
    // The port the configuration file named when it was last read: what saves write meanwhile.
    QByteArray m_storedPortName;
    EncoderTuning m_encoderTuning;
    bool m_tuningHeld = false;
};
