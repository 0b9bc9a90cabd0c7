// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test's own exchange with the encoder: queued behind whatever the program has queued, and waited for from
// the event loop, as the program's own exchanges are.
#include "encoderlink.h"
#include "exchangequeue.h"
#include "serve.h"

#include <memory>
#include <optional>

// The outcome of one request; nothing when it did not complete in time.
[[nodiscard]] inline std::optional<ExchangeOutcome> exchangeNow(ExchangeQueue &queue, const EncoderRequest &request,
                                                                int timeoutMs = 15000)
{
    // Shared with the completion, which may still come after a wait that gave up.
    auto outcome = std::make_shared<std::optional<ExchangeOutcome>>();
    queue.enqueue(request, nullptr, [outcome](const ExchangeOutcome &o) { *outcome = o; });
    if (!serveUntil([&] { return outcome->has_value(); }, timeoutMs))
        return std::nullopt;
    return **outcome;
}

// The reply to a frame already sent on the link, collected from the event loop.
[[nodiscard]] inline std::optional<QByteArray> replyNow(EncoderLink &link, int timeoutMs = 15000)
{
    auto reply = std::make_shared<std::optional<QByteArray>>();
    link.startReply([reply](const QByteArray &r) { *reply = r; });
    if (!serveUntil([&] { return reply->has_value(); }, timeoutMs))
        return std::nullopt;
    return **reply;
}
