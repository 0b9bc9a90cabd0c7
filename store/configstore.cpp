// SPDX-License-Identifier: GPL-3.0-or-later
#include "configstore.h"

#include "radiostate.h"

namespace {

// The stored keys carry the same names in the radio state and in the file's values: one list serves both
// directions.
template <class From, class To> void CopyStoredKeys(const From &from, To &to)
{
    to.SerialPortName = from.SerialPortName;
    to.ProgramUsaFormat = from.ProgramUsaFormat;
    to.ProgramZeroSuppression = from.ProgramZeroSuppression;
    to.BlinkingCursor = from.BlinkingCursor;
    to.LcdBacklight = from.LcdBacklight;
    to.UseEncoderConf = from.UseEncoderConf;
    to.PollEncoder = from.PollEncoder;
    to.ProgramStep = from.ProgramStep;
}

} // namespace

ConfigReadResult ConfigStore::read(RadioState &state)
{
    const ConfigReadResult result = ReadConfigFile(ConfigFilePath());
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
    const QString path = ConfigFilePath();
    if (!m_readThisRun)
        values = MergeWithStoredConfig(path, values, m_setThisRun);
    QString note;
    SaveConfigFile(path, values, &note);
    return note;
}
