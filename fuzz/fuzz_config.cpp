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
    QByteArray file;
    try {
        file = SerializeConfig(values);
    } catch (const ConfigError &error) {
        if (std::strcmp(error.what(), "Illegal character") != 0)
            std::abort();
        return;
    }
    const ConfigReadResult back = ParseConfig(file);
    if (back.status != ConfigReadResult::Ok || !(back.values == values))
        std::abort();
    if (SerializeConfig(back.values) != file)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const ConfigReadResult read = ParseConfig(bytes);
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
        values.ProgramZeroSuppression = data[0] & 0x01;
        values.ProgramUsaFormat = data[0] & 0x02;
        values.BlinkingCursor = data[0] & 0x04;
        values.LcdBacklight = data[0] & 0x08;
        values.UseEncoderConf = data[0] & 0x10;
        values.PollEncoder = data[0] & 0x20;
        uint32_t step = 0;
        std::memcpy(&step, data + 1, sizeof step);
        values.ProgramStep = int32_t(step);
        values.SerialPortName = bytes.mid(5);
        checkWrittenFileReadsBack(values);
    }
    return 0;
}
