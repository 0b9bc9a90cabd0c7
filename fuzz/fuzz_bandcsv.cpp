// SPDX-License-Identifier: GPL-3.0-or-later
// The band table's file from any bytes: what reads is bands that begin before they end, within the VFO's
// range, and written again it reads back to the same bands.
#include "channelcsv.h"
#include "tuning.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const BandCsvRead read = readBandCsv(bytes);
    if (!read.ok()) {
        if (read.errorLine < 1 || !read.bands.isEmpty())
            std::abort();
        return 0;
    }
    for (const Band &band : read.bands) {
        if (band.fromHz < kVfoLowerLimit || band.toHz > kVfoUpperLimit || band.toHz < band.fromHz)
            std::abort();
        if (band.name != band.name.trimmed() || band.mode != band.mode.trimmed())
            std::abort();
    }
    const BandCsvRead back = readBandCsv(writeBandCsv(read.bands));
    if (!back.ok() || back.bands != read.bands)
        std::abort();
    return 0;
}
