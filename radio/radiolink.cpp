// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiolink.h"

#include "hamlibrig.h"
#include "rigworker.h"

#include <QThread>

#include <algorithm>

RadioLink::RadioLink(QObject *parent) : QObject(parent)
{
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, &RadioLink::askFrequency);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RadioLink::retry);
    // The countdown of a wait and a reading that takes long are told as they go.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &RadioLink::statusTextChanged);
}

RadioLink::~RadioLink()
{
    abandonWorker();
}

void RadioLink::open(const RadioSettings &settings, const QString &modelText)
{
    close();
    if (!settings.chosen())
        return;
    m_settings = settings;
    m_modelText = modelText;
    m_nextWait = kFirstRetryWait;
    m_poll.setInterval(
        std::clamp(settings.intervalMs, RadioSettings::kMinimumIntervalMs, RadioSettings::kMaximumIntervalMs));
    startWorker();
    m_awaitingRelease = m_portsHeld.value(settings.port) > 0;
    setState(State::Opening);
    m_ticker.start();
    if (!m_awaitingRelease)
        openRigWhenPortFree();
}

void RadioLink::openRigWhenPortFree()
{
    m_awaitingRelease = false;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, settings = m_settings] { worker->openRig(settings); });
}

void RadioLink::portReleased(const QString &port)
{
    const auto held = m_portsHeld.find(port);
    if (held != m_portsHeld.end() && --held.value() <= 0)
        m_portsHeld.erase(held);
    if (m_awaitingRelease && m_worker && port == m_settings.port && !m_portsHeld.contains(port)) {
        openRigWhenPortFree();
        emit statusTextChanged();
    }
}

bool RadioLink::answering() const
{
    return m_state == State::Connected && !(m_readOutstanding && m_readStarted.elapsed() > kSlowAnswer.count());
}

void RadioLink::close()
{
    if (m_state == State::Off)
        return;
    m_poll.stop();
    m_retry.stop();
    m_ticker.stop();
    abandonWorker();
    m_awaitingRelease = false;
    setState(State::Off);
}

void RadioLink::startWorker()
{
    const quint64 generation = ++m_generation;
    // Neither has a parent: a thread blocked in a call outlives the link, and both go when it ends.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("radio link"));
    m_worker = new RigWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    const auto current = [this, generation] { return generation == m_generation; };
    connect(m_worker, &RigWorker::opened, this, [this, current](bool ok, const QString &error, qint64 tolerance) {
        if (current())
            rigOpened(ok, error, tolerance);
    });
    connect(m_worker, &RigWorker::frequencyRead, this, [this, current](bool ok, double hz, const QString &error) {
        if (current())
            frequencyReadBack(ok, hz, error);
    });
    connect(m_worker, &RigWorker::frequencySet, this, [this, current](bool ok, qint64, const QString &) {
        if (current())
            emit frequencySet(ok);
    });
    m_thread->start();
}

void RadioLink::abandonWorker()
{
    if (!m_worker)
        return;
    ++m_generation;
    disconnect(m_worker, nullptr, this, nullptr);
    // Until it says it let go, the worker may hold its port: a new link there waits for it. A network
    // model's port is a server that takes many clients (a rigctld), and its rig's close may wait for the
    // far end: nothing waits for it.
    const std::optional<RadioModel> model = hamlibModel(m_settings.model);
    if (!model || !model->network) {
        const QString port = m_settings.port;
        ++m_portsHeld[port];
        connect(m_worker, &RigWorker::released, this, [this, port] { portReleased(port); });
    }
    // Whatever the worker still has to do, it does nothing more to the radio; it frees the rig and ends its
    // thread once the call under way, if any, returns. Nothing here waits for that.
    m_worker->abandon();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->finish(); });
    m_worker = nullptr;
    m_thread = nullptr;
    m_readOutstanding = false;
}

void RadioLink::setState(State state)
{
    if (state == m_state) {
        emit statusTextChanged();
        return;
    }
    m_state = state;
    emit stateChanged(state);
    emit statusTextChanged();
}

void RadioLink::setFrequency(int64_t hz)
{
    if (!m_worker) {
        emit frequencySet(false);
        return;
    }
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, hz] { worker->setFrequency(hz); });
}

void RadioLink::askFrequency()
{
    if (m_state != State::Connected || m_readOutstanding || !m_worker)
        return;
    m_readOutstanding = true;
    m_readStarted.start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->readFrequency(); });
}

void RadioLink::rigOpened(bool ok, const QString &error, qint64 toleranceHz)
{
    if (!ok) {
        waitAndRetry(tr("cannot be opened (%1)").arg(error));
        return;
    }
    m_reason.clear();
    setState(State::Connected);
    emit opened(toleranceHz);
    askFrequency();
    m_poll.start();
}

void RadioLink::frequencyReadBack(bool ok, double hz, const QString &error)
{
    m_readOutstanding = false;
    if (!ok) {
        // Closed and opened again: a radio that was switched off or a rigctld that was restarted comes back
        // this way.
        m_poll.stop();
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->closeRig(); });
        waitAndRetry(tr("not answering (%1)").arg(error));
        return;
    }
    // A radio that answers again starts the next fault's wait afresh.
    m_nextWait = kFirstRetryWait;
    const bool wasSlow = m_readStarted.isValid() && m_readStarted.elapsed() > kSlowAnswer.count();
    if (wasSlow)
        emit statusTextChanged();
    emit frequencyRead(hz);
}

void RadioLink::waitAndRetry(const QString &reason)
{
    m_reason = reason;
    m_retry.start(m_nextWait);
    m_nextWait = std::min(m_nextWait * 2, kLongestRetryWait);
    setState(State::Waiting);
}

void RadioLink::retry()
{
    if (!m_worker)
        return;
    setState(State::Opening);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, settings = m_settings] { worker->openRig(settings); });
}

QString RadioLink::statusText(const QString &connectedDetail) const
{
    if (m_state == State::Off)
        return {};
    const QString port = m_settings.port.isEmpty() ? tr("its default port") : m_settings.port;
    const QString radio = tr("Radio: %1 on %2").arg(m_modelText, port);
    switch (m_state) {
    case State::Off:
        break;
    case State::Opening:
        if (m_awaitingRelease)
            return tr("%1: waiting for the previous connection to close").arg(radio);
        return tr("%1: opening").arg(radio);
    case State::Connected:
        if (m_readOutstanding && m_readStarted.elapsed() > kSlowAnswer.count())
            return tr("%1: not answering").arg(radio);
        return tr("%1: %2").arg(radio, connectedDetail.isEmpty() ? tr("connected") : connectedDetail);
    case State::Waiting: {
        const auto left = std::chrono::ceil<std::chrono::seconds>(std::chrono::milliseconds(m_retry.remainingTime()));
        return tr("%1: %2, reconnecting in %3 s").arg(radio, m_reason).arg(std::max<qint64>(left.count(), 0));
    }
    }
    return {};
}
