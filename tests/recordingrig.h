#pragma once

// The rig as the main window presents it to the protocol, reduced to what the answers depend on: the radio
// state, the frequencies that set_freq hands over (answered with `result`), and the status line.
#include "rigcommands.h"

#include <QList>
#include <QStringList>

class RecordingRig : public RemoteRig {
public:
    const RadioState &radio() const override { return state; }
    int32_t setFrequency(int32_t hz) override
    {
        frequencies << hz;
        state.VfoFrequency = hz;
        return result;
    }
    void setStatusText(const QString &text) override { statusTexts << text; }

    RadioState state;
    int32_t result = RemoteOk;
    QList<int32_t> frequencies;
    QStringList statusTexts;
};
