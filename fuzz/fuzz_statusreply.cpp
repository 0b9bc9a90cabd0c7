// SPDX-License-Identifier: GPL-3.0-or-later
// The status reply parser with whatever the encoder's first reply line may hold: it never throws, a parse that
// stops names the field it stopped at, and a tag that is not in the line leaves its variable as it was.
#include "encoderprotocol.h"
#include "radiostate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy and no terminating NUL: a read past the reply's end is caught.
    const QByteArray reply = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const RadioState before;
    RadioState state;
    const StatusParse parse = parseStatusReply(reply, state);
    if (!parse.ok() && !parse.error.contains(QLatin1String("invalid integer")))
        std::abort();
    if (!reply.contains('F') && state.vfoFrequency != before.vfoFrequency)
        std::abort();
    if (!reply.contains('M') &&
        (state.memoryNumber != before.memoryNumber || state.memoryFrequency != before.memoryFrequency))
        std::abort();
    if (!reply.contains('P') && state.encoderStep != before.encoderStep)
        std::abort();
    return 0;
}
