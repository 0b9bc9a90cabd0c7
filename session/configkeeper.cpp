// SPDX-License-Identifier: GPL-3.0-or-later
#include "configkeeper.h"

#include "configstore.h"
#include "encoderprotocol.h"
#include "errorreport.h"
#include "radiostate.h"
#include "statusline.h"
#include "uiseams.h"

// Moves settings between the configuration store and the shared radio state, and takes encoder
// status replies into that state. A port given for one run replaces the name in the state, while
// read() sets the file's own name aside for save() to write back; the port therefore has to be
// given before read() for that name to be captured. applyStatus lets the parser write straight
// into the state, undoes what a held run must not change, then copies the fields still marked as
// applied into the encoder's tuning.
ConfigKeeper::ConfigKeeper(RadioState &radio, UiSeams &seams, StatusLine &status, ErrorReport &errors)
    : m_radio(radio), m_seams(seams), m_status(status), m_errors(errors),
      m_store(std::make_unique<ConfigStore>()), m_encoderTuning{radio.displayMode, radio.vfoFrequency,
                                                                radio.memoryNumber, radio.memoryFrequency}
{
}

ConfigKeeper::~ConfigKeeper() = default;

void ConfigKeeper::setPortForThisRun(const QByteArray &path)
{
    m_portForThisRun = path;
    if (!path.isEmpty())
        m_radio.stored.serialPortName = path;
}

void ConfigKeeper::portChosen()
{
    m_portForThisRun.clear();
}

void ConfigKeeper::read()
{
    const ConfigReadResult result = m_store->read(m_radio.stored);
    if (!m_portForThisRun.isEmpty()) {
        // Without a good read there is no name to keep, so one from an earlier read is cleared
        // rather than carried over.
        m_storedPortName = result.status == ConfigReadResult::Ok ? result.values.serialPortName : QByteArray();
        m_radio.stored.serialPortName = m_portForThisRun;
        // With the port given there is no dialog to announce.
        if (result.status == ConfigReadResult::Missing)
            return;
    }
    // With a port given, this is still reached for a file that is there but unusable.
    if (result.status != ConfigReadResult::Ok)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), result.message);
}

bool ConfigKeeper::save()
{
    // A copy, so that putting back the file's port below leaves the port in use untouched in the
    // state.
    ConfigValues saved = m_radio.stored;
    // The port given for this run is not kept: the file goes on naming its own. Before the file has been
    // read, the store keeps the stored port anyway.
    if (!m_portForThisRun.isEmpty())
        saved.serialPortName = m_storedPortName;
    const ConfigSaveResult result = m_store->save(saved);
    if (!result.ok()) {
        m_errors.report(result.error);
        return false;
    }
    if (!result.note.isEmpty())
        m_status.setText(result.note);
    return true;
}

void ConfigKeeper::noteSet(const ConfigField &field)
{
    m_store->noteSet(field);
}

StatusParse ConfigKeeper::applyStatus(const QByteArray &reply, StatusIntake intake)
{
    // Taken before the parse, which writes into the state directly and would leave nothing to put
    // back.
    const EncoderTuning operatorTuning{m_radio.displayMode, m_radio.vfoFrequency, m_radio.memoryNumber,
                                       m_radio.memoryFrequency};
    StatusParse parse = parseStatusReply(reply, m_radio);
    if (m_tuningHeld) {
        // The run's own VFO, channel and mode stay out of the state; a client's frequency is the operator's.
        const bool client = intake == StatusIntake::ClientFrequency;
        if (!client || !(parse.applied & StatusField::MemoryMode))
            m_radio.displayMode = operatorTuning.displayMode;
        // A client's reply that applied VFO 7100000 but no mode keeps 7100000 here, while the mode
        // has gone back to the operator's.
        if (!client || !(parse.applied & StatusField::VfoFrequency))
            m_radio.vfoFrequency = operatorTuning.vfoFrequency;
        m_radio.memoryNumber = operatorTuning.memoryNumber;
        m_radio.memoryFrequency = operatorTuning.memoryFrequency;
        // Clearing the bits too keeps the restored values from being copied into m_encoderTuning
        // below, and the caller sees these fields as not applied.
        parse.applied &= ~StatusFields(StatusField::MemoryNumber | StatusField::MemoryFrequency);
        if (!client)
            parse.applied &= ~StatusFields(StatusField::MemoryMode | StatusField::VfoFrequency);
    }
    // The fields before a malformed one were applied too.
    if (parse.applied & StatusField::BlinkingCursor)
        noteSet(&ConfigValues::blinkingCursor);
    if (parse.applied & StatusField::LcdBacklight)
        noteSet(&ConfigValues::lcdBacklight);
    if (parse.applied & StatusField::MemoryMode)
        m_encoderTuning.displayMode = m_radio.displayMode;
    if (parse.applied & StatusField::VfoFrequency)
        m_encoderTuning.vfoFrequency = m_radio.vfoFrequency;
    if (parse.applied & StatusField::MemoryNumber)
        m_encoderTuning.memoryNumber = m_radio.memoryNumber;
    if (parse.applied & StatusField::MemoryFrequency)
        m_encoderTuning.memoryFrequency = m_radio.memoryFrequency;
    return parse;
}
