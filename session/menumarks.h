// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiostate.h"
#include "sessiontypes.h"

#include <QObject>

// The marks of the Options menu as the program last set them.
class MenuMarks : public QObject {
    Q_OBJECT
public:
    explicit MenuMarks(const RadioState &radio, QObject *parent = nullptr);

    const OptionMarks &marks() const { return m_marks; }
    void set(const OptionMarks &marks);
    // The marks from the values in use.
    void update();

signals:
    void changed(const OptionMarks &marks);

private:
    const RadioState &m_radio;
    OptionMarks m_marks;
};
