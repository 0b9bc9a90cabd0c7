// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiosettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DisplayLines;
class RadioFollower;
class RadioLink;
class StatusExchanges;
struct RadioState;
enum class Request;

// The operator's radio beside the encoder (Options, Radio...): which radio, its link opened and closed, and
// the two kept on one frequency. The encoder's frequency sets the radio and the radio's own dial tunes the
// encoder, each only as far as the connection's state lets it (the gate's RadioTunesEncoder and
// EncoderTunesRadio); RadioFollower decides what goes where.
class RadioControl : public QObject {
    Q_OBJECT
public:
    struct Parts {
        RadioState &radio;
        StatusExchanges &exchanges;
        DisplayLines &lines;
        std::function<bool(Request)> allowed;
    };
    explicit RadioControl(Parts parts, QObject *parent = nullptr);
    ~RadioControl() override;

    // Once, on the GUI thread, after the application object has set the locale and before any window or
    // radio link is made: libhamlib's switch of the numeric locale around its calls changes nothing from
    // then on (useHamlibNumericLocale).
    static void settleNumericLocale();

    // libhamlib's models for the dialog.
    std::vector<RadioModel> models() const;
    // The radio in use: this run's (the command line's) or the one saved.
    RadioSettings settings() const;
    // The dialog's choice: saved in the program's settings file, and in use from now on; an open link
    // follows it, and "None" closes it. Empty when saved, else why not.
    QString choose(const RadioSettings &settings);
    // A radio for this run only: not saved, until the operator chooses one in the dialog.
    void setForThisRun(const RadioSettings &settings);
    // An offset between the encoder and the radio for this run only, over the radio in use (this run's or the
    // one saved), until the operator chooses one in the dialog; false, and nothing changed, for one that
    // would take the radio to 0 Hz or below. A link open already takes it when it opens again.
    bool setOffsetForThisRun(int64_t offsetHz);
    // The radio answers and the operator wants the encoder's poll to follow the knob closely meanwhile.
    bool followsClosely() const;

    // Opens the link to the radio in use (a link open already opens again); nothing when none is chosen.
    void open();
    void close();
    bool isOpen() const;
    // The radio's state for the status bar; empty while the link is closed.
    QString statusText() const;

    // Where the connection stands has changed: an encoder that went away or came back no longer shows the
    // radio's frequency, which goes to it first again.
    void encoderStateChanged();

signals:
    void statusTextChanged(const QString &text);
    void openChanged(bool open);

private:
    void radioOpened(int64_t toleranceHz);
    void radioRead(double hz);
    void encoderShows(int32_t hz);
    void setRadio(std::optional<int64_t> hz);
    void tuneEncoder(int32_t hz);
    void tellStatus();
    void tellStatusIfChanged();

    Parts m_parts;
    std::optional<RadioSettings> m_forThisRun;
    std::optional<int64_t> m_offsetForThisRun;
    QString m_toldStatus;
    RadioSettings m_saved;
    std::unique_ptr<RadioLink> m_link;
    std::unique_ptr<RadioFollower> m_follower;
    bool m_encoderFollows = false;
};
