// SPDX-License-Identifier: GPL-3.0-or-later
#include "configstore.h"

#include "radiostate.h"

namespace {

// The stored keys carry the same names in the radio state and in the file's values: one list serves both
// directions.
template <class From, class To> void CopyStoredKeys(const From &from, To &to)
{
    to.serialPortName = from.serialPortName;
    to.programUsaFormat = from.programUsaFormat;
    to.programZeroSuppression = from.programZeroSuppression;
    to.blinkingCursor = from.blinkingCursor;
    to.lcdBacklight = from.lcdBacklight;
    to.useEncoderConf = from.useEncoderConf;
    to.pollEncoder = from.pollEncoder;
    to.programStep = from.programStep;
}

} // namespace

ConfigReadResult ConfigStore::read(RadioState &state)
{
    const ConfigReadResult result = readConfigFile(configFilePath());
    if (result.status == ConfigReadResult::Ok) {
        CopyStoredKeys(result.values, state);
        m_readThisRun = true;
    }
    return result;
}

QString ConfigStore::save(const RadioState &state)
{
    ConfigValues values;
    CopyStoredKeys(state, values);
    const QString path = configFilePath();
    if (!m_readThisRun)
        values = mergeWithStoredConfig(path, values, m_setThisRun);
    QString note;
    saveConfigFile(path, values, &note);
    return note;
}
