// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorreport.h"

#include "statusline.h"
#include "uiseams.h"

#include <QTimer>

ErrorReport::ErrorReport(UiSeams &seams, StatusLine &status, QObject *parent)
    : QObject(parent), m_seams(seams), m_status(status)
{
}

void ErrorReport::report(const QString &text)
{
    if (m_boxOpen) {
        // A poll that meets the same fault every 300 ms must not pile up boxes.
        m_status.setText(text);
        return;
    }
    m_boxOpen = true;
    QTimer::singleShot(0, this, [this, text] {
        const bool goOn = m_seams.reportError(nullptr, text);
        m_boxOpen = false;
        if (!goOn)
            emit endRequested();
    });
}
