// SPDX-License-Identifier: GPL-3.0-or-later
#include "menumarks.h"

// Holds the menu's marks and announces each set, even one that changes nothing.
MenuMarks::MenuMarks(const RadioState &radio, QObject *parent) : QObject(parent), m_radio(radio) {}

void MenuMarks::set(const OptionMarks &marks)
{
    m_marks = marks;
    emit changed(m_marks);
}

void MenuMarks::update()
{
    // The values fill OptionMarks by position, so their order must match its fields.
    const RadioState &s = m_radio;
    set({s.activeZeroSuppression, s.activeUsaFormat, s.stored.lcdBacklight, s.stored.blinkingCursor,
         s.stored.useEncoderConf, s.stored.pollEncoder});
}
