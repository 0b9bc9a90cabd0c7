// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// File, Channels...: the table's read of all 1000 channels against the wire time, the write of 10 changed
// channels with their read-backs against a full restore, and the table's memory.
void benchChannelTable(BenchTable &table);
