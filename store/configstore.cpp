// SPDX-License-Identifier: GPL-3.0-or-later
#include "configstore.h"

// A successful read replaces the caller's values and sets the flag that makes save write them
// whole instead of merging; any other outcome leaves both untouched.
ConfigReadResult ConfigStore::read(ConfigValues &values)
{
    const ConfigReadResult result = readConfigFile(configFilePath());
    if (result.status == ConfigReadResult::Ok) {
        values = result.values;
        m_readThisRun = true;
    }
    return result;
}

ConfigSaveResult ConfigStore::save(const ConfigValues &values)
{
    const QString path = configFilePath();
    if (!m_readThisRun)
        return saveConfigFile(path, mergeWithStoredConfig(path, values, m_setThisRun));
    return saveConfigFile(path, values);
}
