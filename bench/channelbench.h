// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// File, Backup of all 1000 channels against the zero-delay simulated encoder, against the time the same
// exchanges take on the wire.
void benchChannels(BenchTable &table);
