// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configfile.h"

struct RadioState;

// The configuration as the program keeps it in a run: read into the radio state, saved from it, and the
// bookkeeping of which stored values the program set itself in this run.
class ConfigStore {
public:
    // Reads the file; when it is a usable configuration its values go into state. The result's message is
    // the text of the operator's box otherwise.
    ConfigReadResult read(RadioState &state);
    // Writes the stored values of state. Until the file has been read in this run, memory holds start-up
    // values: the stored value of every key not set in this run is kept. Returns a status-line note (a file
    // that was not a configuration was moved aside), else an empty text. Throws ConfigError.
    QString save(const RadioState &state);
    // A value that the program itself set in this run.
    void noteSet(ConfigKey key) { m_setThisRun |= key; }
    bool readThisRun() const { return m_readThisRun; }

private:
    ConfigKeys m_setThisRun;
    bool m_readThisRun = false;
};
