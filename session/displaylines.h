// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiostate.h"

#include <QObject>
#include <QString>

#include <cstdint>

// The two display lines and the mode as the radio state has them: the roles draw through here, the window
// shows what the signals carry.
class DisplayLines : public QObject {
    Q_OBJECT
public:
    explicit DisplayLines(const RadioState &radio, QObject *parent = nullptr);

    // Both lines from the state.
    void redraw();
    void showMode();
    void showVfo(int32_t frequency);
    void showMemory(int32_t channel, int32_t frequency);

signals:
    void vfoLineChanged(const QString &text);
    void memoryLineChanged(const QString &text);
    void modeChanged(DisplayMode mode);
    // The frequency the encoder now shows as the radio's: the VFO line's in VFO mode, the channel's in
    // memory mode (none for an empty channel). Told at every drawing of that line, changed or not.
    void tunedFrequencyShown(int32_t hz);

private:
    const RadioState &m_radio;
};
