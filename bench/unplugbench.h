// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// A rig-control client's get_freq while the encoder answers, is silent and is unplugged, and the time from
// a replug to the first status request: the real window against an in-process simulated encoder whose port
// is reached through a link that goes away and comes back.
void benchUnplug(BenchTable &table);
