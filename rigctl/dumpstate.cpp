// SPDX-License-Identifier: GPL-3.0-or-later
#include "dumpstate.h"

// Mode masks use the protocol's bits: 0x01 AM, 0x02 CW, 0x04 USB, 0x08 LSB, 0x10 RTTY, 0x20 FM.
const char *const kDumpStateLines[kDumpStateLineCount] = {
    "1",     // protocol version
    "11003", // rig model number
    "0",     // ITU region
    // receive range: start, end, modes, low and high power, VFOs, antennas
    "00100.000000 29999900.000000 0x2f -1 -1 0x1 0x0",
    "0 0 0 0 0 0 0", // end of the receive ranges
    "0 0 0 0 0 0 0", // end of the transmit ranges: there are none
    "0x2f 1",        // tuning step: modes, hertz
    "0 0",
    // filters: modes, pass band in hertz
    "0x10 1000",
    "0x10 2700",
    "0x10 500",
    "0x08 2700",
    "0x08 2700",
    "0x08 2700",
    "0x04 2700",
    "0x04 2700",
    "0x04 2700",
    "0x02 500",
    "0x02 6000",
    "0x02 500",
    "0x01 6000",
    "0x01 20000",
    "0x01 500",
    "0 0",
    "0",    // largest RIT offset
    "0",    // largest XIT offset
    "8000", // largest IF shift
    "0",    // announcements
    "",     // preamplifier steps: none
    "",     // attenuator steps: none
    "0x0",  // functions that can be read
    "0x0",  // functions that can be set
    "0x0",  // levels that can be read
    "0x0",  // levels that can be set
    "0x0",  // parameters that can be read
    "0x0",  // parameters that can be set
    "done",
};
