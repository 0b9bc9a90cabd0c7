// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configfile.h"

// The configuration as the program keeps it in a run: read into the stored values of the radio state, saved
// from them, and the bookkeeping of which stored values the program set itself in this run.
class ConfigStore {
public:
    // Reads the file; when it is a usable configuration its values go into values. The result's message is
    // the text of the operator's box otherwise.
    ConfigReadResult read(ConfigValues &values);
    // Writes the values. Until the file has been read in this run, memory holds start-up values: the stored
    // value of every key not set in this run is kept. The result's note is a status-line text (a file that was
    // not a configuration was moved aside); its error, the operator's text when the save could not be done.
    [[nodiscard]] ConfigSaveResult save(const ConfigValues &values);
    // A value that the program itself set in this run, named by its field: &ConfigValues::programStep.
    void noteSet(const ConfigField &field) { m_setThisRun.insert(field); }
    bool readThisRun() const { return m_readThisRun; }

private:
    ConfigKeys m_setThisRun;
    bool m_readThisRun = false;
};
