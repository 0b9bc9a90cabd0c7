// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file both ways. Any bytes as a file: what reads as a configuration is written again, and
// that file reads back to the same values (unless the writer refuses a value). The same bytes as values: the
// file the writer makes of them reads back to them, so that the program never writes a file it cannot read.
#include "configfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkWrittenFileReadsBack(const ConfigValues &values)
{
    const ConfigBytes written = serializeConfig(values);
    if (!written.ok()) {
        if (written.error != QLatin1String("Illegal character"))
            std::abort();
        return;
    }
    const QByteArray &file = written.bytes;
    const ConfigReadResult back = parseConfig(file);
    if (back.status != ConfigReadResult::Ok || !(back.values == values))
        std::abort();
    if (serializeConfig(back.values).bytes != file)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const ConfigReadResult read = parseConfig(bytes);
    if (read.status == ConfigReadResult::Ok) {
        if (!read.message.isEmpty())
            std::abort();
        checkWrittenFileReadsBack(read.values);
    } else if (read.message.isEmpty() || !(read.values == ConfigValues())) {
        std::abort();
    }

    // Five bytes of flags and step, the rest is the port name.
    if (size >= 5) {
        ConfigValues values;
        values.programZeroSuppression = data[0] & 0x01;
        values.programUsaFormat = data[0] & 0x02;
        values.blinkingCursor = data[0] & 0x04;
        values.lcdBacklight = data[0] & 0x08;
        values.useEncoderConf = data[0] & 0x10;
        values.pollEncoder = data[0] & 0x20;
        uint32_t step = 0;
        std::memcpy(&step, data + 1, sizeof step);
        values.programStep = int32_t(step);
        values.serialPortName = bytes.mid(5);
        checkWrittenFileReadsBack(values);
    }
    return 0;
}
