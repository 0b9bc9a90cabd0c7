// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Connect runs from the event loop: the board's restart wait, the "R" tries and the first "S". This waits for
// the sequence to end, connected or not (a box answered, the program ended).
#include "encodersession.h"
#include "sessioninternals.h"

#include <QTest>

[[nodiscard]] inline bool awaitConnectEnd(EncoderSession &session, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&session] { return !internals(session).connecting(); }, timeoutMs);
}

// Encoder, Connect, then the wait for its end.
[[nodiscard]] inline bool connectAndWait(EncoderSession &session, int timeoutMs = 30000)
{
    session.connectEncoder();
    return awaitConnectEnd(session, timeoutMs);
}
