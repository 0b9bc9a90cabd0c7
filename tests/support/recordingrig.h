// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rig as the main window presents it to the protocol, reduced to what the answers depend on: the radio
// state, the frequencies that set_freq hands over (answered with `result`), and the status line.
#include "rigcommands.h"

#include <QList>
#include <QStringList>

class RecordingRig : public RigBackend {
public:
    const RadioState &radio() const override { return state; }
    RigResult setFrequency(int32_t hz) override
    {
        frequencies << hz;
        state.vfoFrequency = hz;
        return result;
    }
    void setStatusText(const QString &text) override { statusTexts << text; }
    void setLockMode(int32_t mode) override { state.lockMode = mode; }

    RadioState state;
    RigResult result = RigResult::Ok;
    QList<int32_t> frequencies;
    QStringList statusTexts;
};
