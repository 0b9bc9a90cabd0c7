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

struct EncoderRequest;
struct ExchangeOutcome;
struct RadioState;
enum class Request;
class UiSeams;

// The line a wheel notch or a step tunes.
enum class TuningLine { Vfo, Memory };

// What the operator's actions need from the session that owns them.
class ActionsHost {
public:
    virtual ~ActionsHost() = default;

    virtual RadioState &radioState() = 0;
    virtual UiSeams &seams() = 0;
    // Queues a request; when it completes (unless the port was closed under it), then gets the outcome.
    virtual void queueExchange(const EncoderRequest &request,
                               std::function<void(const ExchangeOutcome &outcome)> then = {}) = 0;
    // Queues a request answered with a status: the reply goes into the state, then runs (the redraw).
    virtual void queueStatusExchange(const EncoderRequest &request, std::function<void()> then) = 0;
    // The tuning frame of a notch or a step; later notches change the target of the one still queued.
    virtual void queueTuning(TuningLine line) = 0;
    // Whether the connection's state lets the request through; what it refuses is not sent.
    virtual bool allowed(Request request) const = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The reply goes into the state; false, with the error reported, when it cannot be read.
    virtual bool applyStatus(const QByteArray &reply) = 0;
    virtual void setPolling(bool on) = 0;
    // A stored value set in this run, named by its field.
    virtual void noteConfigSet(const ConfigField &field) = 0;
    virtual void readConfig() = 0;
    // False when the save could not be done; the error report has shown why, and the action ends there.
    virtual bool saveConfig() = 0;
    // A message that gives way to the earlier text once its time is up.
    virtual void showStatusFor(const QString &message, int32_t milliseconds) = 0;
    virtual void showMode() = 0;
    virtual void redrawLines() = 0;
    virtual OptionMarks marks() const = 0;
    virtual void setMarks(const OptionMarks &marks) = 0;
    // The menu marks from the state.
    virtual void updateOptionMarks() = 0;
};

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

    explicit OperatorActions(ActionsHost &host) : m_host(host) {}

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
    RadioState &radio() { return m_host.radioState(); }
    // A value the file keeps, as the operator chose it: the state takes it and it is saved as set in this
    // run. False when the save failed (the error report has shown why): the action ends there.
    template <class T> bool keep(T ConfigValues::*field, const T &value);
    // The same for an option whose menu mark shows the stored value itself; the mark follows at once.
    bool keepOption(bool ConfigValues::*field, bool OptionMarks::*mark, bool on);

    ActionsHost &m_host;
};
