// SPDX-License-Identifier: GPL-3.0-or-later
#include "rigworker.h"

#include "hamlibrig.h"

#include <QThread>

// Holds one rig, carries out requests on it and reports results by signal. Open, read and set
// requests return silently once the abandoned flag is set; closing and finishing still free the
// rig.
RigWorker::RigWorker() = default;
RigWorker::~RigWorker() = default;

void RigWorker::openRig(const RadioSettings &settings)
{
    if (m_abandoned)
        return;
    // The old rig is freed before the next one is opened.
    m_rig.reset();
    QString error;
    m_rig = HamlibRig::open(settings, error);
    emit opened(m_rig != nullptr, error, m_rig ? m_rig->toleranceHz() : 0);
}

void RigWorker::readFrequency()
{
    if (m_abandoned)
        return;
    double hz = 0;
    // Stays the error when m_rig is null, as the call is then skipped.
    QString error = tr("the radio is not open");
    const bool ok = m_rig && m_rig->frequency(hz, error);
    emit frequencyRead(ok, hz, ok ? QString() : error);
}

void RigWorker::setFrequency(qint64 hz)
{
    if (m_abandoned)
        return;
    QString error = tr("the radio is not open");
    const bool ok = m_rig && m_rig->setFrequency(hz, error);
    emit frequencySet(ok, hz, ok ? QString() : error);
}

void RigWorker::closeRig()
{
    m_rig.reset();
}

void RigWorker::finish()
{
    m_rig.reset();
    emit released();
    thread()->quit();
}
