// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libhamlib behind a small face: the list of models, its texts for its error codes, and one opened rig.
// A rig's calls block (for seconds when the radio does not answer): only the radio link's worker thread
// makes them.

#include "radiosettings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct s_rig;

// libhamlib sets LC_NUMERIC to "C" around its calls and back again, from whichever thread makes them; with
// another locale in force that switch races with the other threads and frees the name it later restores.
// Called once, by main() on the GUI thread after the application object has set the locale and before any
// window or rig is made, it puts the process's LC_NUMERIC at "C" for good, so that libhamlib's switch changes
// and frees nothing. Nothing in the program formats numbers through the C library's locale: Qt's own locale
// is unaffected.
void useHamlibNumericLocale();

// Every model libhamlib knows, by maker and name.
std::vector<RadioModel> hamlibModels();
// The model with this number; none when libhamlib does not know it.
std::optional<RadioModel> hamlibModel(int number);
// libhamlib's own words for one of its error codes ("Communication timed out").
QString hamlibErrorText(int code);

// One rig, opened on its port; closed and freed with the object.
class HamlibRig {
public:
    // The rig on the settings' port, opened; or none and the reason in words.
    static std::unique_ptr<HamlibRig> open(const RadioSettings &settings, QString &error);
    ~HamlibRig();
    HamlibRig(const HamlibRig &) = delete;
    HamlibRig &operator=(const HamlibRig &) = delete;

    // The radio's tuning step: a reading this close to a frequency the program set is the program's own.
    int64_t toleranceHz() const;
    // The current VFO's frequency in hertz, asked of the radio itself (no cache); false and the error text
    // when it did not answer.
    bool frequency(double &hz, QString &error);
    bool setFrequency(int64_t hz, QString &error);

private:
    explicit HamlibRig(s_rig *rig) : m_rig(rig) {}
    s_rig *m_rig;
};
