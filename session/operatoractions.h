// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configvalues.h"
#include "sessiontypes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class ConfigKeeper;
class DisplayLines;
class EncoderConnection;
class MenuMarks;
class StatusExchanges;
class StatusLine;
class UiSeams;
struct RadioState;
enum class Request;

// The operator's actions: the Options menu's encoder options, the step, Go to Frequency and the gestures on the
// display lines. Each is a request or a short chain in the queue and returns at once; the lines are drawn
// from the state as the encoder's reply leaves it.
class OperatorActions {
    Q_DECLARE_TR_FUNCTIONS(OperatorActions)
public:
    // The encoder's own format is read back this long after the USA format is chosen.
    static constexpr std::chrono::milliseconds kFormatReadPauseMs{250};
    // How long "Options saved to EEPROM" and "EEPROM initialized" stay in the status line.
    static constexpr int kOptionsMessageMs = 1000;

    // What the actions work with: the state, the boxes, the connection and its status requests, the
    // configuration, the status line, the display lines, the menu marks, and the gate that says what the
    // connection's state lets through.
    struct Parts {
        RadioState &radio;
        UiSeams &seams;
        EncoderConnection &connection;
        StatusExchanges &exchanges;
        ConfigKeeper &config;
        StatusLine &status;
        DisplayLines &lines;
        MenuMarks &marks;
        std::function<bool(Request)> allowed;
    };
    explicit OperatorActions(const Parts &parts);

    // Options menu. The number format and the zero suppression change the program's copy.
    void setNumberFormat(bool usa);
    void setZeroSuppression(bool on);
    void setBacklight(bool on);
    void setBlinkingCursor(bool on);
    void setUseEncoderConfiguration(bool on);
    void setPolling(bool on);
    void saveOptionsToEeprom();
    void eraseEeprom();
    // The step dialog: the step to show when it opens (the encoder's, read with "S", while its configuration is
    // in use), given to show from the event loop; and the step the operator chose.
    void stepForDialog(std::function<void(int32_t step)> show);
    // False when the step could not be saved; the error report has shown why.
    bool setProgrammableStep(int32_t step);

    // Tuning on the display lines. A wheel notch returns whether it was used.
    void selectVfo();
    void copyMemoryToVfo();
    bool tuneVfo(std::optional<int> zone, bool up);
    void selectMemory();
    void storeVfoInMemory();
    bool tuneMemory(std::optional<int> zone, bool up);
    bool stepVfo(bool up);
    // Encoder, Go to Frequency: the VFO to a frequency the operator typed (already checked against the VFO's
    // range), in one "F" exchange; the memory line gives way to the VFO line first.
    void goToFrequency(int32_t hz);

private:
    RadioState &radio() { return m_radio; }
    // A value the file keeps, as the operator chose it: the state takes it and it is saved as set in this
    // run. False when the save failed (the error report has shown why): the action ends there.
    template <class T> bool keep(T ConfigValues::*field, const T &value);
    // The same for an option whose menu mark shows the stored value itself; the mark follows at once.
    bool keepOption(bool ConfigValues::*field, bool OptionMarks::*mark, bool on);

    RadioState &m_radio;
    UiSeams &m_seams;
    EncoderConnection &m_connection;
    StatusExchanges &m_exchanges;
    ConfigKeeper &m_config;
    StatusLine &m_status;
    DisplayLines &m_lines;
    MenuMarks &m_marks;
    std::function<bool(Request)> m_allowed;
};
