// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// Rig-control requests over loopback from one and from eight clients: the program's server, connected to
// the zero-delay simulated encoder, against Hamlib's rigctld with its dummy rig.
void benchRigctl(BenchTable &table);
