// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiocontrol.h"

#include "connectiongate.h"
#include "displaylines.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "exchangequeue.h"
#include "hamlibrig.h"
#include "programsettings.h"
#include "radiofollower.h"
#include "radiolink.h"
#include "radiooffset.h"
#include "radiostate.h"
#include "statusexchanges.h"
#include "tuning.h"

// Joins the radio's link and the encoder so that each can tune the other, with the follower
// between them. A frequency read from the radio passes through the follower and may go out as a
// tune request to the encoder; a frequency shown on the display lines passes through it the other
// way and may be set on the radio. The gate is asked in both directions. The settings behind a
// link are the saved ones unless this run has its own, and they reach link and follower in open().
RadioControl::RadioControl(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_saved(readRadioSettings()), m_link(std::make_unique<RadioLink>()),
      m_follower(std::make_unique<RadioFollower>(kVfoLowerLimit, kVfoUpperLimit))
{
    connect(m_link.get(), &RadioLink::opened, this, &RadioControl::radioOpened);
    connect(m_link.get(), &RadioLink::frequencyRead, this, &RadioControl::radioRead);
    // A finished set can yield a further frequency, which goes out at once.
    connect(m_link.get(), &RadioLink::frequencySet, this, [this](bool ok) {
        setRadio(m_follower->setFinished(ok));
        tellStatusIfChanged();
    });
    connect(m_link.get(), &RadioLink::statusTextChanged, this, &RadioControl::tellStatus);
    connect(m_link.get(), &RadioLink::stateChanged, this, [this](RadioLink::State state) {
        if (state == RadioLink::State::Off || state == RadioLink::State::Opening)
            emit openChanged(state != RadioLink::State::Off);
    });
    connect(&m_parts.lines, &DisplayLines::tunedFrequencyShown, this, &RadioControl::encoderShows);
}

// Defined where RadioLink and RadioFollower are complete types, which unique_ptr needs to delete
// them.
RadioControl::~RadioControl() = default;

void RadioControl::settleNumericLocale()
{
    useHamlibNumericLocale();
}

std::vector<RadioModel> RadioControl::models() const
{
    return hamlibModels();
}

RadioSettings RadioControl::settings() const
{
    // Settings for this run replace the saved ones whole; the offset for this run then replaces
    // the offset alone. Saved 0, run settings 1000 and run offset 500 give 500.
    RadioSettings radio = m_forThisRun ? *m_forThisRun : m_saved;
    if (m_offsetForThisRun)
        radio.offsetHz = *m_offsetForThisRun;
    return radio;
}

QString RadioControl::choose(const RadioSettings &settings)
{
    // The choice is used even when saving fails; the caller gets the error text. It also drops
    // whatever was set for this run.
    const QString error = saveRadioSettings(settings);
    m_saved = settings;
    m_forThisRun.reset();
    m_offsetForThisRun.reset();
    // An open link is opened anew to take the settings; with no radio chosen, open() closes it.
    if (isOpen())
        open();
    return error;
}

void RadioControl::setForThisRun(const RadioSettings &settings)
{
    // Nothing is reopened here: the link and the follower's offset stay as they are until the next
    // open(), while followsClosely() reads the new followKnob at once.
    m_forThisRun = settings;
}

bool RadioControl::setOffsetForThisRun(int64_t offsetHz)
{
    // A refused offset leaves the earlier one in force.
    if (!radioOffsetAllowed(offsetHz))
        return false;
    m_offsetForThisRun = offsetHz;
    return true;
}

bool RadioControl::followsClosely() const
{
    return m_link->answering() && settings().followKnob;
}

void RadioControl::open()
{
    const RadioSettings radio = settings();
    if (!radio.chosen()) {
        close();
        return;
    }
    const std::optional<RadioModel> model = hamlibModel(radio.model);
    // A model Hamlib does not list is still opened, under its number, such as "model 9999".
    const QString modelText = model ? radioModelText(*model) : tr("model %1").arg(radio.model);
    *m_follower = RadioFollower(kVfoLowerLimit, kVfoUpperLimit, radio.offsetHz);
    // The follower is replaced first, so the new link's signals meet one with this offset and
    // nothing left from the last radio.
    m_link->open(radio, modelText);
}

void RadioControl::close()
{
    m_link->close();
    *m_follower = RadioFollower(kVfoLowerLimit, kVfoUpperLimit);
}

bool RadioControl::isOpen() const
{
    return m_link->isOpen();
}

QString RadioControl::statusText() const
{
    QString detail;
    const std::optional<int64_t> radio = m_follower->radioFrequency();
    const std::optional<int64_t> encoder = m_follower->encoderSideFrequency();
    // Without an offset the two frequencies need no telling apart, so the radio's is mentioned
    // only when it is out of range.
    if (radio && encoder && m_follower->offset() != 0) {
        // Through a transverter or a converter both frequencies are told: the radio's and the encoder's.
        const QString both = tr("%1 MHz (encoder %2 MHz)").arg(megahertzText(*radio), megahertzText(*encoder));
        detail = m_follower->radioInRange()
                     ? both
                     : tr("%1 is outside the encoder's range, the knob does not tune it").arg(both);
    } else if (radio && !m_follower->radioInRange()) {
        // Six decimals show single hertz: 145500000 becomes "145.500000".
        detail = tr("%1 MHz is outside the encoder's range, the knob does not tune it")
                     .arg(QString::number(double(*radio) / 1e6, 'f', 6));
    }
    return m_link->statusText(detail);
}

void RadioControl::tellStatus()
{
    // Kept before the signal goes out, so a slot that leads back to tellStatusIfChanged() compares
    // with the new text.
    m_toldStatus = statusText();
    emit statusTextChanged(m_toldStatus);
}

void RadioControl::tellStatusIfChanged()
{
    if (statusText() != m_toldStatus)
        tellStatus();
}

void RadioControl::encoderStateChanged()
{
    const bool follows = m_parts.allowed(Request::RadioTunesEncoder);
    // Only the change from following to not following resets the follower; repeated calls in
    // either state do nothing.
    if (follows != m_encoderFollows && !follows)
        m_follower->encoderReset();
    m_encoderFollows = follows;
}

void RadioControl::radioOpened(int64_t toleranceHz)
{
    m_follower->radioOpened(toleranceHz);
}

void RadioControl::radioRead(double hz)
{
    // A closed gate does not stop the reading here: the follower gets it together with the gate's
    // answer, and the status is brought up to date either way.
    const std::optional<int64_t> toEncoder = m_follower->reading(hz, m_parts.allowed(Request::RadioTunesEncoder));
    tellStatusIfChanged();
    if (toEncoder)
        tuneEncoder(static_cast<int32_t>(*toEncoder));
}

void RadioControl::tuneEncoder(int32_t hz)
{
    // As the radio's dial does, the "F" takes the encoder to its VFO; the lines follow the encoder's answer.
    RadioState &radio = m_parts.radio;
    if (radio.displayMode != DisplayMode::Vfo) {
        radio.displayMode = DisplayMode::Vfo;
        m_parts.lines.showMode();
    }
    radio.vfoFrequency = hz;
    StatusExchanges &exchanges = m_parts.exchanges;
    exchanges.queue(EncoderRequests::tune(hz), [this, &exchanges](const ExchangeOutcome &outcome) {
        // Silence, a lost port and a reply that takeOrReport() turns down all count as not taken.
        // The follower hears of the outcome in each case.
        const bool taken = outcome.result == ExchangeResult::Replied && exchanges.takeOrReport(outcome.reply, [this] {
            m_parts.lines.showMode();
            m_parts.lines.redraw();
        });
        m_follower->encoderAnswered(taken);
    });
}

void RadioControl::encoderShows(int32_t hz)
{
    // While the link is closed or the gate refuses, the follower is not told of the shown
    // frequency either.
    if (!m_link->isOpen() || !m_parts.allowed(Request::EncoderTunesRadio))
        return;
    setRadio(m_follower->encoderShows(hz));
}

void RadioControl::setRadio(std::optional<int64_t> hz)
{
    // Empty means the follower has nothing to send now.
    if (hz)
        m_link->setFrequency(*hz);
}
